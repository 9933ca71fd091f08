#include "models/player_command.h"

const QList<PlayerCommand>& PlayerCommandInfo::values()
{
    static const QList<PlayerCommand> all{PlayerCommand::play, PlayerCommand::pause, PlayerCommand::rebootApp,
                                          PlayerCommand::clear};
    return all;
}

QString PlayerCommandInfo::wire(PlayerCommand command)
{
    switch (command) {
    case PlayerCommand::play: return QStringLiteral("play");
    case PlayerCommand::pause: return QStringLiteral("pause");
    case PlayerCommand::rebootApp: return QStringLiteral("reboot_app");
    case PlayerCommand::clear: return QStringLiteral("clear");
    }
    return QString();
}
