#pragma once

#include "models/playlist_item.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The manifest a player receives for one programme, built once by the
// manifest builder and then only read.
class Playlist {
public:
    Playlist(QString version, QString name, bool loop, QList<PlaylistItem> items,
             std::optional<nlohmann::ordered_json> overlay);

    const QString& version() const { return version_; }
    const QString& name() const { return name_; }
    bool loop() const { return loop_; }
    const QList<PlaylistItem>& items() const { return items_; }
    // The overlay already in the player's form; none when the manifest has none.
    const std::optional<nlohmann::ordered_json>& overlay() const { return overlay_; }

    // {"version", "name", "loop", "items" (wire forms), "overlay" only if set}
    nlohmann::ordered_json toJson() const;

    // The version stamp: the current UTC time to the second, e.g.
    // "2024-03-05T14:07:09Z" (never a fraction of seconds).
    static QString newVersion();

private:
    QString version_;
    QString name_;
    bool loop_;
    QList<PlaylistItem> items_;
    std::optional<nlohmann::ordered_json> overlay_;
};
