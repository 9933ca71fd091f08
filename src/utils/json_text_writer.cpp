#include "utils/json_text_writer.h"

#include <QString>

#include <algorithm>
#include <charconv>

namespace {

// Printable ASCII without quote or backslash: written as it is.
bool isPlain(char c)
{
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
}

} // namespace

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

void JsonTextWriter::text(QStringView text)
{
    // The escapes are those of the serializer (without ensure_ascii): the
    // named ones, \u00xx in lower case for the other control characters;
    // everything else goes as UTF-8. A lone surrogate, which the serializer
    // would see after the conversion's replacement, goes through it instead.
    static constexpr char kHex[] = "0123456789abcdef";
    const std::size_t start = text_.size();
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    text_.reserve(start + 2 + std::size_t(size) * 3);
    text_ += '"';
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i];
        if (c < 0x80) {
            if (isPlain(char(c)) || c == 0x7F) {
                text_ += char(c);
                continue;
            }
            text_ += '\\';
            switch (c) {
            case '\b': text_ += 'b'; break;
            case '\t': text_ += 't'; break;
            case '\n': text_ += 'n'; break;
            case '\f': text_ += 'f'; break;
            case '\r': text_ += 'r'; break;
            case '"': text_ += '"'; break;
            case '\\': text_ += '\\'; break;
            default:
                text_.append("u00");
                text_ += kHex[c >> 4];
                text_ += kHex[c & 0xF];
                break;
            }
        } else if (c < 0x800) {
            text_ += char(0xC0 | (c >> 6));
            text_ += char(0x80 | (c & 0x3F));
        } else if (!QChar::isSurrogate(c)) {
            text_ += char(0xE0 | (c >> 12));
            text_ += char(0x80 | ((c >> 6) & 0x3F));
            text_ += char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            const char32_t point = QChar::surrogateToUcs4(c, units[i + 1]);
            ++i;
            text_ += char(0xF0 | (point >> 18));
            text_ += char(0x80 | ((point >> 12) & 0x3F));
            text_ += char(0x80 | ((point >> 6) & 0x3F));
            text_ += char(0x80 | (point & 0x3F));
        } else {
            text_.resize(start);
            value(Json(text.toString().toStdString()));
            return;
        }
    }
    text_ += '"';
}

void JsonTextWriter::text(std::string_view text)
{
    if (std::all_of(text.begin(), text.end(), isPlain)) {
        text_ += '"';
        text_.append(text);
        text_ += '"';
    } else {
        value(Json(std::string(text)));
    }
}

void JsonTextWriter::integer(std::int64_t number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text_.append(digits, end);
}

void JsonTextWriter::key(std::string_view name)
{
    text(name);
    text_ += ':';
}
