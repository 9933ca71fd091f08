#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

// Typed access to the keys of a JSON object, shared by the records' readers.
//
// A key that is absent or holds null reads as none. A key that holds a value
// of another kind throws nlohmann's type_error (id 302), which reaches the
// caller of the reader unchanged.

// Throws when the value is not a JSON object (what names the record read).
void jsonRequireObject(const nlohmann::ordered_json& value, std::string_view what);

// The value under key, or nullptr when the key is absent or holds null.
const nlohmann::ordered_json* jsonField(const nlohmann::ordered_json& object, const char* key);

[[noreturn]] void throwJsonTypeError(const nlohmann::ordered_json& value, std::string_view key,
                                     std::string_view expected);

// Text of a JSON string value (UTF-8); throws when it is not a string.
QString jsonToString(const nlohmann::ordered_json& value, std::string_view key);

// Any JSON number as an integer: reals are truncated toward zero; values beyond
// the range of int saturate. Throws for anything else (booleans included).
int jsonToInt(const nlohmann::ordered_json& value, std::string_view key);

// The JSON boolean; throws for anything else.
bool jsonToBool(const nlohmann::ordered_json& value, std::string_view key);

std::optional<QString> jsonOptionalString(const nlohmann::ordered_json& object, const char* key);
std::optional<int> jsonOptionalInt(const nlohmann::ordered_json& object, const char* key);
std::optional<bool> jsonOptionalBool(const nlohmann::ordered_json& object, const char* key);

// The text under key; absent, null or another kind throws.
QString jsonRequiredString(const nlohmann::ordered_json& object, const char* key);
