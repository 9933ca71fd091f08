#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Readers shared by the legal-board records. A key that is missing or null
// reads as none; a text or number key that holds a value of another kind makes
// the read fail with nlohmann's type_error (the item is malformed).
class LegalJson {
public:
    // The text under `key` of the object `j`.
    static std::optional<QString> text(const nlohmann::ordered_json& j, const char* key);

    // The number under `key`, cut towards zero to a whole number and kept
    // within [min, max].
    static std::optional<qint64> wholeNumber(const nlohmann::ordered_json& j, const char* key,
                                             qint64 min, qint64 max);

    // The value under `key`, or null when the key is missing.
    static const nlohmann::ordered_json& value(const nlohmann::ordered_json& j, const char* key);

};
