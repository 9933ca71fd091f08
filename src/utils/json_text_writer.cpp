#include "utils/json_text_writer.h"

#include <algorithm>

JsonTextWriter::JsonTextWriter(std::string& text)
    : text_(text),
      serializer_(nlohmann::detail::output_adapter<char, std::string>(text), ' ',
                  nlohmann::detail::error_handler_t::strict)
{
}

void JsonTextWriter::value(const Json& value)
{
    serializer_.dump(value, false, false, 0);
}

void JsonTextWriter::text(std::string text)
{
    value(Json(std::move(text)));
}

void JsonTextWriter::key(std::string_view name)
{
    // Printable ASCII without quote or backslash is written as it is; any
    // other key goes through the serializer's escaping.
    const bool plain = std::all_of(name.begin(), name.end(),
                                   [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
    if (plain) {
        text_ += '"';
        text_.append(name);
        text_ += '"';
    } else {
        value(Json(std::string(name)));
    }
    text_ += ':';
}
