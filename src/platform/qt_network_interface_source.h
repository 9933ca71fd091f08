#pragma once

#include "platform/network_interface_source.h"

// The machine's interfaces as QNetworkInterface reports them.
class QtNetworkInterfaceSource : public NetworkInterfaceSource {
public:
    QList<NetworkInterfaceInfo> interfaces() override;
};
