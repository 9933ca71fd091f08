#pragma once

#include "models/device.h"
#include "models/playlist_item.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class DeviceApi;

// The checks that stand between the operator's order to send and the upload.
// Senders call them in this order: the player choice when they have no player
// yet, the round-screen warning, the face choice.

// A bottom sheet "Envoyer à quel écran ?" listing `devices` in order; the
// chosen player, or none when the sheet is closed.
QCoro::Task<std::optional<Device>> showDevicePickerSheet(QWidget* context, QList<Device> devices);

// True at once unless the player's screen type is exactly "round" and some of
// `items` do not fit a round screen; then a warning lists them and answers
// true only for "Envoyer quand même".
QCoro::Task<bool> confirmRoundScreenSend(QWidget* context, Device device, QList<PlaylistItem> items);

// The faces to send to: {none} for a single-sided player or one that cannot
// be asked, else the operator's choice ({"A"}, {"B"} or {"A", "B"}); none
// when the choice was dismissed or `context` went away.
using FaceList = QList<std::optional<QString>>;
QCoro::Task<std::optional<FaceList>> pickFacesForSend(QWidget* context, DeviceApi& api, QString address, int port);

// The amber line shown under an item that does not fit a round screen.
class RoundUnfitNote : public QWidget {
    Q_OBJECT
public:
    explicit RoundUnfitNote(QWidget* parent = nullptr);
};
