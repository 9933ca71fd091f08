#include "models/birthdays_settings.h"

#include "models/module_items.h"
#include "utils/color_utils.h"

namespace {

using Json = nlohmann::ordered_json;

std::optional<QString> storedText(const Json& config, const char* key)
{
    const auto found = config.find(key);
    if (found == config.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

std::optional<QString> oneOf(const std::optional<QString>& value, std::initializer_list<const char*> allowed)
{
    if (!value)
        return std::nullopt;
    for (const char* a : allowed) {
        if (*value == QLatin1String(a))
            return value;
    }
    return std::nullopt;
}

}  // namespace

BirthdaysSettings BirthdaysSettings::read(const Json& config, const QHash<QString, QString>& photos)
{
    BirthdaysSettings s;
    if (!config.is_object())
        return s;
    if (const auto people = config.find("people"); people != config.end() && people->is_array()) {
        for (const Json& value : *people) {
            if (std::optional<BirthdayEntry> entry = BirthdayEntry::fromJson(value, photos))
                s.people.append(std::move(*entry));
        }
        BirthdayEntry::sort(s.people);
    }
    if (const std::optional<QString> message = storedText(config, "message"))
        s.message = *message;
    if (const auto weekend = config.find("weekend"); weekend != config.end() && weekend->is_boolean())
        s.weekend = weekend->get<bool>();
    s.nameStyle = oneOf(storedText(config, "nameStyle"), {"first", "initial", "full"}).value_or(s.nameStyle);
    if (const std::optional<QString> year = oneOf(storedText(config, "yearStyle"), {"none", "age", "year"}))
        s.yearStyle = *year;
    else if (const auto showAge = config.find("showAge"); showAge != config.end() && *showAge == true)
        s.yearStyle = QStringLiteral("age");
    s.background = colorFromHex(storedText(config, "bg"), kDefaultBackground);
    return s;
}

QHash<QString, QString> BirthdaysSettings::storedFiles(const PlaylistItem& item)
{
    QHash<QString, QString> files;
    const Json& extra = item.extra();
    const auto map = extra.find("_legalFiles");
    if (map == extra.end() || !map->is_object())
        return files;
    for (const auto& [name, path] : map->items()) {
        if (path.is_string())
            files.insert(QString::fromStdString(name), QString::fromStdString(path.get<std::string>()));
    }
    return files;
}

BirthdaysSettings::Json BirthdaysSettings::writeInto(Json config) const
{
    if (!config.is_object())
        config = Json::object();
    Json list = Json::array();
    for (const BirthdayEntry& person : people)
        list.push_back(person.toJson());
    config["people"] = std::move(list);
    const QString trimmedMessage = message.trimmed();
    config["message"] = (trimmedMessage.isEmpty() ? kDefaultMessage : trimmedMessage).toStdString();
    config["weekend"] = weekend;
    config["nameStyle"] = nameStyle.toStdString();
    config["yearStyle"] = yearStyle.toStdString();
    config["bg"] = colorToHex(background).toStdString();
    return config;
}

BirthdaysSettings::Json BirthdaysSettings::photoFiles(const QList<BirthdayEntry>& people)
{
    Json files = Json::object();
    for (const BirthdayEntry& person : people) {
        if (person.photo && person.photoPath)
            files[person.photo->toStdString()] = person.photoPath->toStdString();
    }
    return files;
}

PlaylistItem BirthdaysSettings::toItem(const Json& config, qint64 durationSec,
                                       const std::optional<PlaylistItem>& initial, bool round) const
{
    const PlaylistItem item = infoModuleItem(writeInto(config), durationSec, initial,
                                             round ? QStringLiteral("round_birthdays") : QStringLiteral("birthdays"));
    Json extra = item.extra();
    extra.erase("_legalFiles");
    Json files = photoFiles(people);
    if (!files.empty())
        extra["_legalFiles"] = std::move(files);
    return item.copyWith({.extra = std::move(extra)});
}
