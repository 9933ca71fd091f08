#pragma once

#include <QList>
#include <QString>

// The simple commands a player obeys.
enum class PlayerCommand { play, pause, rebootApp, clear };

struct PlayerCommandInfo {
    // Every command, in declaration order.
    static const QList<PlayerCommand>& values();
    // "play", "pause", "reboot_app", "clear".
    static QString wire(PlayerCommand command);
};
