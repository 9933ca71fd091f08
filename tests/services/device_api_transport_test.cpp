#include "services/device_api.h"

#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "support/full_backlog_listener.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

const QString kTimedOut = QStringLiteral(
    "L'écran ne répond pas (délai dépassé). Vérifiez que le téléphone et l'écran sont sur le même réseau.");

template<class T>
std::optional<DeviceApiException> failureOf(QCoro::Task<T>&& task, std::chrono::milliseconds limit = 10s)
{
    try {
        runTask(std::move(task), limit);
    } catch (const DeviceApiException& failure) {
        return failure;
    }
    return std::nullopt;
}

// Every limit long, so that a call on the wrong entry shows as a test overrun.
DeviceApiTimeouts longTimeouts()
{
    const HttpTimeouts slow{.connect = 30s, .send = 30s, .receive = 30s};
    return {.client = slow, .info = slow, .upload = slow, .command = slow, .doorQueue = slow,
            .legalSettings = slow, .legalMailTest = slow};
}

// --- addresses and ports -------------------------------------------------------------

TEST(DeviceApiAddress, UrlIsBuiltFromTheDecimalAddress)
{
    EXPECT_EQ(DeviceApi::playerUrl("010.001.001.001", 8090, "/info").toString(), "http://10.1.1.1:8090/info");
    EXPECT_EQ(DeviceApi::playerUrl("192.168.001.020", 80, "/door").toString(), "http://192.168.1.20:80/door");
    EXPECT_EQ(DeviceApi::playerUrl("0.0.0.0", 65535, "/").toString(), "http://0.0.0.0:65535/");
}

TEST(DeviceApiAddress, LeadingZerosReachTheLoopbackPlayer)
{
    FakePlayer player;
    DeviceApi api;
    EXPECT_EQ(runTask(api.getInfo("127.000.000.001", player.playerPort())).id, "fake-player");
}

TEST(DeviceApiAddress, OtherAddressesAndPortsFailBeforeSending)
{
    FakePlayer player;
    DeviceApi api;
    const int port = player.playerPort();
    const QString badAddress = QStringLiteral("Adresse de l'écran invalide : « %1 ». Saisissez quatre nombres de 0 "
                                              "à 255 séparés par des points (par exemple 192.168.1.20).");
    for (const char* address : {"127.1", "0x7f.0.0.1", "1.2.3.4/evil", "256.1.1.1", " 1.2.3.4", "127.0.0.1:80",
                                "localhost", ""}) {
        SCOPED_TRACE(address);
        const auto failure = failureOf(api.getInfo(address, port));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message(), badAddress.arg(address));
        EXPECT_EQ(failure->statusCode(), std::nullopt);
    }
    for (int badPort : {0, -1, 65536}) {
        const auto failure = failureOf(api.sendCommand(FakePlayer::address(), badPort, PlayerCommand::play));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message(),
                  QStringLiteral("Port de l'écran invalide : %1. Saisissez un nombre de 1 à 65535.").arg(badPort));
    }
    const auto upload = failureOf(api.sendManifest("127.1", port, Json::object(), {}));
    ASSERT_TRUE(upload);
    EXPECT_TRUE(upload->message().startsWith("Adresse de l'écran invalide"));
    processEventsFor(50ms);
    EXPECT_EQ(player.connectionCount(), 0);
}

// --- time-outs -----------------------------------------------------------------------

TEST(DeviceApiTimeouts, Defaults)
{
    const DeviceApiTimeouts t;
    const struct {
        const char* what;
        HttpTimeouts actual;
        std::chrono::seconds send, receive;
    } cases[] = {
        {"client", t.client, 600s, 8s},         {"info", t.info, 4s, 4s},
        {"upload", t.upload, 600s, 30s},        {"command", t.command, 5s, 5s},
        {"door and queue", t.doorQueue, 5s, 6s}, {"legal settings", t.legalSettings, 8s, 15s},
        {"mail test", t.legalMailTest, 8s, 60s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.actual.connect, 5s);
        EXPECT_EQ(c.actual.send, c.send);
        EXPECT_EQ(c.actual.receive, c.receive);
    }
}

using Call = QCoro::Task<void> (*)(DeviceApi&, QString address, int port);

#define CALL(name) QCoro::Task<void> name(DeviceApi& a, QString ip, int p)
CALL(readInfo) { co_await a.getInfo(ip, p); }
CALL(alertState) { co_await a.getLegalAlertState(ip, p); }
CALL(mailState) { co_await a.getLegalMailState(ip, p); }
CALL(upload) { co_await a.sendManifest(ip, p, Json::object(), {}, QStringLiteral("A")); }
CALL(play) { co_await a.sendCommand(ip, p, PlayerCommand::play); }
CALL(orientation) { co_await a.setOrientation(ip, p, ScreenOrientationMode::portrait); }
CALL(screenType) { co_await a.setScreenType(ip, p, ScreenType::round); }
CALL(door) { co_await a.door(ip, p); }
CALL(queue) { co_await a.queue(ip, p, Json::object()); }
CALL(alertSettings) { co_await a.sendLegalAlertSettings(ip, p, Json::object()); }
CALL(mailSettings) { co_await a.sendLegalMailSettings(ip, p, Json::object()); }
CALL(mailTest) { co_await a.sendLegalMailTest(ip, p, "a@b.fr"); }
#undef CALL

struct Limited {
    const char* name;
    Call call;
    HttpTimeouts DeviceApiTimeouts::*entry;
};
void PrintTo(const Limited& value, std::ostream* os) { *os << value.name; }

class DeviceApiReceiveTimeout : public testing::TestWithParam<Limited> {};

TEST_P(DeviceApiReceiveTimeout, UsesItsOwnLimit)
{
    FakeHttpServer silent;
    ASSERT_TRUE(silent.listen());
    FakeHttpServer::Reply never;
    never.neverAnswer = true;
    silent.setDefaultReply(never);

    DeviceApiTimeouts timeouts = longTimeouts();
    (timeouts.*GetParam().entry).receive = 200ms;
    DeviceApi api(timeouts);
    QElapsedTimer elapsed;
    elapsed.start();
    const auto failure = failureOf(GetParam().call(api, "127.0.0.1", silent.port()), 5s);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), kTimedOut);
    EXPECT_EQ(failure->statusCode(), std::nullopt);
    EXPECT_LT(elapsed.elapsed(), 3000);
    EXPECT_EQ(silent.requestCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DeviceApiReceiveTimeout,
    testing::Values(Limited{"Info", readInfo, &DeviceApiTimeouts::info},
                    Limited{"AlertState", alertState, &DeviceApiTimeouts::info},
                    Limited{"MailState", mailState, &DeviceApiTimeouts::info},
                    Limited{"Upload", upload, &DeviceApiTimeouts::upload},
                    Limited{"Command", play, &DeviceApiTimeouts::command},
                    Limited{"Orientation", orientation, &DeviceApiTimeouts::command},
                    Limited{"ScreenType", screenType, &DeviceApiTimeouts::command},
                    Limited{"Door", door, &DeviceApiTimeouts::doorQueue},
                    Limited{"Queue", queue, &DeviceApiTimeouts::doorQueue},
                    Limited{"AlertSettings", alertSettings, &DeviceApiTimeouts::legalSettings},
                    Limited{"MailSettings", mailSettings, &DeviceApiTimeouts::legalSettings},
                    Limited{"MailTest", mailTest, &DeviceApiTimeouts::legalMailTest}),
    [](const testing::TestParamInfo<Limited>& param) { return std::string(param.param.name); });

class DeviceApiUploadStall : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(unread.listen());
        unread.setMode(FakeHttpServer::Mode::NeverRead);
        QFile file(dir.filePath("big.mp4"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(48 << 20));  // more than the socket buffers hold
        files = {{QStringLiteral("big.mp4"), file.fileName()}};
    }

    QTemporaryDir dir;
    FakeHttpServer unread;
    QList<PlaylistUploadFile> files;
};

TEST_F(DeviceApiUploadStall, SendTimeout)
{
    DeviceApiTimeouts timeouts = longTimeouts();
    timeouts.upload.send = 300ms;
    DeviceApi api(timeouts);
    const auto failure = failureOf(api.sendManifest("127.0.0.1", unread.port(), Json::object(), files), 5s);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), kTimedOut);
    EXPECT_EQ(failure->statusCode(), std::nullopt);
}

TEST_F(DeviceApiUploadStall, CancelledUploadIsPassedOnAsCancellation)
{
    DeviceApi api(longTimeouts());
    CancelToken token;
    qint64 lastSent = 0;
    auto task = api.sendManifest("127.0.0.1", unread.port(), Json::object(), files, std::nullopt,
                                 [&](qint64 sent, qint64) {
                                     lastSent = sent;
                                     if (sent > 0)
                                         token.cancel();
                                 },
                                 token);
    try {
        runTask(std::move(task), 5s);
        ADD_FAILURE() << "the upload was not cancelled";
    } catch (const DeviceApiException& e) {
        ADD_FAILURE() << "cancellation turned into: " << e.what();
    } catch (const HttpException& e) {
        EXPECT_EQ(e.kind(), HttpException::Kind::Cancelled);
    }
    EXPECT_GT(lastSent, 0);

    // A token cancelled beforehand: nothing goes out.
    try {
        runTask(api.sendManifest("127.0.0.1", unread.port(), Json::object(), files, "B", {}, token));
        ADD_FAILURE() << "the upload was not cancelled";
    } catch (const HttpException& e) {
        EXPECT_EQ(e.kind(), HttpException::Kind::Cancelled);
    }
    EXPECT_EQ(unread.connectionCount(), 1);
}

TEST(DeviceApiTransport, ConnectTimeout)
{
    FullBacklogListener unaccepting;
    ASSERT_TRUE(unaccepting.isReady());
    DeviceApiTimeouts timeouts = longTimeouts();
    timeouts.info.connect = 250ms;
    DeviceApi api(timeouts);
    const auto failure = failureOf(api.getInfo("127.0.0.1", unaccepting.port()), 5s);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), kTimedOut);
}

// --- other transport failures ------------------------------------------------------

TEST(DeviceApiTransport, RefusedConnection)
{
    quint16 closedPort = 0;
    {
        FakeHttpServer gone;
        ASSERT_TRUE(gone.listen());
        closedPort = gone.port();
    }
    DeviceApi api;
    const auto failure = failureOf(api.door("127.0.0.1", closedPort));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), "Impossible de joindre l'écran à cette adresse. Vérifiez l'IP/le port et que "
                                  "l'écran est allumé.");
    EXPECT_EQ(failure->statusCode(), std::nullopt);
}

TEST(DeviceApiTransport, ConnectionClosedWithoutReply)
{
    QTcpServer rude;
    ASSERT_TRUE(rude.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&rude, &QTcpServer::newConnection, &rude, [&rude] {
        while (QTcpSocket* socket = rude.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
        }
    });
    DeviceApi api;
    const auto failure = failureOf(api.queue("127.0.0.1", rude.serverPort()));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), "Erreur réseau : erreur réseau");
    EXPECT_EQ(failure->statusCode(), std::nullopt);
}

TEST(DeviceApiTransport, DestroyedWhileACallRuns)
{
    FakeHttpServer silent;
    ASSERT_TRUE(silent.listen());
    FakeHttpServer::Reply never;
    never.neverAnswer = true;
    silent.setDefaultReply(never);

    auto api = std::make_unique<DeviceApi>();
    auto task = api->getInfo("127.0.0.1", silent.port());
    ASSERT_TRUE(silent.waitForRequests(1));
    api.reset();
    const auto failure = failureOf(std::move(task), 5s);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), "Envoi annulé.");
}

}  // namespace
