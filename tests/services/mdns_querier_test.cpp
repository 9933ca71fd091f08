#include "services/multicast_dns_querier.h"

#include "support/coro_test_helpers.h"
#include "support/fake_mdns_network.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString serviceName = QStringLiteral("_vorlanetamb._tcp.local");

NetworkInterfaceInfo iface(const QString& name, const QString& ip, bool up = true, bool multicast = true)
{
    NetworkInterfaceInfo info;
    info.name = info.humanReadableName = name;
    info.ipv4 << NetworkAddress{ip, 24};
    info.isUp = info.isRunning = up;
    info.canMulticast = multicast;
    info.isLoopback = ip.startsWith(QStringLiteral("127."));
    return info;
}

DnsResourceRecord rr(const QString& owner, quint16 type, bool unique = false, quint32 ttl = 120)
{
    DnsResourceRecord r;
    r.name = DnsMessage::nameFromText(owner);
    r.type = type;
    r.cacheFlush = unique;
    r.ttl = ttl;
    return r;
}

DnsResourceRecord ptr(const QString& instance, const QString& owner = serviceName, quint32 ttl = 4500)
{
    DnsResourceRecord r = rr(owner, DnsMessage::typePtr, false, ttl);
    r.target = DnsMessage::nameFromText(instance);
    return r;
}

DnsResourceRecord srv(const QString& instance, const QString& host, quint16 port, bool unique = true)
{
    DnsResourceRecord r = rr(instance, DnsMessage::typeSrv, unique);
    r.target = DnsMessage::nameFromText(host);
    r.port = port;
    return r;
}

DnsResourceRecord txt(const QString& instance, const QList<QByteArray>& strings)
{
    DnsResourceRecord r = rr(instance, DnsMessage::typeTxt, true);
    r.strings = strings;
    return r;
}

DnsResourceRecord a(const QString& host, quint32 ip, bool unique = true)
{
    DnsResourceRecord r = rr(host, DnsMessage::typeA, unique);
    r.ipv4 = ip;
    return r;
}

QByteArray response(const QList<DnsResourceRecord>& answers, const QList<DnsResourceRecord>& additionals = {},
                    quint16 flags = DnsMessage::flagResponse | DnsMessage::flagAuthoritative)
{
    DnsMessage message;
    message.flags = flags;
    message.answers = answers;
    message.additionals = additionals;
    return message.encode();
}

QCoro::Task<QList<MdnsAnswer>> collect(std::shared_ptr<MdnsLookup> lookup, std::chrono::milliseconds idle = 0ms)
{
    QList<MdnsAnswer> answers;
    while (std::optional<MdnsAnswer> answer = co_await lookup->next(idle))
        answers << *answer;
    co_return answers;
}

// One answer of a lookup, as a task the test can run.
QCoro::Task<std::optional<MdnsAnswer>> nextOf(MdnsLookup& lookup, std::chrono::milliseconds idle)
{
    co_return co_await lookup.next(idle);
}

QStringList pointed(const QList<MdnsAnswer>& answers)
{
    QStringList out;
    for (const MdnsAnswer& answer : answers)
        out << answer.domainName;
    return out;
}

class MdnsQuerierTest : public ::testing::Test {
protected:
    std::unique_ptr<MulticastDnsQuerier> makeQuerier(MdnsQuerierSettings settings = {300ms, 10s})
    {
        return std::make_unique<MulticastDnsQuerier>(network.factory(), [this] { return interfaces; }, settings);
    }
    // The questions sent so far, decoded.
    QList<DnsQuestion> questions() const
    {
        QList<DnsQuestion> out;
        for (const QByteArray& datagram : network.sent()) {
            const std::optional<DnsMessage> message = DnsMessage::decode(datagram);
            EXPECT_TRUE(message && !message->isResponse() && message->questions.size() == 1);
            if (message && !message->questions.isEmpty())
                out << message->questions.first();
        }
        return out;
    }

    FakeMdnsNetwork network;
    QList<NetworkInterfaceInfo> interfaces{iface(QStringLiteral("en0"), QStringLiteral("192.168.1.10"))};
};

TEST_F(MdnsQuerierTest, StartsOnlyOnAnInterfaceThatCanReachTheGroup)
{
    interfaces = {iface("lo", "127.0.0.1"), iface("en1", "192.168.2.10", false), iface("en2", "192.168.3.10", true, false),
                  iface("en3", "169.254.3.3"), iface("en0", "192.168.1.10")};
    auto querier = makeQuerier();
    ASSERT_TRUE(querier->start());
    ASSERT_EQ(network.lastTransport()->joinedInterfaces().size(), 1);
    EXPECT_EQ(network.lastTransport()->joinedInterfaces().first().name, "en0");
    querier->stop();
    EXPECT_TRUE(network.lastTransport()->wasStopped());
    EXPECT_FALSE(querier->start()) << "a stopped client does not start again";
    const auto late = querier->lookup(MdnsRecordType::Ptr, serviceName);
    EXPECT_TRUE(late->isFinished());

    interfaces = {iface("lo", "127.0.0.1"), iface("en3", "169.254.3.3")};
    EXPECT_FALSE(makeQuerier()->start());

    interfaces = {iface("en0", "192.168.1.10")};
    network.setFailStart(true);
    EXPECT_FALSE(makeQuerier()->start());

    MulticastDnsQuerier failingList(network.factory(), []() -> QList<NetworkInterfaceInfo> { throw NetworkInterfaceError(); });
    EXPECT_FALSE(failingList.start());
    EXPECT_EQ(network.sent().size(), 0);
}

TEST_F(MdnsQuerierTest, AsksTheGroupAndHandsOverEachMatchingAnswerOnce)
{
    network.setResponder([](const QByteArray&) {
        return QList<QByteArray>{
            response({ptr("A._vorlanetamb._tcp.local"), ptr("B._vorlanetamb._tcp.local"),
                      ptr("X._other._tcp.local", "_other._tcp.local"),
                      srv("A._vorlanetamb._tcp.local", "a.local", 8090)}),
            response({ptr("A._vorlanetamb._tcp.local")}),                               // again: dropped
            response({ptr("Q._vorlanetamb._tcp.local")}, {}, 0),                         // a question, not an answer
            response({ptr("R._vorlanetamb._tcp.local")}, {}, DnsMessage::flagResponse | 3), // an error code
            response({ptr("Gone._vorlanetamb._tcp.local", serviceName, 0)}),             // a goodbye
            QByteArray("\x00\x00\x84\x00\x00\x00\x00\x05garbage", 15),
            response({ptr("C._vorlanetamb._tcp.local", "_VORLANETAMB._TCP.LOCAL")}),
        };
    });
    auto querier = makeQuerier();
    ASSERT_TRUE(querier->start());
    QElapsedTimer clock;
    clock.start();
    const auto lookup = querier->lookup(MdnsRecordType::Ptr, serviceName);
    network.lastTransport()->deliver(response({ptr("Elsewhere._vorlanetamb._tcp.local")}),
                                     QHostAddress("192.168.1.50"), 5354);  // not from the mDNS port
    const QList<MdnsAnswer> answers = runTask(collect(lookup));

    EXPECT_EQ(pointed(answers), (QStringList{"A._vorlanetamb._tcp.local", "B._vorlanetamb._tcp.local",
                                             "C._vorlanetamb._tcp.local"}));
    EXPECT_EQ(answers.first().name, serviceName);
    EXPECT_GE(clock.elapsed(), 280) << "a PTR lookup lasts its whole window";

    const QList<DnsQuestion> asked = questions();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().name, (DnsName{"_vorlanetamb", "_tcp", "local"}));
    EXPECT_EQ(asked.first().type, DnsMessage::typePtr);
    EXPECT_EQ(asked.first().klass, DnsMessage::classIn);
    EXPECT_FALSE(asked.first().unicastResponse);
}

TEST_F(MdnsQuerierTest, KnownRecordSetsAnswerLaterLookupsAtOnce)
{
    const QString instance = QStringLiteral("Accueil._vorlanetamb._tcp.local");
    network.setResponder([&](const QByteArray& query) {
        const DnsQuestion question = DnsMessage::decode(query)->questions.first();
        if (question.type == DnsMessage::typePtr)
            return QList<QByteArray>{response({ptr(instance)},
                                              {srv(instance, "borne.local", 8090),
                                               txt(instance, {"id=ab12", "w=1920"}),
                                               a("borne.local", 0xC0A8012A), a("borne.local", 0x0A000005)})};
        if (question.type == DnsMessage::typeSrv)  // another player, asked by name
            return QList<QByteArray>{response({srv("Autre._vorlanetamb._tcp.local", "autre.local", 9000)})};
        return QList<QByteArray>{};
    });
    // A window and resends far beyond the tasks' own limits: a lookup that
    // waited for its window would outlive its task's limit.
    auto querier = makeQuerier({120s, 60s});
    ASSERT_TRUE(querier->start());
    const auto browse = querier->lookup(MdnsRecordType::Ptr, serviceName);
    ASSERT_TRUE(runTask(nextOf(*browse, 0ms)));

    const QList<MdnsAnswer> services = runTask(collect(querier->lookup(MdnsRecordType::Srv, instance)));
    ASSERT_EQ(services.size(), 1);
    EXPECT_EQ(services.first().target, "borne.local");
    EXPECT_EQ(services.first().port, 8090);
    const QList<MdnsAnswer> texts = runTask(collect(querier->lookup(MdnsRecordType::Txt, instance.toUpper())));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts.first().text, "id=ab12\nw=1920\n");
    const QList<MdnsAnswer> addresses = runTask(collect(querier->lookup(MdnsRecordType::A, "borne.local")));
    ASSERT_EQ(addresses.size(), 2);
    EXPECT_EQ(addresses[0].address, "192.168.1.42");
    EXPECT_EQ(addresses[1].address, "10.0.0.5");
    EXPECT_EQ(questions().size(), 1) << "answered from what the PTR response carried";

    // A set not known yet is asked for; its unique answer ends the lookup.
    const QList<MdnsAnswer> other = runTask(collect(querier->lookup(MdnsRecordType::Srv, "Autre._vorlanetamb._tcp.local")));
    ASSERT_EQ(other.size(), 1);
    EXPECT_EQ(other.first().port, 9000);
    EXPECT_EQ(questions().size(), 2);
    EXPECT_FALSE(browse->isFinished()) << "the PTR lookup still runs";
}

TEST_F(MdnsQuerierTest, AsksAgainAtDoublingIntervalsUntilTheWindowEnds)
{
    auto querier = makeQuerier({1000ms, 100ms});
    ASSERT_TRUE(querier->start());
    EXPECT_TRUE(runTask(collect(querier->lookup(MdnsRecordType::Ptr, serviceName))).isEmpty());
    EXPECT_EQ(questions().size(), 4);  // at 0, 100, 300 and 700 ms
}

TEST_F(MdnsQuerierTest, InstanceLabelsHoldingDotsAreAskedForAsReceived)
{
    const DnsName instance{"Salle 1.2", "_vorlanetamb", "_tcp", "local"};
    network.setResponder([&](const QByteArray& query) {
        if (DnsMessage::decode(query)->questions.first().type != DnsMessage::typePtr)
            return QList<QByteArray>{};
        DnsResourceRecord pointer = ptr("x");
        pointer.target = instance;
        return QList<QByteArray>{response({pointer})};
    });
    auto querier = makeQuerier();
    ASSERT_TRUE(querier->start());
    const std::optional<MdnsAnswer> found = runTask(nextOf(*querier->lookup(MdnsRecordType::Ptr, serviceName), 0ms));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->domainName, "Salle 1.2._vorlanetamb._tcp.local");
    const auto service = querier->lookup(MdnsRecordType::Srv, found->domainName);
    ASSERT_EQ(questions().size(), 2);
    EXPECT_EQ(questions().last().name, instance);
    EXPECT_EQ(questions().last().type, DnsMessage::typeSrv);
}

TEST_F(MdnsQuerierTest, StopEndsTheLookupsThatRun)
{
    // Only the stop can end the lookup within the task's limit.
    auto querier = makeQuerier({120s, 60s});
    ASSERT_TRUE(querier->start());
    const auto lookup = querier->lookup(MdnsRecordType::Ptr, serviceName);
    QTimer::singleShot(50, [&] { querier->stop(); });
    EXPECT_FALSE(runTask(nextOf(*lookup, 0ms)));
    EXPECT_TRUE(network.lastTransport()->wasStopped());
}

TEST(MdnsLookup, IdleTimeOutCountsOnlyWhileTheConsumerWaits)
{
    MdnsLookup lookup(MdnsRecordType::A, QStringLiteral("borne.local"));
    MdnsAnswer first;
    first.address = QStringLiteral("10.0.0.1");
    lookup.add(first);
    processEventsFor(150ms);  // longer than the time-out, but nobody waited
    EXPECT_EQ(runTask(nextOf(lookup, 50ms)), first);

    MdnsAnswer second;
    second.address = QStringLiteral("10.0.0.2");
    QTimer::singleShot(25, [&] { lookup.add(second); });
    EXPECT_EQ(runTask(nextOf(lookup, 100ms)), second);

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(runTask(nextOf(lookup, 50ms)));
    EXPECT_GE(clock.elapsed(), 45);
    EXPECT_TRUE(lookup.isFinished()) << "a time-out ends the lookup";
    lookup.add(first);
    EXPECT_FALSE(runTask(nextOf(lookup, 50ms)));
}

TEST(MdnsLookup, HandsOverWhatWasQueuedBeforeItFinished)
{
    MdnsLookup lookup(MdnsRecordType::Txt, QStringLiteral("x.local"));
    MdnsAnswer answer;
    answer.text = QStringLiteral("id=1\n");
    lookup.add(answer);
    lookup.finish();
    EXPECT_EQ(runTask(nextOf(lookup, 0ms)), answer);
    EXPECT_FALSE(runTask(nextOf(lookup, 0ms)));
}

}  // namespace
