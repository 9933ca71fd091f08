#pragma once

#include "platform/network_interface_source.h"

// NetworkInterfaceSource with interfaces set by the test; it can be made to
// fail (NetworkInterfaceError).
class FakeNetworkInterfaceSource : public NetworkInterfaceSource {
public:
    QList<NetworkInterfaceInfo> interfaces() override
    {
        ++calls_;
        if (failing_)
            throw NetworkInterfaceError();
        return interfaces_;
    }

    void setInterfaces(const QList<NetworkInterfaceInfo>& interfaces) { interfaces_ = interfaces; }
    // Adds an interface that is up and can multicast, with the given IPv4
    // addresses (prefix length 24).
    NetworkInterfaceInfo& addInterface(const QString& name, const QStringList& ipv4)
    {
        NetworkInterfaceInfo info;
        info.name = name;
        info.humanReadableName = name;
        for (const QString& ip : ipv4)
            info.ipv4 << NetworkAddress{ip, 24};
        info.isUp = info.isRunning = info.canMulticast = true;
        interfaces_ << info;
        return interfaces_.last();
    }
    void setFailing(bool failing) { failing_ = failing; }
    int callCount() const { return calls_; }

private:
    QList<NetworkInterfaceInfo> interfaces_;
    bool failing_ = false;
    int calls_ = 0;
};
