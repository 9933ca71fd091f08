#pragma once

#include "models/device.h"
#include "models/saved_playlist.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

class QWidget;

// Where the availability summary finds a new room: the meeting rooms of the
// saved programmes, a calendar typed by hand ("Autre agenda"), or a saved
// player. Each picker opens its sheet over `editor` and resolves to one new
// room map, or none; it gives up when the editor is no longer shown.
class RoomPickers {
public:
    using Json = nlohmann::ordered_json;

    RoomPickers() = delete;

    // The rooms of the meeting-room items of the programmes, one per calendar
    // id (the last item found wins, at the place of the first).
    static QList<Json> roomsOfProgrammes(const QList<SavedPlaylist>& programmes);
    // The room of a player for a summary of `kind` that holds `roomCount` rooms.
    static Json screenRoom(const Device& device, const QString& kind, int roomCount);

    // Meeting kind: the sheet of the rooms already set up, "Autre agenda" and
    // "Plaque de porte".
    static QCoro::Task<std::optional<Json>> pickRoom(QWidget* editor, int roomCount);
    // A saved player.
    static QCoro::Task<std::optional<Json>> pickScreen(QWidget* editor, QString kind, int roomCount);
};
