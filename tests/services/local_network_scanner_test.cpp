/*
 * Tests the search for players on the local network in two halves. The scanner's sweep runs
 * against a made-up list of interfaces and a fake probe that logs every call, which shows which
 * addresses are tried, in what batches, in what order results come out and how cancelling ends it.
 * The real HTTP probe then runs against a player on loopback, to show which answers count as a
 * player and which limit ends a slow or oversized one. Scans are streams, so a helper gathers them
 * into a list while the event loop runs.
 */
#include "services/local_network_scanner.h"

#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "support/full_backlog_listener.h"

#include <QMap>
#include <QTcpServer>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

using namespace std::chrono_literals;

// GoogleTest finds this by argument-dependent lookup, so it must sit in the namespace of
// DiscoveredDevice, outside the unnamed one below; otherwise failures would print raw bytes.
void PrintTo(const DiscoveredDevice& d, std::ostream* os)
{
    *os << d.key().toStdString() << " name=" << d.name.toStdString() << " " << d.width << "x" << d.height
        << " faces=" << d.faceCount << " type=" << (d.screenType ? d.screenType->toStdString() : "none");
}

namespace {

// Every address gets a 24-bit prefix and every interface is up, so in these tests the name and the
// address alone decide whether a network is swept.
NetworkInterfaceInfo iface(const QString& name, const QStringList& ips)
{
    NetworkInterfaceInfo info;
    info.name = info.humanReadableName = name;
    for (const QString& ip : ips)
        info.ipv4 << NetworkAddress{ip, 24};
    info.isUp = info.isRunning = info.canMulticast = true;
    // Only the exact name "lo" sets the loopback flag.
    info.isLoopback = name == "lo";
    return info;
}

DiscoveredDevice player(const QString& host, const QString& id)
{
    DiscoveredDevice device;
    device.id = id;
    device.name = id;
    device.host = host;
    device.port = 8090;
    return device;
}

// Stands in for the HTTP probes: records every probe, how many ran at once,
// and answers from a table after a delay per address.
struct ProbeLog {
    QStringList started;
    QList<int> ports;
    // Filled before the new probe is counted, so the first probe of a batch records 0.
    QList<int> runningAtStart;  // probes already running when each one started
    int running = 0;
    int mostRunning = 0;
    int cancelled = 0;
    QMap<QString, DiscoveredDevice> players;
    QMap<QString, int> delays;  // ms; 20 otherwise
    QString throwsFor;
};

// The parameters are taken by value because the coroutine goes on after the call returns;
// references to the caller's arguments could dangle by then.
QCoro::Task<std::optional<DiscoveredDevice>> fakeProbe(std::shared_ptr<ProbeLog> log, QString host, int port,
                                                       CancelToken cancel)
{
    log->started << host;
    log->ports << port;
    log->runningAtStart << log->running;
    // Counts this probe as running after runningAtStart was noted and before the first wait, so
    // probes started together see each other.
    log->mostRunning = std::max(log->mostRunning, ++log->running);
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(log->delays.value(host, 20));
    // Cancelling restarts the timer at zero, so the probe wakes on the next turn of the event loop
    // and not inside the call to cancel. The callback refers to a local timer, hence its removal
    // right after the wait.
    const int hook = cancel.addCallback([&timer] { timer.start(0); });
    co_await timer;
    cancel.removeCallback(hook);
    // Comes before every way out, including the throw, so the count stays right for the next
    // batch.
    --log->running;
    if (cancel.isCancelled()) {
        ++log->cancelled;
        co_return std::nullopt;
    }
    // Checked before the table of players, so a host listed in both throws and its player is never
    // returned.
    if (host == log->throwsFor)
        throw std::runtime_error("probe failed");
    if (log->players.contains(host))
        co_return log->players.value(host);
    co_return std::nullopt;
}

// A device is added before keepGoing is asked, so the one that stops the collection is part of the
// result. Without a keepGoing the stream is read to its end.
QCoro::Task<QList<DiscoveredDevice>> collectAll(QCoro::AsyncGenerator<DiscoveredDevice> stream,
                                                std::function<bool(const DiscoveredDevice&)> keepGoing = {})
{
    QList<DiscoveredDevice> found;
    QCORO_FOREACH(const DiscoveredDevice& device, stream) {
        found << device;
        if (keepGoing && !keepGoing(device))
            break;
    }
    co_return found;
}

// The usable hosts of a 24-bit network: .0 and .255 are left out as network and broadcast address.
// The second argument lists last numbers to skip, such as the machine's own.
QStringList sweep(const QString& prefix, const QStringList& without = {})
{
    QStringList hosts;
    for (int n = 1; n <= 254; ++n)
        if (!without.contains(QString::number(n)))
            hosts << prefix + "." + QString::number(n);
    return hosts;
}

class LocalNetworkScannerTest : public ::testing::Test {
protected:
    // The interfaces are read through the fixture when a scan asks for them, but the log is
    // captured as a shared pointer. Probes still under way therefore keep their own log when a
    // test puts a new one in its place.
    LocalNetworkScanner scanner()
    {
        return LocalNetworkScanner([this]() -> QList<NetworkInterfaceInfo> {
            if (interfacesFail)
                throw NetworkInterfaceError();
            return interfaces;
        },
                                   [log = log](QString host, int port, CancelToken cancel) {
                                       return fakeProbe(log, std::move(host), port, std::move(cancel));
                                   });
    }
    // The temporary scanner lives until the end of the full expression, which includes runTask, so
    // it outlasts the scan.
    QList<DiscoveredDevice> scan() { return runTask(collectAll(scanner().scan())); }

    QList<NetworkInterfaceInfo> interfaces;
    bool interfacesFail = false;
    std::shared_ptr<ProbeLog> log = std::make_shared<ProbeLog>();
};

TEST_F(LocalNetworkScannerTest, SweepsTheNetworkAroundItsOwnAddressInBatchesOf64)
{
    interfaces = {iface("lo", {"127.0.0.1"}), iface("en0", {"10.1.2.3"})};
    // Later addresses of the first batch answer first; results still come in address order.
    for (int n = 1; n <= 64; ++n)
        log->delays[QStringLiteral("10.1.2.%1").arg(n)] = 80 - n;
    // Of the first batch, .40 answers after 40 ms and .9 after 71 ms, yet "a" at .9 must be
    // reported before "b". The player at .254 is in the last batch.
    log->players["10.1.2.40"] = player("10.1.2.40", "b");
    log->players["10.1.2.9"] = player("10.1.2.9", "a");
    log->players["10.1.2.254"] = player("10.1.2.254", "c");

    const QList<DiscoveredDevice> found = scan();

    EXPECT_EQ(log->started, sweep("10.1.2", {"3"}));
    EXPECT_TRUE(std::all_of(log->ports.begin(), log->ports.end(), [](int port) { return port == 8090; }));
    EXPECT_EQ(log->mostRunning, 64);
    // Each batch starts all its probes at once, once the previous one has ended: 64, 64, 64, 61.
    ASSERT_EQ(log->runningAtStart.size(), 253);
    // A full stop between batches is what makes probe 64 see 0 running. If a new probe started
    // whenever one ended, it would see 63.
    for (int i = 0; i < 253; ++i)
        ASSERT_EQ(log->runningAtStart[i], i % 64) << i;
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0].id, "a");
    EXPECT_EQ(found[1].id, "b");
    EXPECT_EQ(found[2].id, "c");
}

TEST_F(LocalNetworkScannerTest, LeavesOutVirtualInterfacesAndPublicAddresses)
{
    // The first three are ruled out by name, with DOCKER0 showing that case does not matter, and
    // wlan0 by its addresses, which are not private. That leaves en0 as the one network to sweep.
    interfaces = {iface("VirtualBox Host-Only Network", {"192.168.56.1"}), iface("my-vpn", {"10.8.0.2"}),
                  iface("DOCKER0", {"172.17.0.1"}),   iface("wlan0", {"100.64.0.1", "192.169.0.1"}),
                  iface("en0", {"192.168.56.7"}),     iface("lo", {"127.0.0.1"})};
    EXPECT_TRUE(scan().isEmpty());
    // The virtual interface's address is not one of the machine's own: it is probed.
    EXPECT_EQ(log->started, sweep("192.168.56", {"7"}));

    for (const char* name : {"VirtualBox", "VMware Network Adapter", "Hyper-V", "vEthernet (WSL)", "docker0", "Loopback",
                             "TAP-Windows", "tailscale0", "ZeroTier One", "wsl", "OpenVPN", "Radmin VPN", "Virtual Ethernet"})
        EXPECT_TRUE(LocalNetworkScanner::looksVirtual(name)) << name;
    // "Ethernet" must pass although "vEthernet (WSL)" and "Virtual Ethernet" do not, so the bare
    // word cannot be what marks an interface as virtual.
    for (const char* name : {"en0", "eth0", "wlp2s0", "Wi-Fi", "Ethernet"})
        EXPECT_FALSE(LocalNetworkScanner::looksVirtual(name)) << name;
}

TEST(LocalNetworkScanner, PrivateAddresses)
{
    // Takes both ends of the middle range, 172.16 to 172.31; the next list has its neighbours
    // 172.15 and 172.32, then texts that do not have exactly four numeric parts.
    for (const char* address : {"10.0.0.1", "10.255.255.254", "172.16.0.1", "172.31.255.1", "192.168.0.1", "192.168.300.1"})
        EXPECT_TRUE(LocalNetworkScanner::isPrivateIPv4(address)) << address;
    for (const char* address : {"172.15.0.1", "172.32.0.1", "192.169.0.1", "100.64.0.1", "11.0.0.1", "10.0.0", "10.0.0.1.5",
                                "10.a.0.1", "", "::1"})
        EXPECT_FALSE(LocalNetworkScanner::isPrivateIPv4(address)) << address;
}

TEST(LocalNetworkScanner, SweepsOnlyTheFirstFourNetworksMet)
{
    const QStringList hosts = LocalNetworkScanner::hostsToProbe(
        {iface("en0", {"10.0.1.5", "10.0.2.5"}), iface("en1", {"10.0.3.5", "10.0.1.9", "10.0.4.5", "10.0.5.5"})});
    const QStringList expected =
        sweep("10.0.1", {"5", "9"}) + sweep("10.0.2", {"5"}) + sweep("10.0.3", {"5"}) + sweep("10.0.4", {"5"});
    EXPECT_EQ(hosts, expected);
    // Four networks of 254 hosts make 1016, less the five own addresses inside them: 1011.
    EXPECT_EQ(hosts.size(), 4 * 254 - 5);
}

TEST_F(LocalNetworkScannerTest, EndsEmptyWithoutInterfacesOrWhenProbesFail)
{
    // A failure to list the interfaces ends the stream empty; the exception does not reach the
    // reader.
    interfacesFail = true;
    EXPECT_TRUE(scan().isEmpty());
    interfacesFail = false;
    interfaces = {iface("lo", {"127.0.0.1"}), iface("en0", {"169.254.1.1"})};
    EXPECT_TRUE(scan().isEmpty());
    EXPECT_TRUE(log->started.isEmpty());

    interfaces = {iface("en0", {"192.168.1.10"})};
    log->players["192.168.1.20"] = player("192.168.1.20", "x");
    // A probe that throws costs its own device and no more: .30, in the same batch, is still
    // found.
    log->throwsFor = "192.168.1.20";
    log->players["192.168.1.30"] = player("192.168.1.30", "y");
    const QList<DiscoveredDevice> found = scan();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().id, "y");
}

TEST_F(LocalNetworkScannerTest, CancellingAbortsTheProbesInFlightAndStartsNoOtherBatch)
{
    interfaces = {iface("en0", {"192.168.1.10"})};
    log->players["192.168.1.20"] = player("192.168.1.20", "x");
    // Probes that would take ten minutes: only their abort ends the scan
    // within the task's limit.
    for (const QString& host : sweep("192.168.1"))
        log->delays[host] = 600000;
    CancelToken cancel;
    QObject context;
    // The timer fires while runTask is turning the event loop, when the first batch is waiting.
    // Tying it to a local object drops the timer if the test leaves early.
    QTimer::singleShot(50, &context, [&] { cancel.cancel(); });
    EXPECT_TRUE(runTask(collectAll(scanner().scan(cancel))).isEmpty());
    EXPECT_EQ(log->started.size(), 64);
    // Every probe of the batch saw the cancellation, and the player at .20 is not reported because
    // its probe was cut short.
    EXPECT_EQ(log->cancelled, 64);

    // Leaving the stream after a player: the next batch never starts.
    log = std::make_shared<ProbeLog>();
    log->players["192.168.1.20"] = player("192.168.1.20", "x");
    const QList<DiscoveredDevice> found =
        runTask(collectAll(scanner().scan(), [](const DiscoveredDevice&) { return false; }));
    EXPECT_EQ(found.size(), 1);
    // Gives a second batch time to show itself: with probes of 20 ms, 100 ms is ample for one to
    // start.
    processEventsFor(100ms);
    EXPECT_EQ(log->started.size(), 64);

    // Cancelled before it starts: no probe at all.
    log = std::make_shared<ProbeLog>();
    // The token is the one cancelled above and stays cancelled, so this scan is called off from
    // the outset.
    EXPECT_TRUE(runTask(collectAll(scanner().scan(cancel))).isEmpty());
    EXPECT_TRUE(log->started.isEmpty());
}

// ---- the HTTP probe, against a player on loopback ---------------------------------

class PlayerProbeTest : public ::testing::Test {
protected:
    // The three limits are the time for one step, the time for the whole probe and the size of the
    // body in bytes. The defaults are short, so a reply that runs into them costs little test
    // time.
    std::optional<DiscoveredDevice> probe(PlayerProbeLimits limits = {200ms, 600ms, 64 * 1024})
    {
        return runTask(LocalNetworkScanner::probe(FakePlayer::address(), fakePlayer.playerPort(), limits));
    }
    void answer(const FakeHttpServer::Reply& reply) { fakePlayer.setReply("GET", "/info", reply); }

    FakePlayer fakePlayer;
};

TEST_F(PlayerProbeTest, ReadsThePlayersInfo)
{
    const std::optional<DiscoveredDevice> found = probe();
    ASSERT_TRUE(found);
    DiscoveredDevice expected;
    expected.id = "fake-player";
    expected.name = QString::fromUtf8("Écran de test");
    expected.host = "127.0.0.1";
    expected.port = fakePlayer.playerPort();
    expected.width = 1920;
    expected.height = 1080;
    expected.faceCount = 1;
    expected.screenType = "landscape";
    EXPECT_EQ(*found, expected);

    // One probe is one request. Being an ASSERT, it also keeps front() from being called on an
    // empty list.
    ASSERT_EQ(fakePlayer.requestCount(), 1);
    const FakeHttpServer::Request request = fakePlayer.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/info");
    EXPECT_EQ(request.header("accept"), "application/json");
}

TEST_F(PlayerProbeTest, TakesOnlyObjectsWithATextId)
{
    using Json = nlohmann::ordered_json;
    struct Case {
        const char* what;
        FakeHttpServer::Reply reply;
        std::optional<DiscoveredDevice> expected;
    };
    // The least a player can be: an id alone. A missing or empty name falls back to the address.
    DiscoveredDevice bare = player("127.0.0.1", "x");
    bare.name = "127.0.0.1";
    bare.port = fakePlayer.playerPort();
    // Fractions are cut towards zero, 1920.7 to 1920 and -3.9 to -3. A face count or screen type
    // of the wrong kind is ignored, leaving the default.
    DiscoveredDevice numbers = bare;
    numbers.width = 1920;
    numbers.height = -3;
    // Converting a double outside the range of int is undefined in C++, so 1e300 and -1e300 have
    // to be clamped to the limits first.
    DiscoveredDevice huge = bare;
    huge.width = std::numeric_limits<int>::max();
    huge.height = std::numeric_limits<int>::min();
    // The id and the name are strict, and a wrong kind there refuses the whole answer, unlike the
    // size fields. Status 204 is refused too, although it is a success code.
    const Case cases[] = {
        {"only an id", FakeHttpServer::Reply::json({{"id", "x"}}), bare},
        {"empty name", FakeHttpServer::Reply::json({{"id", "x"}, {"name", ""}}), bare},
        {"fractions and wrong kinds",
         FakeHttpServer::Reply::json(
             {{"id", "x"}, {"width", 1920.7}, {"height", -3.9}, {"faceCount", "2"}, {"screenType", 5}}),
         numbers},
        {"numbers beyond int", FakeHttpServer::Reply::json({{"id", "x"}, {"width", 1e300}, {"height", -1e300}}), huge},
        {"empty id", FakeHttpServer::Reply::json({{"id", ""}, {"name", "A"}}), std::nullopt},
        {"id a number", FakeHttpServer::Reply::json({{"id", 5}}), std::nullopt},
        {"no id", FakeHttpServer::Reply::json({{"name", "A"}}), std::nullopt},
        {"name a number", FakeHttpServer::Reply::json({{"id", "x"}, {"name", 7}}), std::nullopt},
        {"a list", FakeHttpServer::Reply::json(Json::array({Json{{"id", "x"}}})), std::nullopt},
        {"not JSON", FakeHttpServer::Reply::text("id=x"), std::nullopt},
        {"malformed UTF-8", FakeHttpServer::Reply::text("{\"id\":\"x\",\"name\":\"\xff\"}", 200, "application/json"),
         std::nullopt},
        {"status 404", FakeHttpServer::Reply::json({{"id", "x"}}, 404), std::nullopt},
        {"status 204", FakeHttpServer::Reply::json({{"id", "x"}}, 204), std::nullopt},
        {"nested too deep",
         FakeHttpServer::Reply::text("{\"id\":\"x\",\"d\":" + QByteArray(20000, '[') + QByteArray(20000, ']') + "}",
                                     200, "application/json"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        answer(c.reply);
        EXPECT_EQ(probe(), c.expected) << c.what;
    }
}

TEST_F(PlayerProbeTest, NoHostHoldsAProbeLongerThanItsLimits)
{
    // Each reply below would be taken if its limit did not end the probe
    // first; the probe that only a limit ends is given far more room than its
    // limit, so that the test's own time limit tells a limit that did not
    // apply, however loaded the machine.
    FakeHttpServer::Reply late = FakeHttpServer::Reply::json({{"id", "x"}});
    late.delay = 1500ms;  // the head comes long after the step limit
    answer(late);
    EXPECT_FALSE(probe());

    // Every piece of the body comes within the step limit, but the whole
    // reply would take three seconds.
    FakeHttpServer::Reply dripping = FakeHttpServer::Reply::json({{"id", "x"}, {"name", std::string(280, 'n')}});
    // The body is about 300 bytes, so 30 pieces of 10 bytes at 100 ms apart make the three
    // seconds.
    dripping.chunkSize = 10;
    dripping.chunkInterval = 100ms;
    answer(dripping);
    EXPECT_FALSE(probe());

    // The body as a whole has one step, even when the whole probe has room.
    answer(dripping);
    EXPECT_FALSE(probe({400ms, 10000ms, 64 * 1024})) << "a body that trickles in for three seconds";

    // One reply under two limits: refused at 1000 bytes and accepted at 10000, so its size is what
    // decides.
    answer(FakeHttpServer::Reply::json({{"id", "x"}, {"padding", std::string(5000, 'p')}}));
    EXPECT_FALSE(probe({200ms, 600ms, 1000})) << "a body over the size limit";
    EXPECT_TRUE(probe({200ms, 600ms, 10000}));

    // Here the task itself gets 60 seconds, between the 200 ms step and the 300 s whole limit. A
    // step limit that did not cover connecting would show as a task that runs out of time.
    FullBacklogListener hanging;
    ASSERT_TRUE(hanging.isReady());
    // The connection is given up after the step limit, long before the
    // whole limit.
    EXPECT_FALSE(runTask(LocalNetworkScanner::probe("127.0.0.1", hanging.port(), {200ms, 300s, 1000}), 60s));

    // Port 0 lets the system pick a free port. Closing the server leaves a port where nothing
    // listens, and its number must be read before that, as a closed server reports 0.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    EXPECT_FALSE(runTask(LocalNetworkScanner::probe("127.0.0.1", closedPort)));

    // The player is running and many resolvers would turn both names into its address, so the
    // refusal comes from the form: the probe wants a complete numeric address.
    EXPECT_FALSE(runTask(LocalNetworkScanner::probe("127.1", fakePlayer.playerPort())));
    EXPECT_FALSE(runTask(LocalNetworkScanner::probe("localhost", fakePlayer.playerPort())));
}

}  // namespace
