#pragma once

#include <QMetaType>
#include <QString>

// The content of a player's pairing QR code.
struct QrDeviceResult {
    QString id;
    QString name;
    QString ip;
    int port = 0;

    bool operator==(const QrDeviceResult&) const = default;
};

Q_DECLARE_METATYPE(QrDeviceResult)
