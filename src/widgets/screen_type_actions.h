#pragma once

#include "models/device_info.h"
#include "models/screen_type.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class DeviceApi;
class QWidget;

// The shape guessed from a player's resolution and number of faces: two faces
// or more give double face; an unknown size (below 1) landscape; a square
// round; a ratio of 2.5 or more a banner; otherwise landscape or portrait.
ScreenType inferScreenType(int width, int height, int faceCount);

// The line that explains a shape in the screen-type sheet.
QString screenTypeDescription(ScreenType type);

// The orientation a shape needs; none for the round screen.
std::optional<ScreenOrientationMode> wantedOrientation(ScreenType type);

// The sheet "Type d'écran" with which the operator picks a shape. It starts on
// `current`, or on `detected` when there is no current type, marks `detected`
// and gives the type confirmed with "Valider", or none when dismissed.
QCoro::Task<std::optional<ScreenType>> showScreenTypeSheet(QWidget* context, std::optional<ScreenType> current,
                                                           std::optional<ScreenType> detected);

// Sends `type` to the player (a failure of that is ignored). When the
// player's report shows the other orientation than the one the type needs and
// `context` is still shown, asks the operator whether to switch it, and does
// so on yes; a failure of the switch shows its message in a snack bar. True
// only when the player was switched to another orientation. `api` must live
// at least as long as `context`.
QCoro::Task<bool> applyScreenType(QWidget* context, DeviceApi& api, std::optional<DeviceInfo> info, QString ip,
                                  int port, ScreenType type);
