#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Lenient readers of one member of a JSON object, for replies of outside
// services and stored link records: a missing member, or one of another kind,
// reads as none (nothing throws). `object` may be any JSON value.

// The member when it is a text.
std::optional<QString> jsonTextMember(const nlohmann::ordered_json& object, const char* key);

// The member when it is true or false.
std::optional<bool> jsonBoolMember(const nlohmann::ordered_json& object, const char* key);

// The member when it is a number, its fraction dropped (towards zero) and held
// within the 64-bit range.
std::optional<qint64> jsonNumberMember(const nlohmann::ordered_json& object, const char* key);
