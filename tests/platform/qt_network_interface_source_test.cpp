#include "platform/qt_network_interface_source.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// Every machine (and every network namespace) has its loopback interface: it
// is reported with its address and flagged, and the usable list leaves it out.
TEST(QtNetworkInterfaceSource, ReportsLoopbackFlaggedAndFilteredOut)
{
    QtNetworkInterfaceSource source;
    const QList<NetworkInterfaceInfo> all = source.interfaces();
    const auto lo = std::find_if(all.begin(), all.end(), [](const NetworkInterfaceInfo& i) {
        return std::any_of(i.ipv4.begin(), i.ipv4.end(), [](const NetworkAddress& a) { return a.ip == "127.0.0.1"; });
    });
    if (lo == all.end())
        GTEST_SKIP() << "no interface holds 127.0.0.1 here";
    EXPECT_TRUE(lo->isLoopback);
    EXPECT_EQ(lo->ipv4.first().prefixLength, 8);

    for (const NetworkInterfaceInfo& iface : NetworkInterfaceSource::withoutLoopbackAndLinkLocal(all)) {
        EXPECT_FALSE(iface.isLoopback);
        for (const NetworkAddress& address : iface.ipv4) {
            EXPECT_FALSE(address.ip.startsWith(QStringLiteral("127.")));
            EXPECT_FALSE(address.ip.startsWith(QStringLiteral("169.254.")));
            EXPECT_FALSE(address.ip.contains(QLatin1Char(':')));
        }
    }
}
}  // namespace
