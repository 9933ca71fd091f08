#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

// Readers of single JSON values shared by every record's fromJson. Null reads
// as none wherever a value is optional; a value of the wrong kind throws
// nlohmann's type_error (id 302) naming the key. Numbers read as whole numbers
// drop their fraction (towards zero) and are held within the target range, so
// an out-of-range value never reaches an undefined conversion.

// Throws type_error 302 unless `value` is an object.
void jsonRequireObject(const nlohmann::ordered_json& value, std::string_view what);

// The value under `key` of `object`; nullptr when `object` is not an object,
// or the key is missing or null.
const nlohmann::ordered_json* jsonField(const nlohmann::ordered_json& object, const char* key);

[[noreturn]] void throwJsonTypeError(const nlohmann::ordered_json& value, std::string_view key,
                                     std::string_view expected);

// Conversions of a present value; a wrong kind throws.
QString jsonToString(const nlohmann::ordered_json& value, std::string_view key);
qint64 jsonToWholeNumber(const nlohmann::ordered_json& value, std::string_view key, qint64 min, qint64 max);
int jsonToInt(const nlohmann::ordered_json& value, std::string_view key);
bool jsonToBool(const nlohmann::ordered_json& value, std::string_view key);

std::optional<QString> jsonOptionalString(const nlohmann::ordered_json& object, const char* key);
std::optional<int> jsonOptionalInt(const nlohmann::ordered_json& object, const char* key);
std::optional<bool> jsonOptionalBool(const nlohmann::ordered_json& object, const char* key);

// Throws a type error when the key is missing or null.
QString jsonRequiredString(const nlohmann::ordered_json& object, const char* key);

// The same readers in the form the programme and legal-board records use.
class JsonFields {
public:
    using Json = nlohmann::ordered_json;

    // The value under `key`, or nullptr when the key is missing (null kept).
    static const Json* find(const Json& object, const char* key);
    // The value under `key`, or null when `object` is not an object or lacks it.
    static const Json& valueOrNull(const Json& object, const char* key);

    // Readers of a value that may be null (none).
    static std::optional<QString> text(const Json& value, const char* key);
    static std::optional<bool> boolean(const Json& value, const char* key);
    static std::optional<qint64> integer(const Json& value, const char* key);
    static std::optional<double> real(const Json& value, const char* key);

    // The same, for a key of an object that may be missing.
    static std::optional<QString> textAt(const Json& object, const char* key);
    static std::optional<bool> booleanAt(const Json& object, const char* key);
    static std::optional<qint64> wholeNumberAt(const Json& object, const char* key, qint64 min, qint64 max);

    [[noreturn]] static void wrongKind(const Json& value, const char* key, const char* expected);

    static Json toJson(const QString& text) { return Json(text.toStdString()); }
    static QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }
};
