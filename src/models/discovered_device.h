#pragma once

#include <QString>

#include <optional>

// A player found on the local network, by multicast DNS service discovery or
// by the network scan; never stored.
struct DiscoveredDevice {
    QString id;
    QString name;
    QString host;  // IPv4 address, dotted decimal
    int port = 0;
    int width = 0;   // 0: unknown
    int height = 0;  // 0: unknown
    int faceCount = 1;
    std::optional<QString> screenType;  // the announced wire name, not checked

    // What tells two finds of one run apart: id, "@", host, ":" and port.
    QString key() const;

    bool operator==(const DiscoveredDevice&) const = default;
};
