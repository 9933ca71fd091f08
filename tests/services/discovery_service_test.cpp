#include "services/discovery_service.h"

#include "services/multicast_dns_querier.h"
#include "support/coro_test_helpers.h"
#include "support/fake_mdns_network.h"

#include <QElapsedTimer>
#include <QMap>

#include <gtest/gtest.h>

#include <ostream>

using namespace std::chrono_literals;

void PrintTo(const DiscoveredDevice& d, std::ostream* os)
{
    *os << d.key().toStdString() << " name=" << d.name.toStdString() << " " << d.width << "x" << d.height
        << " faces=" << d.faceCount << " type=" << (d.screenType ? d.screenType->toStdString() : "none");
}

namespace {

const QString instanceA = QStringLiteral("Accueil._vorlanetamb._tcp.local");
const QString instanceB = QStringLiteral("Salle B._vorlanetamb._tcp.local");
const QString browseName = QStringLiteral("_vorlanetamb._tcp.local");

MdnsAnswer pointerTo(const QString& instance)
{
    MdnsAnswer answer;
    answer.type = MdnsRecordType::Ptr;
    answer.name = browseName;
    answer.domainName = instance;
    return answer;
}

MdnsAnswer srvAnswer(const QString& instance, const QString& host, quint16 port = 8090)
{
    MdnsAnswer answer;
    answer.type = MdnsRecordType::Srv;
    answer.name = instance;
    answer.target = host;
    answer.port = port;
    return answer;
}

MdnsAnswer text(const QString& instance, const QString& content)
{
    MdnsAnswer answer;
    answer.type = MdnsRecordType::Txt;
    answer.name = instance;
    answer.text = content;
    return answer;
}

MdnsAnswer address(const QString& host, const QString& ip)
{
    MdnsAnswer answer;
    answer.type = MdnsRecordType::A;
    answer.name = host;
    answer.address = ip;
    return answer;
}

QString keyOf(MdnsRecordType type, const QString& name)
{
    static const QMap<MdnsRecordType, QString> names{
        {MdnsRecordType::Ptr, "PTR"}, {MdnsRecordType::Srv, "SRV"}, {MdnsRecordType::Txt, "TXT"}, {MdnsRecordType::A, "A"}};
    return names.value(type) + QLatin1Char(' ') + name;
}

// What a scripted lookup answers: each answer after its delay (from the
// lookup's start), then the end, unless it never ends by itself.
struct Script {
    QList<QPair<int, MdnsAnswer>> answers;
    bool ends = true;
};

Script answers(const QList<MdnsAnswer>& list, bool ends = true)
{
    Script script;
    for (const MdnsAnswer& answer : list)
        script.answers << qMakePair(0, answer);
    script.ends = ends;
    return script;
}

struct QuerierLog {
    QMap<QString, Script> scripts;
    QStringList asked;
    QString failOn;  // a lookup that throws
    bool startFails = false;
    int made = 0;
    int started = 0;
    int stopped = 0;
};

class ScriptedQuerier : public MdnsQuerier {
public:
    explicit ScriptedQuerier(std::shared_ptr<QuerierLog> log) : log_(std::move(log)) { ++log_->made; }

    bool start() override
    {
        ++log_->started;
        return !log_->startFails;
    }

    std::shared_ptr<MdnsLookup> lookup(MdnsRecordType type, const QString& name) override
    {
        const QString key = keyOf(type, name);
        log_->asked << key;
        if (key == log_->failOn)
            throw std::runtime_error("lookup failed");
        auto lookup = std::make_shared<MdnsLookup>(type, name);
        lookups_.push_back(lookup);
        if (stopped_) {
            lookup->finish();
            return lookup;
        }
        const Script script = log_->scripts.value(key);
        int last = 0;
        for (const auto& [delay, answer] : script.answers) {
            last = std::max(last, delay);
            if (delay == 0) {
                lookup->add(answer);
                continue;
            }
            QTimer::singleShot(delay, &context_, [weak = std::weak_ptr(lookup), answer = answer] {
                if (const auto l = weak.lock())
                    l->add(answer);
            });
        }
        if (script.ends)
            QTimer::singleShot(last + 1, &context_, [weak = std::weak_ptr(lookup)] {
                if (const auto l = weak.lock())
                    l->finish();
            });
        return lookup;
    }

    void stop() override
    {
        if (!stopped_)
            ++log_->stopped;
        stopped_ = true;
        for (const auto& weak : lookups_)
            if (const auto l = weak.lock())
                l->finish();
    }

private:
    std::shared_ptr<QuerierLog> log_;
    std::vector<std::weak_ptr<MdnsLookup>> lookups_;
    QObject context_;
    bool stopped_ = false;
};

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

class DiscoveryServiceTest : public ::testing::Test {
protected:
    DiscoveryService service(DiscoveryTimeouts timeouts = {500ms, 300ms})
    {
        return DiscoveryService([log = log] { return std::make_unique<ScriptedQuerier>(log); }, timeouts);
    }
    // One player: instance A on borne.local at 192.168.1.42, with a TXT text.
    void announce(const QString& txt)
    {
        log->scripts[keyOf(MdnsRecordType::Ptr, browseName)] = answers({pointerTo(instanceA)});
        log->scripts[keyOf(MdnsRecordType::Srv, instanceA)] = answers({srvAnswer(instanceA, "borne.local")});
        log->scripts[keyOf(MdnsRecordType::Txt, instanceA)] = answers({text(instanceA, txt)});
        log->scripts[keyOf(MdnsRecordType::A, "borne.local")] = answers({address("borne.local", "192.168.1.42")});
    }
    QList<DiscoveredDevice> discover(DiscoveryTimeouts timeouts = {500ms, 300ms})
    {
        return runTask(collectAll(service(timeouts).discover()));
    }

    std::shared_ptr<QuerierLog> log = std::make_shared<QuerierLog>();
};

TEST_F(DiscoveryServiceTest, FindsAnAnnouncedPlayerWithItsTxtValues)
{
    announce("id=ab12\nw=1920\nh=1080\nf=2\nt=double_face\n");
    const QList<DiscoveredDevice> found = discover();
    DiscoveredDevice expected;
    expected.id = "ab12";
    expected.name = "Accueil";
    expected.host = "192.168.1.42";
    expected.port = 8090;
    expected.width = 1920;
    expected.height = 1080;
    expected.faceCount = 2;
    expected.screenType = "double_face";
    EXPECT_EQ(found, QList<DiscoveredDevice>{expected});
    EXPECT_EQ(log->asked, (QStringList{"PTR _vorlanetamb._tcp.local", "SRV " + instanceA, "TXT " + instanceA,
                                       "A borne.local"}));
    EXPECT_EQ(log->stopped, 1);
}

TEST_F(DiscoveryServiceTest, ReadsTxtStringsAsKeysAndValues)
{
    struct Case {
        Case(QString txt, QString id, int width = 0, int height = 0, int faces = 1, std::optional<QString> type = {})
            : txt(std::move(txt)), id(std::move(id)), width(width), height(height), faces(faces), type(std::move(type))
        {
        }
        QString txt;
        QString id;
        int width;
        int height;
        int faces;
        std::optional<QString> type;
    };
    const Case cases[] = {
        {"id=\n", ""},                                  // an empty id counts
        {"", "borne.local"},                            // no id: the SRV target
        {"=x\nnoequals\nid=k\n", "k"},
        {"id=a=b\n", "a=b"},
        {"id=tab\there\n", "tab\there"},
        {"w = 1920\nid=z\n", "z"},                      // key "w " is not "w"
        {QString("id=1") + QChar(1) + "w=640\rh=480\x1f" "f=3", "1", 640, 480, 3},
        {"  id=trim  \n", "trim"},
        {"id=q\nw=abc\nh=-5\nf=x\nt=\n", "q", 0, -5, 1, QString("")},
        {"id=big\nw=99999999999\nh=+7\n", "big", 0, 7},
        {"id=n\nID=other\nt=round\n", "n", 0, 0, 1, QString("round")},
    };
    for (const Case& c : cases) {
        log = std::make_shared<QuerierLog>();
        announce(c.txt);
        const QList<DiscoveredDevice> found = discover();
        ASSERT_EQ(found.size(), 1) << c.txt.toStdString();
        EXPECT_EQ(found.first().id, c.id) << c.txt.toStdString();
        EXPECT_EQ(found.first().width, c.width) << c.txt.toStdString();
        EXPECT_EQ(found.first().height, c.height) << c.txt.toStdString();
        EXPECT_EQ(found.first().faceCount, c.faces) << c.txt.toStdString();
        EXPECT_EQ(found.first().screenType, c.type) << c.txt.toStdString();
    }

    // Several TXT answers merge, later values replacing earlier ones.
    log = std::make_shared<QuerierLog>();
    announce("");
    log->scripts[keyOf(MdnsRecordType::Txt, instanceA)] =
        answers({text(instanceA, "id=first\nw=10\n"), text(instanceA, "id=second\n")});
    const QList<DiscoveredDevice> merged = discover();
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged.first().id, "second");
    EXPECT_EQ(merged.first().width, 10);
}

TEST(DiscoveryService, NamesThePlayerAfterItsInstance)
{
    EXPECT_EQ(DiscoveryService::instanceName("Accueil._vorlanetamb._tcp.local"), "Accueil");
    EXPECT_EQ(DiscoveryService::instanceName("Hall.local._vorlanetamb._tcp.local"), "Hall.local");
    EXPECT_EQ(DiscoveryService::instanceName("Borne.local"), "Borne");
    EXPECT_EQ(DiscoveryService::instanceName("x.local._other._tcp.local"), "x._other._tcp");
    EXPECT_EQ(DiscoveryService::parseTxt("url=a=b\n"), (QMap<QString, QString>{{"url", "a=b"}}));
}

TEST_F(DiscoveryServiceTest, EmitsOncePerIdAddressAndPort)
{
    announce("id=ab12\n");
    // The instance is announced twice and its host has two addresses.
    log->scripts[keyOf(MdnsRecordType::Ptr, browseName)] = answers({pointerTo(instanceA), pointerTo(instanceA)});
    log->scripts[keyOf(MdnsRecordType::A, "borne.local")] =
        answers({address("borne.local", "192.168.1.42"), address("borne.local", "10.0.0.42")});
    const QList<DiscoveredDevice> found = discover();
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].key(), "ab12@192.168.1.42:8090");
    EXPECT_EQ(found[1].key(), "ab12@10.0.0.42:8090");
    EXPECT_EQ(log->asked.count("A borne.local"), 2) << "the second announcement is resolved again";
}

TEST_F(DiscoveryServiceTest, EndsQuietlyWhenTheClientCannotStartOrALookupFails)
{
    announce("id=ab12\n");
    log->startFails = true;
    EXPECT_TRUE(discover().isEmpty());
    EXPECT_TRUE(log->asked.isEmpty());

    log = std::make_shared<QuerierLog>();
    announce("id=ab12\n");
    log->scripts[keyOf(MdnsRecordType::Ptr, browseName)] = answers({pointerTo(instanceA), pointerTo(instanceB)});
    log->scripts[keyOf(MdnsRecordType::Srv, instanceB)] = answers({srvAnswer(instanceB, "autre.local")});
    log->failOn = "TXT " + instanceB;
    const QList<DiscoveredDevice> found = discover();
    ASSERT_EQ(found.size(), 1) << "what was found before the failure stays found";
    EXPECT_EQ(found.first().id, "ab12");
    EXPECT_EQ(log->asked.last(), "TXT " + instanceB);
    EXPECT_EQ(log->stopped, 1);
}

// Lookups that never end by themselves: each ends after its time-out, which
// counts only while the run waits for it. The second announcement waited in
// the PTR lookup while the first player was resolved (three time-outs of
// 150 ms, longer than the PTR time-out of 200 ms) and is still taken.
TEST_F(DiscoveryServiceTest, TimeOutsCountOnlyWhileTheRunWaits)
{
    log->scripts[keyOf(MdnsRecordType::Ptr, browseName)] =
        Script{{{0, pointerTo(instanceA)}, {50, pointerTo(instanceB)}}, false};
    for (const QString& instance : {instanceA, instanceB}) {
        const QString host = instance == instanceA ? "a.local" : "b.local";
        log->scripts[keyOf(MdnsRecordType::Srv, instance)] = answers({srvAnswer(instance, host)}, false);
        log->scripts[keyOf(MdnsRecordType::Txt, instance)] = answers({text(instance, "w=1\n")}, false);
        log->scripts[keyOf(MdnsRecordType::A, host)] = answers({address(host, instance == instanceA ? "10.0.0.1" : "10.0.0.2")}, false);
    }
    QElapsedTimer clock;
    clock.start();
    const QList<DiscoveredDevice> found = discover({200ms, 150ms});
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].id, "a.local");
    EXPECT_EQ(found[1].id, "b.local");
    EXPECT_GE(clock.elapsed(), 2 * 450 + 200 - 50);
}

TEST_F(DiscoveryServiceTest, CancellingStopsTheRunAndItsClient)
{
    // Only the TXT lookup ends by itself and the time-outs are far longer
    // than the task's limit: only cancelling ends the run within it.
    announce("id=ab12\n");
    for (auto& script : log->scripts)
        script.ends = false;
    log->scripts[keyOf(MdnsRecordType::Txt, instanceA)].ends = true;
    log->scripts[keyOf(MdnsRecordType::A, "borne.local")] =
        answers({address("borne.local", "192.168.1.42"), address("borne.local", "10.0.0.42")}, false);

    CancelToken cancel;
    const QList<DiscoveredDevice> found = runTask(collectAll(service({300s, 300s}).discover(cancel), [&](const DiscoveredDevice&) {
        cancel.cancel();
        return true;
    }));
    EXPECT_EQ(found.size(), 1) << "the second address, already queued, is not handed over";
    EXPECT_EQ(log->stopped, 1);

    // Cancelled while waiting for an answer.
    log = std::make_shared<QuerierLog>();
    log->scripts[keyOf(MdnsRecordType::Ptr, browseName)] = Script{{}, false};
    CancelToken later;
    QObject context;
    QTimer::singleShot(100, &context, [&] { later.cancel(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(runTask(collectAll(service({300s, 300s}).discover(later))).isEmpty());
    EXPECT_GE(clock.elapsed(), 90);
    EXPECT_EQ(log->stopped, 1);

    // Cancelled before it starts: no client at all.
    log = std::make_shared<QuerierLog>();
    EXPECT_TRUE(runTask(collectAll(service().discover(later))).isEmpty());
    EXPECT_EQ(log->made, 0);
}

TEST_F(DiscoveryServiceTest, LeavingTheStreamStopsTheClient)
{
    announce("id=ab12\n");
    for (auto& script : log->scripts)
        script.ends = false;
    log->scripts[keyOf(MdnsRecordType::Txt, instanceA)].ends = true;
    const QList<DiscoveredDevice> found =
        runTask(collectAll(service({30s, 30s}).discover(), [](const DiscoveredDevice&) { return false; }));
    EXPECT_EQ(found.size(), 1);
    EXPECT_EQ(log->stopped, 1);
}

// The whole chain over the packet level: a responder on the fake network
// answers the PTR question with the player's records.
TEST(DiscoveryService, FindsAPlayerThroughTheMulticastClient)
{
    FakeMdnsNetwork network;
    network.setResponder([](const QByteArray& query) {
        const std::optional<DnsMessage> question = DnsMessage::decode(query);
        if (!question || question->questions.isEmpty() || question->questions.first().type != DnsMessage::typePtr)
            return QList<QByteArray>{};
        const DnsName instance{"Hall d'accueil", "_vorlanetamb", "_tcp", "local"};
        DnsMessage reply;
        reply.flags = DnsMessage::flagResponse | DnsMessage::flagAuthoritative;
        const auto record = [](const DnsName& owner, quint16 type, bool unique) {
            DnsResourceRecord r;
            r.name = owner;
            r.type = type;
            r.cacheFlush = unique;
            r.ttl = 120;
            return r;
        };
        DnsResourceRecord ptr = record(question->questions.first().name, DnsMessage::typePtr, false);
        ptr.target = instance;
        DnsResourceRecord srv = record(instance, DnsMessage::typeSrv, true);
        srv.target = {"vt-42", "local"};
        srv.port = 8090;
        DnsResourceRecord txt = record(instance, DnsMessage::typeTxt, true);
        txt.strings = {"id=ab12", "w=1080", "h=1920", "t=portrait"};
        DnsResourceRecord a = record({"vt-42", "local"}, DnsMessage::typeA, true);
        a.ipv4 = 0x0A4D052A;
        reply.answers << ptr;
        reply.additionals << srv << txt << a;
        return QList<QByteArray>{reply.encode()};
    });
    NetworkInterfaceInfo en0;
    en0.name = "en0";
    en0.ipv4 << NetworkAddress{"10.77.5.1", 24};
    en0.isUp = en0.canMulticast = true;
    DiscoveryService discovery(
        [&] {
            return std::make_unique<MulticastDnsQuerier>(network.factory(), [en0] { return QList{en0}; },
                                                         MdnsQuerierSettings{300ms, 10s});
        });
    const QList<DiscoveredDevice> found = runTask(collectAll(discovery.discover()));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().key(), "ab12@10.77.5.42:8090");
    EXPECT_EQ(found.first().name, "Hall d'accueil");
    EXPECT_EQ(found.first().width, 1080);
    EXPECT_EQ(found.first().height, 1920);
    EXPECT_EQ(found.first().screenType, "portrait");
    EXPECT_EQ(network.sent().size(), 1) << "SRV, TXT and A came with the PTR answer";
    EXPECT_EQ(network.runningCount(), 0);
}

}  // namespace
