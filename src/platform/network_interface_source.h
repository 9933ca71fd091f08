#pragma once

#include <QList>
#include <QString>

#include <stdexcept>

// One IPv4 address of an interface, in dotted decimal form.
struct NetworkAddress {
    QString ip;
    int prefixLength = -1;  // -1 when the platform does not tell

    bool operator==(const NetworkAddress&) const = default;
};

// One network interface of the machine with its IPv4 addresses, in the
// platform's order.
struct NetworkInterfaceInfo {
    QString name;               // the system's name ("en0", "eth0", "wlp2s0")
    QString humanReadableName;  // the name shown to people (the same on most systems)
    QList<NetworkAddress> ipv4;
    bool isUp = false;
    bool isRunning = false;
    bool isLoopback = false;
    bool isVirtual = false;  // the platform reports a virtual interface
    bool canMulticast = false;

    bool operator==(const NetworkInterfaceInfo&) const = default;
};

// Raised when the list of interfaces cannot be read.
class NetworkInterfaceError : public std::runtime_error {
public:
    NetworkInterfaceError() : std::runtime_error("Impossible de lire les interfaces réseau.") {}
};

// The machine's network interfaces.
class NetworkInterfaceSource {
public:
    virtual ~NetworkInterfaceSource() = default;

    // Every interface with its IPv4 addresses; throws NetworkInterfaceError.
    virtual QList<NetworkInterfaceInfo> interfaces() = 0;

    // The interfaces without loopback, each with its IPv4 addresses other than
    // loopback (127/8) and link-local (169.254/16) ones; interfaces left with no
    // address are dropped. The platform's order is kept.
    static QList<NetworkInterfaceInfo> withoutLoopbackAndLinkLocal(const QList<NetworkInterfaceInfo>& all);
};
