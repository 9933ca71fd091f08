#include "platform/qt_network_interface_source.h"

#include <QNetworkInterface>

QList<NetworkInterfaceInfo> QtNetworkInterfaceSource::interfaces()
{
    QList<NetworkInterfaceInfo> out;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (!iface.isValid())
            continue;
        NetworkInterfaceInfo info;
        info.name = iface.name();
        info.humanReadableName = iface.humanReadableName();
        const auto flags = iface.flags();
        info.isUp = flags.testFlag(QNetworkInterface::IsUp);
        info.isRunning = flags.testFlag(QNetworkInterface::IsRunning);
        info.isLoopback = flags.testFlag(QNetworkInterface::IsLoopBack) || iface.type() == QNetworkInterface::Loopback;
        info.isVirtual = iface.type() == QNetworkInterface::Virtual;
        info.canMulticast = flags.testFlag(QNetworkInterface::CanMulticast);
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            info.ipv4 << NetworkAddress{ip.toString(), entry.prefixLength()};
        }
        out << info;
    }
    return out;
}
