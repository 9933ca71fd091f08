#pragma once

#include <QStringView>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

// Writes JSON text straight into a string, byte for byte as nlohmann's dump()
// (compact, UTF-8 kept as it is, invalid UTF-8 refused) would write the
// document, without building the document first: the caller writes the
// punctuation of its objects and arrays, and each value goes through
// nlohmann's own serializer, or for texts, whole numbers and true/false
// straight from the caller's value. For large stored lists, where building
// every record as a JSON value costs more than writing it.
class JsonTextWriter {
public:
    using Json = nlohmann::ordered_json;

    explicit JsonTextWriter(std::string& text);

    // The value's text, as value.dump() gives it.
    void value(const Json& value);
    // A text value, as Json(text.toStdString()).dump() gives it: converted to
    // UTF-8 and escaped in one pass.
    void text(QStringView text);
    // A UTF-8 text value.
    void text(std::string_view text);
    void integer(std::int64_t number);
    void boolean(bool value) { text_.append(value ? "true" : "false"); }
    void null() { text_.append("null"); }
    // A key of an object and its colon.
    void key(std::string_view name);
    // One punctuation character: '{', '}', '[', ']' or ','.
    void punctuation(char c) { text_ += c; }

private:
    std::string& text_;
    nlohmann::detail::serializer<Json> serializer_;
};
