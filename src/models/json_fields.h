#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// Readers of single JSON values for the records' fromJson: null reads as
// none, a value of the wrong kind throws nlohmann's type_error naming the key.
class JsonFields {
public:
    using Json = nlohmann::ordered_json;

    // The value under `key`, or nullptr when the key is missing.
    static const Json* find(const Json& object, const char* key);

    static std::optional<QString> text(const Json& value, const char* key);
    static std::optional<bool> boolean(const Json& value, const char* key);
    // Any number; a fraction is dropped (towards zero), values beyond the
    // 64-bit range are held at its ends.
    static std::optional<qint64> integer(const Json& value, const char* key);
    static std::optional<double> real(const Json& value, const char* key);

    // The same, for a key of an object that may be missing.
    static std::optional<QString> textAt(const Json& object, const char* key);
    static std::optional<bool> booleanAt(const Json& object, const char* key);

    [[noreturn]] static void wrongKind(const Json& value, const char* key, const char* expected);

    static Json toJson(const QString& text) { return Json(text.toStdString()); }
    static QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }
};
