#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// Writes JSON text straight into a string, byte for byte as nlohmann's dump()
// (compact, UTF-8 kept as it is, invalid UTF-8 refused) would write the
// document, without building the document first: the caller writes the
// punctuation of its objects and arrays, and each value goes through
// nlohmann's own serializer. For large stored lists, where building every
// record as a JSON value costs more than writing it.
class JsonTextWriter {
public:
    using Json = nlohmann::ordered_json;

    explicit JsonTextWriter(std::string& text);

    // The value's text, as value.dump() gives it.
    void value(const Json& value);
    // A text value.
    void text(std::string text);
    // A key of an object and its colon.
    void key(std::string_view name);
    // One punctuation character: '{', '}', '[', ']' or ','.
    void punctuation(char c) { text_ += c; }

private:
    std::string& text_;
    nlohmann::detail::serializer<Json> serializer_;
};
