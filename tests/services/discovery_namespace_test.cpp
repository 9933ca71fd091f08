// Discovery and the network scan against a player in another network
// namespace, over a veth link that the test makes and always removes.
//
// The test runs only as root inside a network namespace of its own (the
// suite's "unshare -n"): it adds interfaces, and the machine's real network
// must never see them. The player's side is a fresh namespace made by
// "unshare -n" for the peer process; when the peer ends, its namespace and
// the link go with it, even if this test crashed.

#include "platform/qt_network_interface_source.h"
#include "platform/udp_mdns_transport.h"
#include "services/discovery_service.h"
#include "services/local_network_scanner.h"
#include "services/multicast_dns_querier.h"
#include "support/coro_test_helpers.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace std::chrono_literals;

#ifndef VT_DISCOVERY_PEER
#error "VT_DISCOVERY_PEER must name the discovery_peer executable"
#endif

namespace {

const QString ownAddress = QStringLiteral("10.77.5.1");
const QString peerAddress = QStringLiteral("10.77.5.42");

struct Outcome {
    bool ok = false;
    QString output;
};

Outcome run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(10000);
    return {finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            QString::fromLocal8Bit(process.readAll()).trimmed()};
}

// True inside a network namespace that holds nothing but loopback (and the
// links of tests like this one): the machine's own network is not there.
bool isolatedNamespace()
{
    for (const NetworkInterfaceInfo& iface : QtNetworkInterfaceSource().interfaces())
        if (!iface.isLoopback && !iface.name.startsWith(QLatin1String("vtd")))
            return false;
    return true;
}

// Reads the peer's output until `line` comes; false after `limit`.
bool waitForLine(QProcess& peer, const QByteArray& line, std::chrono::milliseconds limit = 10s)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limit.count()) {
        while (peer.canReadLine())
            if (peer.readLine().trimmed() == line)
                return true;
        if (peer.state() == QProcess::NotRunning)
            return false;
        peer.waitForReadyRead(100);
    }
    return false;
}

QCoro::Task<QList<DiscoveredDevice>> collectAll(QCoro::AsyncGenerator<DiscoveredDevice> stream)
{
    QList<DiscoveredDevice> found;
    QCORO_FOREACH(const DiscoveredDevice& device, stream)
        found << device;
    co_return found;
}

// The network namespace a process is in ("self" for this one), as the kernel
// names it; empty when it cannot be read.
QByteArray namespaceOf(const QString& pid)
{
    char name[128];
    const QByteArray path = "/proc/" + pid.toLatin1() + "/ns/net";
    const ssize_t length = ::readlink(path.constData(), name, sizeof name);
    return length > 0 ? QByteArray(name, int(length)) : QByteArray();
}

// The link and the peer; both removed when this goes, whatever happened.
class PeerLink {
public:
    PeerLink()
        : ownEnd_(QStringLiteral("vtd%1a").arg(::getpid())), peerEnd_(QStringLiteral("vtd%1b").arg(::getpid()))
    {
    }
    ~PeerLink()
    {
        if (peer_.state() != QProcess::NotRunning) {
            peer_.closeWriteChannel();
            if (!peer_.waitForFinished(3000)) {
                peer_.kill();
                peer_.waitForFinished(3000);
            }
        }
        run("ip", {"link", "del", ownEnd_});
    }

    const QString& ownEnd() const { return ownEnd_; }

    // Empty when all is set; otherwise why not.
    QString setUp()
    {
        peer_.setProgram("unshare");
        peer_.setArguments({"-n", QStringLiteral(VT_DISCOVERY_PEER), peerEnd_, peerAddress});
        peer_.setProcessChannelMode(QProcess::SeparateChannels);
        peer_.start();
        if (!peer_.waitForStarted(5000))
            return "cannot start the peer through unshare";
        const QString pid = QString::number(peer_.processId());
        // "unshare" makes the peer's namespace once it runs; a link moved to
        // the peer before that would stay in this namespace.
        const QByteArray ownNamespace = namespaceOf(QStringLiteral("self"));
        QElapsedTimer clock;
        clock.start();
        for (QByteArray peerNamespace = namespaceOf(pid); peerNamespace.isEmpty() || peerNamespace == ownNamespace;
             peerNamespace = namespaceOf(pid)) {
            if (peer_.state() == QProcess::NotRunning || clock.elapsed() > 20000)
                return "the peer's network namespace was not made";
            peer_.waitForReadyRead(10);
        }

        const QString ownEndUp = "ip addr add " + ownAddress + "/24 dev " + ownEnd_ + " && ip link set " + ownEnd_
            + " multicast on up && ip route add 224.0.0.0/4 dev " + ownEnd_;
        const QString peerEndUp = "ip link set lo up && ip addr add " + peerAddress + "/24 dev " + peerEnd_
            + " && ip link set " + peerEnd_ + " multicast on up && ip route add 224.0.0.0/4 dev " + peerEnd_;
        const QList<QPair<QString, QStringList>> steps = {
            {"ip", {"link", "add", ownEnd_, "type", "veth", "peer", "name", peerEnd_}},
            {"ip", {"link", "set", peerEnd_, "netns", pid}},
            {"nsenter", {"-t", pid, "-n", "sh", "-c", peerEndUp}},
            {"sh", {"-c", ownEndUp}},
        };
        for (const auto& [program, arguments] : steps) {
            const Outcome outcome = run(program, arguments);
            if (!outcome.ok)
                return program + " " + arguments.join(' ') + ": " + outcome.output;
        }
        if (!waitForLine(peer_, "ready"))
            return "the peer did not get ready: " + QString::fromLocal8Bit(peer_.readAllStandardError());
        return {};
    }

    bool setAnnouncement(bool on)
    {
        const QByteArray line = on ? "mdns on" : "mdns off";
        peer_.write(line + "\n");
        return waitForLine(peer_, line);
    }

private:
    QString ownEnd_;
    QString peerEnd_;
    QProcess peer_;
};

TEST(DiscoveryNamespace, FindsThePlayerByItsAnnouncementThenByTheScan)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make network namespaces and links (run the suite as root inside unshare -n)";
    if (!isolatedNamespace())
        GTEST_SKIP() << "runs only inside a network namespace of its own, with loopback alone (unshare -n): it adds "
                        "interfaces that the machine's network must not see";

    QElapsedTimer clock;
    clock.start();
    QString ownEnd;
    {
        PeerLink link;
        ownEnd = link.ownEnd();
        const QString failure = link.setUp();
        if (failure.contains("Operation not permitted") || failure.contains("cannot start the peer"))
            GTEST_SKIP() << "network namespaces are not permitted here: " << failure.toStdString();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

        // The finders see the test's own end of the link and nothing else.
        const auto testLinkOnly = [ownEnd] {
            QList<NetworkInterfaceInfo> only;
            for (const NetworkInterfaceInfo& iface : QtNetworkInterfaceSource().interfaces())
                if (iface.name == ownEnd)
                    only << iface;
            return only;
        };
        const DiscoveryService discovery(
            [testLinkOnly] {
                return std::make_unique<MulticastDnsQuerier>([] { return std::make_unique<UdpMdnsTransport>(); },
                                                             testLinkOnly, MdnsQuerierSettings{1500ms, 400ms});
            },
            DiscoveryTimeouts{2000ms, 1000ms});
        const LocalNetworkScanner scanner(testLinkOnly, LocalNetworkScanner::httpProber());

        DiscoveredDevice expected;
        expected.id = "vt-e2e-42";
        expected.name = "Borne du hall";
        expected.host = peerAddress;
        expected.port = 8090;
        expected.width = 1080;
        expected.height = 1920;
        expected.faceCount = 2;
        expected.screenType = "double_face";

        const QList<DiscoveredDevice> announced = runTask(collectAll(discovery.discover()));
        ASSERT_EQ(announced.size(), 1);
        EXPECT_EQ(announced.first(), expected);

        ASSERT_TRUE(link.setAnnouncement(false));
        EXPECT_TRUE(runTask(collectAll(discovery.discover())).isEmpty());
        const QList<DiscoveredDevice> scanned = runTask(collectAll(scanner.scan()));
        ASSERT_EQ(scanned.size(), 1);
        EXPECT_EQ(scanned.first(), expected);
    }
    EXPECT_FALSE(run("ip", {"link", "show", ownEnd}).ok) << "the link is removed";
    EXPECT_LT(clock.elapsed(), 20000);
}

}  // namespace
