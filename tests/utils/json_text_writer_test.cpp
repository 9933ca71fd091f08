#include "utils/json_text_writer.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// What the serializer writes for the text as Qt converts it to UTF-8, or the
// failure it gives.
std::string dumpOf(const QString& text)
{
    try {
        return Json(text.toStdString()).dump();
    } catch (const Json::exception& e) {
        return std::string("failure: ") + e.what();
    }
}

std::string written(const QString& text)
{
    std::string out;
    try {
        JsonTextWriter writer(out);
        writer.text(QStringView(text));
    } catch (const Json::exception& e) {
        return std::string("failure: ") + e.what();
    }
    return out;
}

// A text is written straight from its UTF-16 form exactly as the serializer
// writes its UTF-8 form: escapes, control characters, every UTF-8 length,
// surrogate pairs, and lone surrogates (through the serializer).
TEST(JsonTextWriter, TextsAreWrittenAsTheSerializerWritesThem)
{
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    const char16_t loneLow[] = {0xDC00, u'z'};
    const char16_t highAtEnd[] = {u'x', 0xDBFF};
    const char16_t reversed[] = {0xDC00, 0xD800};
    const QList<QString> table{
        QString(),
        QStringLiteral("plain ascii ~ / text"),
        QStringLiteral("\"quoted\" and \\ back\\slash"),
        QStringLiteral("\b\f\n\r\t"),
        QString(QChar(0)) + QStringLiteral("\x01\x1f") + QChar(0x7F) + QChar(0x80),
        QStringLiteral("été « guillemets » – € ﬀ \uFFFD \uFFFF"),
        QStringLiteral("😀 𝄞 emoji"),
        QString::fromUtf16(lone, 3),
        QString::fromUtf16(loneLow, 2),
        QString::fromUtf16(highAtEnd, 2),
        QString::fromUtf16(reversed, 2),
    };
    for (const QString& text : table)
        EXPECT_EQ(written(text), dumpOf(text)) << text.toStdString();

    // Next to other values, in one text.
    std::string out;
    JsonTextWriter writer(out);
    writer.punctuation('[');
    writer.text(QStringView(QStringLiteral("a\u00e9")));
    writer.punctuation(',');
    writer.text(std::string_view("b\n"));
    writer.punctuation(',');
    writer.integer(-9223372036854775807LL - 1);
    writer.punctuation(',');
    writer.boolean(false);
    writer.punctuation(',');
    writer.null();
    writer.punctuation(',');
    writer.value(Json(0.1));
    writer.punctuation(']');
    EXPECT_EQ(out, Json::array({"a\u00e9", "b\n", INT64_MIN, false, nullptr, 0.1}).dump());
}

}  // namespace
