#include "services/player_address.h"

#include <QStringList>

std::optional<QString> normalizePlayerAddress(const QString& text)
{
    const QStringList groups = text.split(QLatin1Char('.'));
    if (groups.size() != 4)
        return std::nullopt;
    QStringList plain;
    for (const QString& group : groups) {
        if (group.isEmpty() || group.size() > 3)
            return std::nullopt;
        int value = 0;
        for (QChar c : group) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + (c.unicode() - '0');
        }
        if (value > 255)
            return std::nullopt;
        plain.append(QString::number(value));
    }
    return plain.join(QLatin1Char('.'));
}

bool isValidPlayerPort(int port)
{
    return port >= 1 && port <= 65535;
}
