// The kiosk's test ticket: the address rules, the exact bytes, and what the
// operator reads for each way the printer can answer (a sink and closed ports
// on 127.0.0.1; a scripted client for a flush or a close that never ends).

#include "services/ticket_test_print.h"

#include "platform/platform_services.h"
#include "support/coro_test_helpers.h"
#include "support/fake_tcp_client.h"
#include "support/full_backlog_listener.h"
#include "support/tcp_sink.h"
#include "support/test_platform.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Address = TicketTestPrint::Address;

namespace {

const QString kFailure = QStringLiteral(
    "⚠ L’imprimante ne répond pas à 127.0.0.1. Vérifiez qu’elle est allumée, branchée au réseau et que son adresse "
    "est sur le même réseau que cet appareil (adresse d’usine souvent 192.168.123.100, à changer avec l’outil du "
    "fabricant).");
const QString kSuccess = QStringLiteral("✓ Ticket d’essai envoyé à 127.0.0.1 : vérifiez qu’il est sorti.");

TEST(TicketTestPrintTest, TheTicketIsTheFixedSequence)
{
    QByteArray expected;
    expected += QByteArray::fromHex("1b401c2e1b74101b61011b45011d2111");
    expected += "Vorlane Tamblorin\n";
    expected += QByteArray::fromHex("1d21001b4500");
    expected += "Ticket d'essai : imprimante r\xe9seau OK\nAccents : \xe9 \xe8 \xe0 \xe7 \xf9 \xea\n\n\n\n";
    expected += QByteArray::fromHex("1d564200");
    EXPECT_EQ(TicketTestPrint::testTicket().size(), 107);
    EXPECT_EQ(TicketTestPrint::testTicket().toHex(' '), expected.toHex(' '));
}

TEST(TicketTestPrintTest, ReadsTheAddressAsTyped)
{
    const QList<std::pair<QString, std::optional<Address>>> rows{
        {"192.168.1.50", Address{"192.168.1.50", 9100}},
        {"  192.168.1.50:9101  ", Address{"192.168.1.50", 9101}},
        {"imprimante-accueil:9100", Address{"imprimante-accueil", 9100}},
        {"printer.local", Address{"printer.local", 9100}},
        {"10.0.0.1:65535", Address{"10.0.0.1", 65535}},
        {"10.0.0.1:1", Address{"10.0.0.1", 1}},
        {"10.0.0.1:", std::nullopt},
        {":9100", std::nullopt},
        {"10.0.0.1:0", std::nullopt},
        {"10.0.0.1:70000", std::nullopt},
        {"10.0.0.1:abc", std::nullopt},
        {"10.0.0.1:+91", std::nullopt},
        {"10.0.0.1:-1", std::nullopt},
        {"10.0.0.1:0009100", Address{"10.0.0.1", 9100}},
        {"10.0.0.1:99999999999999999999", std::nullopt},
        {"192.168.1.50 9100", std::nullopt},
        {"192.168.1.50/24", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(TicketTestPrint::parseAddress(text), expected);
    }
}

class TicketTestPrintRunTest : public ::testing::Test {
protected:
    TestPlatform platform;
};

TEST_F(TicketTestPrintRunTest, TheTicketReachesThePrinterByteForByte)
{
    TcpSink printer;
    ASSERT_TRUE(printer.isListening());
    EXPECT_EQ(runTask(TicketTestPrint::run({"127.0.0.1", printer.port()})), kSuccess);
    ASSERT_TRUE(waitUntil([&] { return printer.closedByClient(); }));
    EXPECT_EQ(printer.received(), TicketTestPrint::testTicket());
    EXPECT_EQ(printer.connectionCount(), 1);
}

TEST_F(TicketTestPrintRunTest, ARefusedConnectionNamesTheHostOnly)
{
    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    const QString message = runTask(TicketTestPrint::run({"127.0.0.1", port}));
    EXPECT_EQ(message, kFailure);
    EXPECT_FALSE(message.contains(QString::number(port)));
}

TEST_F(TicketTestPrintRunTest, APrinterThatDoesNotAnswerFailsAfterFiveSeconds)
{
    FullBacklogListener silent;
    ASSERT_TRUE(silent.isReady());
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(runTask(TicketTestPrint::run({"127.0.0.1", silent.port()})), kFailure);
    EXPECT_GE(clock.elapsed(), 4900);
}

struct ScriptedCase {
    const char* name;
    FakeTcpClient::Script script;
    bool succeeds;
};

TEST_F(TicketTestPrintRunTest, EachStepsOutcomeGivesItsMessageAndTheConnectionIsAlwaysDestroyed)
{
    using O = FakeTcpClient::Outcome;
    const QList<ScriptedCase> cases{
        {"all well", {O::Completes, O::Completes, O::Completes}, true},
        {"connect fails", {O::Fails, O::Completes, O::Completes}, false},
        {"connect times out", {O::Hangs, O::Completes, O::Completes}, false},
        {"flush fails", {O::Completes, O::Fails, O::Completes}, false},
        {"flush times out", {O::Completes, O::Hangs, O::Completes}, false},
        {"close fails", {O::Completes, O::Completes, O::Fails}, false},
        {"close not done in time", {O::Completes, O::Completes, O::Hangs}, true},
    };
    for (const ScriptedCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = std::make_shared<FakeTcpClient::Record>();
        PlatformServices::setTcpClientFactory(FakeTcpClient::factory(c.script, record));
        const QString message = runTask(TicketTestPrint::run({"printer.local", 9101}));
        EXPECT_EQ(message, c.succeeds ? TicketTestPrint::successMessage("printer.local")
                                      : TicketTestPrint::failureMessage("printer.local"));
        EXPECT_FALSE(message.contains("9101"));
        EXPECT_TRUE(record->destroyed);
        EXPECT_EQ(record->host, "printer.local");
        EXPECT_EQ(record->port, 9101);
        EXPECT_EQ(record->connectTimeout, 5000ms);
        if (c.script.connect == O::Completes) {
            EXPECT_EQ(record->written, TicketTestPrint::testTicket());
            EXPECT_EQ(record->flushTimeout, 10000ms);
        }
        if (c.script.connect == O::Completes && c.script.flush == O::Completes)
            EXPECT_EQ(record->closeTimeout, 2000ms);
    }
}

TEST_F(TicketTestPrintRunTest, AStartedTestEndsOnItsOwnAndGoes)
{
    TcpSink printer;
    QPointer<TicketTestPrint> print = TicketTestPrint::start({"127.0.0.1", printer.port()});
    QString message;
    QObject::connect(print, &TicketTestPrint::finished, [&](const QString& m) { message = m; });
    ASSERT_TRUE(waitUntil([&] { return print.isNull(); }, 15s));
    EXPECT_EQ(message, kSuccess);
    EXPECT_EQ(printer.received(), TicketTestPrint::testTicket());
}

}  // namespace
