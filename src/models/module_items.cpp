#include "models/module_items.h"

#include "config/api_keys.h"

#include <array>

namespace {

using Json = nlohmann::ordered_json;

struct RoundModule {
    const char* rawType;
    const char* title;
};

const std::array<RoundModule, 14> kRoundModules{{
    {"round_clock", "Horloge ronde"},
    {"round_weather", "Météo du jour (ronde)"},
    {"round_countdown", "Compte à rebours rond"},
    {"round_kpi", "Chiffre-clé en jauge"},
    {"round_reviews", "Avis Google en étoiles"},
    {"round_qr", "QR code rond"},
    {"round_message", "Message court"},
    {"round_brand", "Écran de marque"},
    {"round_stock", "Cadran Bourse"},
    {"round_world_clock", "Horloge mondiale ronde"},
    {"round_day", "Le jour (rond)"},
    {"round_birthdays", "Anniversaires (rond)"},
    {"round_finance", "Cours des monnaies (rond)"},
    {"round_horoscope", "Horoscope (rond)"},
}};

bool isRoundType(const QString& rawType)
{
    return roundModuleTypes().contains(rawType);
}

// The extra key of an information module's settings.
QString infoConfigKey(const QString& rawType)
{
    if (isRoundType(rawType))
        return QStringLiteral("round");
    if (rawType == QLatin1String("world_clock"))
        return QStringLiteral("world");
    if (rawType == QLatin1String("day_info"))
        return QStringLiteral("day");
    if (rawType == QLatin1String("birthdays"))
        return QStringLiteral("birthdays");
    if (rawType == QLatin1String("finance"))
        return QStringLiteral("finance");
    return QStringLiteral("round");
}

// A new object holding the settings under `key`, or an empty object.
Json settingsAt(const Json& extra, const QString& key)
{
    const auto it = extra.find(key.toStdString());
    if (it == extra.end() || !it->is_object())
        return Json::object();
    return *it;
}

// A settings object as given by an editor; anything but an object is taken as
// empty settings.
Json copyOfSettings(const Json& config)
{
    return config.is_object() ? config : Json::object();
}

Json str(const QString& text)
{
    return Json(text.toStdString());
}

bool isBlankText(const Json* value)
{
    return !value || !value->is_string()
        || QString::fromStdString(value->get_ref<const std::string&>()).trimmed().isEmpty();
}

const Json* entry(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool isUnknownWith(const PlaylistItem& item, const QString& rawType)
{
    return item.type() == PlaylistItemType::unknown && item.rawType() == rawType;
}

} // namespace

// ---- Free operations ----------------------------------------------------------

const QStringList& roundModuleTypes()
{
    static const QStringList types = [] {
        QStringList list;
        for (const RoundModule& module : kRoundModules)
            list.append(QString::fromLatin1(module.rawType));
        return list;
    }();
    return types;
}

QString roundModuleTitle(const QString& rawType)
{
    for (const RoundModule& module : kRoundModules) {
        if (rawType == QLatin1String(module.rawType))
            return QString::fromUtf8(module.title);
    }
    return QStringLiteral("Élément rond");
}

std::optional<QString> infoBaseType(const QString& rawType)
{
    if (rawType == QLatin1String("world_clock") || rawType == QLatin1String("round_world_clock"))
        return QStringLiteral("world_clock");
    if (rawType == QLatin1String("day_info") || rawType == QLatin1String("round_day"))
        return QStringLiteral("day_info");
    if (rawType == QLatin1String("birthdays") || rawType == QLatin1String("round_birthdays"))
        return QStringLiteral("birthdays");
    if (rawType == QLatin1String("finance"))
        return QStringLiteral("finance");
    return std::nullopt;
}

QString infoModuleTitle(const QString& rawType)
{
    if (rawType == QLatin1String("world_clock"))
        return QStringLiteral("Horloge mondiale");
    if (rawType == QLatin1String("day_info"))
        return QStringLiteral("Le jour");
    if (rawType == QLatin1String("birthdays"))
        return QStringLiteral("Anniversaires");
    if (rawType == QLatin1String("finance"))
        return QStringLiteral("Finance");
    return roundModuleTitle(rawType);
}

QString serviceConfigKey(const QString& rawType)
{
    if (rawType == QLatin1String("availability"))
        return QStringLiteral("availability");
    if (rawType == QLatin1String("door_sign"))
        return QStringLiteral("door");
    if (rawType == QLatin1String("queue_kiosk"))
        return QStringLiteral("kiosk");
    if (rawType == QLatin1String("canva"))
        return QStringLiteral("canva");
    if (rawType == QLatin1String("social_feed"))
        return QStringLiteral("social");
    return QStringLiteral("queue");
}

PlaylistItem roundItem(const Json& config, qint64 durationSec, const QString& id, const QString& rawType)
{
    Json settings = copyOfSettings(config);
    if (rawType == QLatin1String("round_weather"))
        settings["apiKey"] = str(ApiKeys::openWeatherMapKey());
    else if (rawType == QLatin1String("round_reviews"))
        settings["apiKey"] = str(ApiKeys::googleApiKey());
    else if (rawType == QLatin1String("round_stock"))
        settings["apiKey"] = str(ApiKeys::twelveDataKey());
    else if (rawType == QLatin1String("round_horoscope"))
        settings["apiKey"] = str(ApiKeys::horoscopeKey());

    Json extra = Json::object();
    extra["round"] = std::move(settings);
    return PlaylistItem(PlaylistItem::Fields{
        .id = id,
        .type = PlaylistItemType::unknown,
        .rawType = rawType,
        .durationSec = durationSec,
        .extra = std::move(extra),
    });
}

PlaylistItem infoModuleItem(const Json& config, qint64 durationSec, const std::optional<PlaylistItem>& initial,
                            const QString& rawType)
{
    const QString key = infoConfigKey(rawType);
    Json settings = copyOfSettings(config);
    if (rawType == QLatin1String("finance"))
        settings["apiKey"] = str(ApiKeys::twelveDataKey());

    if (!initial) {
        if (isRoundType(rawType))
            return roundItem(settings, durationSec, QString(), rawType);
        Json extra = Json::object();
        extra[key.toStdString()] = std::move(settings);
        return PlaylistItem(PlaylistItem::Fields{
            .id = QString(),
            .type = PlaylistItemType::unknown,
            .rawType = rawType,
            .durationSec = durationSec,
            .extra = std::move(extra),
        });
    }

    Json extra = initial->extra();
    extra[key.toStdString()] = std::move(settings);
    return initial->copyWith({.durationSec = durationSec, .extra = std::move(extra)});
}

PlaylistItem serviceModuleItem(const Json& config, qint64 durationSec, const std::optional<PlaylistItem>& initial,
                               const QString& rawType, const std::optional<Json>& files)
{
    Json settings = copyOfSettings(config);
    if (rawType == QLatin1String("availability")) {
        const auto rooms = settings.find("rooms");
        if (rooms != settings.end() && rooms->is_array()) {
            Json kept = Json::array();
            for (const Json& room : *rooms) {
                if (!room.is_object())
                    continue;
                Json copy = room;
                const Json* deviceId = entry(copy, "deviceId");
                const Json* host = entry(copy, "host");
                const bool bound = (deviceId && !deviceId->is_null()) || (host && !host->is_null());
                if (!bound)
                    applyCalendarCredentials(copy);
                kept.push_back(std::move(copy));
            }
            *rooms = std::move(kept);
        }
    } else if (rawType == QLatin1String("door_sign")) {
        applyCalendarCredentials(settings);
    }

    const std::string key = serviceConfigKey(rawType).toStdString();
    const bool withFiles = files && files->is_object() && !files->empty();

    if (!initial) {
        Json extra = Json::object();
        extra[key] = std::move(settings);
        if (withFiles)
            extra["_legalFiles"] = *files;
        return PlaylistItem(PlaylistItem::Fields{
            .id = QString(),
            .type = PlaylistItemType::unknown,
            .rawType = rawType,
            .durationSec = durationSec,
            .extra = std::move(extra),
        });
    }

    Json extra = initial->extra();
    extra[key] = std::move(settings);
    extra.erase("_legalFiles");
    if (withFiles)
        extra["_legalFiles"] = *files;
    return initial->copyWith({.durationSec = durationSec, .extra = std::move(extra)});
}

void applyCalendarCredentials(Json& config)
{
    if (!config.is_object())
        return;
    if (!isBlankText(entry(config, "calendarId"))) {
        const Json* provider = entry(config, "provider");
        const bool ms365 = provider && provider->is_string() && provider->get_ref<const std::string&>() == "ms365";
        if (!ms365) {
            config["email"] = str(ApiKeys::calendarServiceAccountEmail());
            config["key"] = str(ApiKeys::calendarServiceAccountKey());
            return;
        }
        const Json* email = entry(config, "email");
        const Json* key = entry(config, "key");
        if (email && email->is_string() && email->get_ref<const std::string&>().starts_with("ms365site:") && key
            && key->is_string() && !key->get_ref<const std::string&>().empty())
            return;
    } else {
        config.erase("calendarId");
        config.erase("provider");
    }
    config.erase("email");
    config.erase("key");
}

bool fitsRoundScreen(const PlaylistItem& item)
{
    return item.type() == PlaylistItemType::image || item.type() == PlaylistItemType::video || item.isRoundModule();
}

// ---- Getters of PlaylistItem ------------------------------------------------------

bool PlaylistItem::isRoundModule() const
{
    return type() == PlaylistItemType::unknown && rawType() && isRoundType(*rawType());
}

bool PlaylistItem::isRoundWeather() const
{
    return isUnknownWith(*this, QStringLiteral("round_weather"));
}

bool PlaylistItem::isRoundClock() const
{
    return isUnknownWith(*this, QStringLiteral("round_clock"));
}

PlaylistItem::Json PlaylistItem::roundConfig() const
{
    return settingsAt(extra(), QStringLiteral("round"));
}

bool PlaylistItem::isInfoModule() const
{
    if (type() != PlaylistItemType::unknown || !rawType())
        return false;
    const QString& raw = *rawType();
    return raw == QLatin1String("world_clock") || raw == QLatin1String("day_info") || raw == QLatin1String("birthdays")
        || raw == QLatin1String("finance");
}

bool PlaylistItem::isTesmirModule() const
{
    return type() == PlaylistItemType::unknown && infoBaseType(rawType().value_or(QString())).has_value();
}

PlaylistItem::Json PlaylistItem::moduleConfig() const
{
    return settingsAt(extra(), infoConfigKey(rawType().value_or(QString())));
}

bool PlaylistItem::isServiceModule() const
{
    if (type() != PlaylistItemType::unknown || !rawType())
        return false;
    static const QStringList services{QStringLiteral("availability"), QStringLiteral("door_sign"),
                                      QStringLiteral("queue"),        QStringLiteral("queue_kiosk"),
                                      QStringLiteral("canva"),        QStringLiteral("social_feed")};
    return services.contains(*rawType());
}

PlaylistItem::Json PlaylistItem::serviceConfig() const
{
    return settingsAt(extra(), serviceConfigKey(rawType().value_or(QString())));
}
