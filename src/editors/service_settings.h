#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

// Small readers and writers of the settings maps of the service-module
// editors (queue display, ticket kiosk, door sign, rooms). Reading is lenient:
// a missing value or one of another kind reads as the editor's default.
namespace ServiceSettings {

using Json = nlohmann::ordered_json;

// The object entries of `settings[key]` when it is an array, others dropped;
// empty otherwise.
QList<Json> objects(const Json& settings, const char* key);
// `settings[key]` when it is a text, else the empty text.
QString text(const Json& settings, const char* key);
// `settings[key]` when it is true or false, else `fallback`.
bool flag(const Json& settings, const char* key, bool fallback);
// "dark" when `settings[key]` is exactly "dark", else "light".
QString theme(const Json& settings, const char* key = "theme");

// A JSON array of the entries.
Json array(const QList<Json>& entries);
// Writes `text` trimmed under `key`, or removes the key when that is empty.
void setOptionalText(Json& settings, const char* key, const QString& text);

// The editors' duration rule: `seconds` when it is at least `minimum`, else
// `fallback`.
inline qint64 atLeastOr(qint64 seconds, qint64 minimum, qint64 fallback)
{
    return seconds >= minimum ? seconds : fallback;
}

}  // namespace ServiceSettings
