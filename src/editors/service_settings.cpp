/*
 * Reads and writes members of a service's JSON settings, replacing absent or unusable values with
 * defaults so that callers need no checks of their own.
 */
#include "editors/service_settings.h"

#include "utils/json_members.h"

namespace ServiceSettings {

QList<Json> objects(const Json& settings, const char* key)
{
    QList<Json> entries;
    if (!settings.is_object())
        return entries;
    if (const auto found = settings.find(key); found != settings.end() && found->is_array()) {
        for (const Json& entry : *found) {
            // Entries that are not objects are dropped, so positions here can differ from those in
            // the stored array.
            if (entry.is_object())
                entries.append(entry);
        }
    }
    return entries;
}

QString text(const Json& settings, const char* key)
{
    return jsonTextMember(settings, key).value_or(QString());
}

bool flag(const Json& settings, const char* key, bool fallback)
{
    return jsonBoolMember(settings, key).value_or(fallback);
}

QString theme(const Json& settings, const char* key)
{
    // Anything but exactly "dark", a missing member included, gives "light".
    return jsonTextMember(settings, key) == QStringLiteral("dark") ? QStringLiteral("dark") : QStringLiteral("light");
}

Json array(const QList<Json>& entries)
{
    Json list = Json::array();
    for (const Json& entry : entries)
        list.push_back(entry);
    return list;
}

void setOptionalText(Json& settings, const char* key, const QString& text)
{
    const QString trimmed = text.trimmed();
    // Blank text removes the member instead of storing an empty string; "  Lyon " is stored as
    // "Lyon". `settings` must be an object, as erase() by key throws on other JSON types.
    if (trimmed.isEmpty())
        settings.erase(key);
    else
        settings[key] = trimmed.toStdString();
}

}  // namespace ServiceSettings
