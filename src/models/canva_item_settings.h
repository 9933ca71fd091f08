#pragma once

#include "models/canva_design.h"
#include "models/playlist_item.h"

#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// What the Canva dialog edits of a Canva item: the chosen design, how it is
// shown and for how long. Read from an item's "canva" settings, changed by
// the dialog's controls and written back as a new or edited item.
struct CanvaItemSettings {
    using Json = nlohmann::ordered_json;

    Json cfg = Json::object();        // the settings as read from the item (empty for a new item)
    std::optional<QString> design;    // the chosen design's id
    QString title;
    qint64 pageCount = 0;
    bool portrait = false;
    bool pickedHere = false;          // a design was chosen in this dialog
    QString kind = QStringLiteral("images");  // "images" or "video"
    std::optional<QSet<qint64>> pages;         // none: every page
    qint64 perPage = 10;
    bool autoUpdate = true;
    QString orientation = QStringLiteral("horizontal");  // or "vertical"
    bool syncNow = false;
    QString durationText = QStringLiteral("30");          // the video's duration field

    // Read from the item to edit, or the defaults for a new item.
    static CanvaItemSettings read(const std::optional<PlaylistItem>& initial);

    // A design tapped in the list.
    void choose(const CanvaDesign& chosen);
    // Adds or removes a page of the selection; the last page stays.
    void togglePage(qint64 page);
    // "Choisir…": every page selected.
    void selectAllPages();

    bool isVideo() const { return kind == QLatin1String("video"); }
    qint64 shownPages() const;
    // The item's duration: the video's field (30 when unreadable or below 5),
    // or the pages times the time per page within 3..3600.
    qint64 durationSec() const;
    // Whether the item can be saved with `linked` being whether an account
    // is linked in the dialog.
    bool canSave(bool linked) const;
    // The settings map, keys in the players' order. `linkedId` is the
    // account linked in the dialog; `nowMs` the time written for an
    // immediate check.
    Json toConfig(const std::optional<QString>& linkedId, qint64 nowMs) const;
    // The new or edited item.
    PlaylistItem toItem(const std::optional<PlaylistItem>& initial, const std::optional<QString>& linkedId,
                        qint64 nowMs) const;
};
