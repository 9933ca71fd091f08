#pragma once

#include "models/birthday_entry.h"
#include "models/playlist_item.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The settings of a birthdays item that the players read: under "birthdays"
// in the item's extra (rawType "birthdays"), or under "round" for
// "round_birthdays". The photos travel in the item's "_legalFiles" (photo
// name -> local path), one entry per person with a photo.
struct BirthdaysSettings {
    using Json = nlohmann::ordered_json;

    static inline const QString kDefaultMessage = QStringLiteral("Toute l'équipe vous souhaite une belle journée");
    static inline const QColor kDefaultBackground = QColor(0xEF, 0xE7, 0xFF);
    static constexpr qint64 kDefaultDurationSec = 15;

    QList<BirthdayEntry> people;  // sorted
    QString message = kDefaultMessage;
    bool weekend = true;
    QString nameStyle = QStringLiteral("first");  // "first", "initial" or "full"
    QString yearStyle = QStringLiteral("none");   // "none", "age" or "year"
    QColor background = kDefaultBackground;

    // The settings as the editor opens them: stored values where they are of
    // the right kind, the defaults otherwise; entries that cannot be read are
    // dropped. The older "showAge": true stands for "yearStyle" "age".
    // `photos` holds the usable photo files (name -> local path).
    static BirthdaysSettings read(const Json& config, const QHash<QString, QString>& photos);

    // The text entries of an item's "_legalFiles" (other entries ignored).
    static QHash<QString, QString> storedFiles(const PlaylistItem& item);

    // `config` with "people", "message", "weekend", "nameStyle", "yearStyle"
    // and "bg" set from these settings; its other keys ("showAge" included)
    // stay as they are.
    Json writeInto(Json config) const;

    // Photo name -> local path of each person that has a photo, in list order
    // (a later person wins a name used twice).
    static Json photoFiles(const QList<BirthdayEntry>& people);

    // The item saved by the editor: `config` (the stored map, with its
    // unknown keys) updated by writeInto(), under the module's key of a new
    // item or of `initial`, with "_legalFiles" made anew from the photos (and
    // left out when nobody has one).
    PlaylistItem toItem(const Json& config, qint64 durationSec, const std::optional<PlaylistItem>& initial,
                        bool round) const;
};
