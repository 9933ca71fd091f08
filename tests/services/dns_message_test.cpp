#include "services/dns_message.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

DnsName name(const char* text)
{
    return DnsMessage::nameFromText(QString::fromUtf8(text));
}

DnsResourceRecord record(const char* owner, quint16 type, quint32 ttl = 120)
{
    DnsResourceRecord r;
    r.name = name(owner);
    r.type = type;
    r.ttl = ttl;
    return r;
}

// A response as a player's responder sends it: the PTR answer with its SRV,
// TXT and A records in the additional section.
DnsMessage playerResponse()
{
    DnsMessage message;
    message.flags = DnsMessage::flagResponse | DnsMessage::flagAuthoritative;
    DnsResourceRecord ptr = record("_vorlanetamb._tcp.local", DnsMessage::typePtr, 4500);
    ptr.target = {"Accueil.Hall", "_vorlanetamb", "_tcp", "local"};  // a dot inside the instance label
    message.answers << ptr;

    DnsResourceRecord srv = record("x", DnsMessage::typeSrv);
    srv.name = ptr.target;
    srv.cacheFlush = true;
    srv.priority = 1;
    srv.weight = 2;
    srv.port = 8090;
    srv.target = name("borne-42.local");
    DnsResourceRecord txt = record("x", DnsMessage::typeTxt, 4500);
    txt.name = ptr.target;
    txt.cacheFlush = true;
    txt.strings = {"id=ab12", "w=1920", "", QByteArray("t=double\0" "face", 13)};
    DnsResourceRecord a = record("borne-42.local", DnsMessage::typeA);
    a.cacheFlush = true;
    a.ipv4 = 0xC0A8012A;  // 192.168.1.42
    DnsResourceRecord other = record("borne-42.local", 28);  // AAAA: kept raw
    other.rdata = QByteArray(16, '\x01');
    message.additionals << srv << txt << a << other;
    return message;
}

TEST(DnsMessage, EncodesAndDecodesEveryRecordKindWithCompressedNames)
{
    DnsMessage query;
    query.questions << DnsQuestion{name("_vorlanetamb._tcp.local"), DnsMessage::typePtr, DnsMessage::classIn, true};
    const std::optional<DnsMessage> readQuery = DnsMessage::decode(query.encode());
    ASSERT_TRUE(readQuery);
    EXPECT_EQ(*readQuery, query);
    EXPECT_FALSE(readQuery->isResponse());
    EXPECT_TRUE(readQuery->questions.first().unicastResponse);

    const DnsMessage response = playerResponse();
    const QByteArray wire = response.encode();
    const std::optional<DnsMessage> read = DnsMessage::decode(wire);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, response);
    EXPECT_TRUE(read->isResponse());
    EXPECT_EQ(read->opcode(), 0);
    EXPECT_EQ(read->responseCode(), 0);
    EXPECT_EQ(DnsMessage::nameToText(read->answers.first().target), "Accueil.Hall._vorlanetamb._tcp.local");

    // "_vorlanetamb._tcp.local" and "local" are written once each; the other
    // names point at them.
    EXPECT_EQ(wire.count("_vorlanetamb"), 1);
    EXPECT_EQ(wire.count("\x05local"), 1);
    EXPECT_EQ(wire.count("Accueil.Hall"), 1);
}

TEST(DnsMessage, NamesAsText)
{
    EXPECT_EQ(DnsMessage::nameFromText("a.b.local."), (DnsName{"a", "b", "local"}));
    EXPECT_EQ(DnsMessage::nameFromText(""), DnsName{});
    EXPECT_EQ(DnsMessage::nameToText({"Salle é", "local"}), QString::fromUtf8("Salle é.local"));

    DnsMessage message;
    for (const QString& bad : {QStringLiteral("a..local"), QString(64, QLatin1Char('x')) + ".local",
                               (QString(60, QLatin1Char('y')) + ".").repeated(5) + "local"}) {
        message.questions = {DnsQuestion{DnsMessage::nameFromText(bad), DnsMessage::typeA}};
        EXPECT_THROW(message.encode(), std::invalid_argument) << bad.toStdString();
    }
}

// Hand-written datagrams: a 12-byte header with one question or one answer.
QByteArray header(int questions, int answers, quint16 flags = 0x8400)
{
    QByteArray h(12, '\0');
    h[2] = char(flags >> 8);
    h[3] = char(flags);
    h[5] = char(questions);
    h[7] = char(answers);
    return h;
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

TEST(DnsMessage, RefusesMalformedDatagramsWithoutLoopingOrReadingPastTheEnd)
{
    const QByteArray question = bytes({0, 0, 1, 0, 1});  // root name, A, IN
    QByteArray longName;
    for (int i = 0; i < 5; ++i)
        longName += char(63) + QByteArray(63, 'x');
    struct Case {
        const char* what;
        QByteArray datagram;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"short header", QByteArray(11, '\0')},
        {"more questions than data", header(3, 0) + question},
        {"pointer to itself", header(1, 0) + bytes({0xC0, 12, 0, 1, 0, 1})},
        {"pointer forward", header(1, 0) + bytes({0xC0, 14, 0, 0, 1, 0, 1})},
        {"pointers in a cycle", header(1, 0) + bytes({1, 'a', 0xC0, 12, 0, 1, 0, 1})},
        {"pointer past the end", header(1, 0) + bytes({0xC3, 0xFF})},
        {"pointer cut in half", header(1, 0) + bytes({0xC0})},
        {"label past the end", header(1, 0) + bytes({10, 'a', 'b'})},
        {"reserved label type", header(1, 0) + bytes({0x40, 'a', 0, 0, 1, 0, 1})},
        {"name over 255 bytes", header(1, 0) + longName + bytes({0, 0, 1, 0, 1})},
        {"record cut in its fixed fields", header(0, 1) + bytes({0, 0, 1, 0, 1, 0, 0})},
        {"data length past the end", header(0, 1) + bytes({0, 0, 1, 0, 1, 0, 0, 0, 10, 0, 8, 1, 2, 3, 4})},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(DnsMessage::decode(c.datagram)) << c.what;

    // 255 bytes in all is the longest name; one more is refused.
    const QByteArray longest = longName.left(3 * 64) + char(61) + QByteArray(61, 'y') + bytes({0});
    ASSERT_EQ(longest.size(), 255);
    EXPECT_TRUE(DnsMessage::decode(header(1, 0) + longest + bytes({0, 1, 0, 1})));
    const QByteArray tooLong = longName.left(3 * 64) + char(62) + QByteArray(62, 'y') + bytes({0});
    EXPECT_FALSE(DnsMessage::decode(header(1, 0) + tooLong + bytes({0, 1, 0, 1})));
}

// A record whose data is a chain of pointers, each leading two bytes back,
// and a second record named by the chain's last pointer.
QByteArray pointerChain(int hops)
{
    QByteArray datagram = header(0, 2) + bytes({0, 0, 99, 0, 1, 0, 0, 0, 0, 0, 2 * hops});
    const int rdata = 23;  // where the first record's data starts
    for (int i = 0; i < hops; ++i) {
        const int target = i == 0 ? 12 : rdata + 2 * (i - 1);
        datagram += bytes({0xC0 | (target >> 8), target & 0xFF});
    }
    const int last = rdata + 2 * (hops - 1);
    return datagram + bytes({0xC0 | (last >> 8), last & 0xFF, 0, 1, 0, 1, 0, 0, 0, 120, 0, 4, 10, 0, 0, 1});
}

TEST(DnsMessage, FollowsLongPointerChainsOnlyUpToABound)
{
    const std::optional<DnsMessage> shortChain = DnsMessage::decode(pointerChain(30));
    ASSERT_TRUE(shortChain);
    ASSERT_EQ(shortChain->answers.size(), 2);
    EXPECT_TRUE(shortChain->answers[1].name.isEmpty());
    EXPECT_EQ(shortChain->answers[1].ipv4, 0x0A000001u);
    EXPECT_FALSE(DnsMessage::decode(pointerChain(100)));
}

TEST(DnsMessage, LeavesOutRecordsWhoseDataDoesNotFitTheirType)
{
    const QByteArray owner = bytes({1, 'h', 0});
    auto answer = [&](quint16 type, const QByteArray& data) {
        return owner + bytes({0, type, 0, 1, 0, 0, 0, 120, 0, int(data.size())}) + data;
    };
    const QByteArray goodA = answer(DnsMessage::typeA, bytes({10, 0, 0, 7}));
    const QList<QByteArray> bad = {
        answer(DnsMessage::typeA, bytes({10, 0, 0})),
        answer(DnsMessage::typeTxt, bytes({5, 'a', 'b'})),
        answer(DnsMessage::typeSrv, bytes({0, 0, 0, 0, 0x1F})),
        answer(DnsMessage::typePtr, bytes({3, 'a', 'b', 'c'})),      // name runs out of the data
        answer(DnsMessage::typePtr, bytes({3, 'a', 'b', 'c', 0, 9})), // fine name, then a byte too many? kept
    };
    for (int i = 0; i < bad.size(); ++i) {
        QByteArray datagram = header(0, 2) + bad[i] + goodA;
        const std::optional<DnsMessage> read = DnsMessage::decode(datagram);
        ASSERT_TRUE(read) << i;
        if (i == 4) {
            EXPECT_EQ(read->answers.size(), 2);
            continue;
        }
        ASSERT_EQ(read->answers.size(), 1) << i;
        EXPECT_EQ(read->answers.first().ipv4, 0x0A000007u);
    }
}

// Every cut and many random corruptions of a real response decode to
// something or nothing, never crash (the suite runs under AddressSanitizer).
TEST(DnsMessage, SurvivesCutsAndCorruptions)
{
    const QByteArray wire = playerResponse().encode();
    for (int length = 0; length < wire.size(); ++length)
        (void)DnsMessage::decode(wire.left(length));

    QRandomGenerator random(20240611);
    for (int round = 0; round < 20000; ++round) {
        QByteArray damaged = wire;
        const int changes = 1 + int(random.bounded(4));
        for (int i = 0; i < changes; ++i)
            damaged[int(random.bounded(int(damaged.size())))] = char(random.bounded(256));
        if (const auto read = DnsMessage::decode(damaged)) {
            for (const auto* section : {&read->answers, &read->additionals})
                for (const DnsResourceRecord& r : *section)
                    EXPECT_LE(DnsMessage::nameToText(r.name).size(), 255);
        }
    }
}

}  // namespace
