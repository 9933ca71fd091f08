#pragma once

#include "models/playlist_item.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// Module items: items of kind `unknown` whose rawType names the module and
// whose extra holds the module's settings object under a key of its own
// ("round", "world", "day", "birthdays", "finance", "availability", "door",
// "queue", "kiosk", "canva", "social", "legal"), plus the file map
// "_legalFiles" (file name -> local path, local form only).
//
// The getters that recognise module items and read their settings back are
// members of PlaylistItem (isRoundModule(), roundConfig(), isTesmirModule(),
// moduleConfig(), isServiceModule(), serviceConfig()...), defined with these
// builders in module_items.cpp. Settings objects are nlohmann::ordered_json
// objects; every settings getter returns a new object (empty when the entry is
// missing or not an object).

// The 14 round-screen module types, in order.
const QStringList& roundModuleTypes();

// French title of a round module ("Élément rond" for any other text).
QString roundModuleTitle(const QString& rawType);
// "world_clock", "day_info", "birthdays", "finance" for the information modules
// and the round variants of the first three; none otherwise.
std::optional<QString> infoBaseType(const QString& rawType);
QString infoModuleTitle(const QString& rawType);
// Key of extra under which a service module keeps its settings.
QString serviceConfigKey(const QString& rawType);

// A round module item: the settings (plus the module's built-in key for
// round_weather, round_reviews, round_stock and round_horoscope) under "round".
PlaylistItem roundItem(const nlohmann::ordered_json& config, qint64 durationSec, const QString& id,
                       const QString& rawType);

// A new information module (initial none) or the edited one with its new
// settings and duration (every other entry of its extra kept).
PlaylistItem infoModuleItem(const nlohmann::ordered_json& config, qint64 durationSec,
                            const std::optional<PlaylistItem>& initial, const QString& rawType);

// A new service module or the edited one. `files` (file name -> local path),
// when given and not empty, becomes "_legalFiles"; files of an earlier edit
// never survive.
PlaylistItem serviceModuleItem(const nlohmann::ordered_json& config, qint64 durationSec,
                               const std::optional<PlaylistItem>& initial, const QString& rawType,
                               const std::optional<nlohmann::ordered_json>& files = std::nullopt);

// Decides who reads a room's or a door sign's calendar; changes `config` in place.
void applyCalendarCredentials(nlohmann::ordered_json& config);

// Photos, videos and round modules fit a round screen; nothing else does.
bool fitsRoundScreen(const PlaylistItem& item);
