#include "platform/network_interface_source.h"

#include <QHostAddress>

QList<NetworkInterfaceInfo> NetworkInterfaceSource::withoutLoopbackAndLinkLocal(const QList<NetworkInterfaceInfo>& all)
{
    QList<NetworkInterfaceInfo> out;
    for (const NetworkInterfaceInfo& iface : all) {
        if (iface.isLoopback)
            continue;
        NetworkInterfaceInfo kept = iface;
        kept.ipv4.clear();
        for (const NetworkAddress& address : iface.ipv4) {
            const QHostAddress host(address.ip);
            if (host.protocol() != QAbstractSocket::IPv4Protocol || host.isLoopback() || host.isLinkLocal())
                continue;
            kept.ipv4 << address;
        }
        if (!kept.ipv4.isEmpty())
            out << kept;
    }
    return out;
}
