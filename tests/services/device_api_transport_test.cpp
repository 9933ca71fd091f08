/*
 * Puts DeviceApi in front of peers that misbehave at the transport level and checks that each call
 * ends in time, with the right text and without being sent twice. Each test sets up one kind of
 * peer (silent, not reading, not accepting, dropping, flooding), builds a client with chosen
 * limits and runs a call under an outer limit. Where one time-out is under test the other entries
 * are made long, so using the wrong one overruns the outer limit instead of passing by luck. The
 * last test crosses several kinds of hostile reply with nine calls and also watches the heap and
 * the event loop while they run.
 */
#include "services/device_api.h"

#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "support/full_backlog_listener.h"
#include "support/live_heap.h"
#include "support/raw_http_peer.h"
#include "support/run_queue_delay.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <functional>
#include <memory>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// The same text covers an expired connect, send, receive or whole-call limit, so a test has to
// shorten a single limit to know which one fired.
const QString kTimedOut = QStringLiteral(
    "L'écran ne répond pas (délai dépassé). Vérifiez que le téléphone et l'écran sont sur le même réseau.");

// Returns the DeviceApiException a task ended with, or nullopt if it finished; the task's own
// result is dropped. The limit bounds the wait from outside the client, and exceptions of other
// types pass through to the test.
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
    // Thirty seconds is well above the five-second outer limit the time-out tests use, so an entry
    // left at this value cannot be what ends their calls.
    const HttpTimeouts slow{.connect = 30s, .send = 30s, .receive = 30s};
    return {.client = slow, .info = slow, .upload = slow, .command = slow, .doorQueue = slow,
            .legalSettings = slow, .legalMailTest = slow};
}

// --- addresses and ports -------------------------------------------------------------

TEST(DeviceApiAddress, UrlIsBuiltFromTheDecimalAddress)
{
    // Octets with leading zeros are read as decimal: 010 becomes 10, not 8 as in the octal reading
    // some address parsers use. The port is written out even when it is 80, the HTTP default.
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

// An address must be four decimal numbers from 0 to 255 and a port must lie in 1 to 65535;
// anything else is refused before a connection is made.
TEST(DeviceApiAddress, OtherAddressesAndPortsFailBeforeSending)
{
    FakePlayer player;
    DeviceApi api;
    const int port = player.playerPort();
    const QString badAddress = QStringLiteral("Adresse de l'écran invalide : « %1 ». Saisissez quatre nombres de 0 "
                                              "à 255 séparés par des points (par exemple 192.168.1.20).");
    // "127.1" and "0x7f.0.0.1" are loopback to the older address parsers, so they would reach the
    // player running here if they were let through. The others carry a path, a port, a space, a
    // host name, an octet above 255 or nothing at all.
    for (const char* address : {"127.1", "0x7f.0.0.1", "1.2.3.4/evil", "256.1.1.1", " 1.2.3.4", "127.0.0.1:80",
                                "localhost", ""}) {
        SCOPED_TRACE(address);
        const auto failure = failureOf(api.getInfo(address, port));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message(), badAddress.arg(address));
        EXPECT_EQ(failure->statusCode(), std::nullopt);
    }
    // Zero, a negative number and the value just above the range; 65535 itself is accepted in the
    // URL test.
    for (int badPort : {0, -1, 65536}) {
        const auto failure = failureOf(api.sendCommand(FakePlayer::address(), badPort, PlayerCommand::play));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message(),
                  QStringLiteral("Port de l'écran invalide : %1. Saisissez un nombre de 1 à 65535.").arg(badPort));
    }
    // The upload goes through the same address check, even with no files and an empty manifest.
    const auto upload = failureOf(api.sendManifest("127.1", port, Json::object(), {}));
    ASSERT_TRUE(upload);
    EXPECT_TRUE(upload->message().startsWith("Adresse de l'écran invalide"));
    // Lets the event loop run, so that a connection started by mistake has time to reach the
    // player before the count is read.
    processEventsFor(50ms);
    EXPECT_EQ(player.connectionCount(), 0);
}

// --- time-outs -----------------------------------------------------------------------

TEST(DeviceApiTimeouts, Defaults)
{
    // Pins the limits a client gets when none are passed in. Connecting has the same five seconds
    // everywhere and is checked once in the loop; the table holds what varies, such as 600 seconds
    // to send an upload but 5 to send a command.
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

// Wraps each call in a coroutine of one signature, with the address and port copied into its
// frame. The DeviceApi is held by reference and has to stay alive until the task ends, or until
// the client itself ends the call.
#define CALL(name) QCoro::Task<void> name(DeviceApi& a, QString ip, int p)
CALL(readInfo) { co_await a.getInfo(ip, p); }
CALL(alertState) { co_await a.getLegalAlertState(ip, p); }
CALL(mailState) { co_await a.getLegalMailState(ip, p); }
CALL(upload) { co_await a.sendManifest(ip, p, Json::object(), {}, QStringLiteral("A")); }
CALL(play) { co_await a.sendCommand(ip, p, PlayerCommand::play); }
CALL(orientation) { co_await a.setOrientation(ip, p, ScreenOrientationMode::portrait); }
CALL(screenType) { co_await a.setScreenType(ip, p, ScreenType::round); }
CALL(door) { co_await a.door(ip, p); }
// With a body this is the POST form; queueRead below is the GET form of the same path.
CALL(queue) { co_await a.queue(ip, p, Json::object()); }
CALL(queueRead) { co_await a.queue(ip, p); }
CALL(alertSettings) { co_await a.sendLegalAlertSettings(ip, p, Json::object()); }
CALL(mailSettings) { co_await a.sendLegalMailSettings(ip, p, Json::object()); }
CALL(mailTest) { co_await a.sendLegalMailTest(ip, p, "a@b.fr"); }
#undef CALL

// Ties a call to the time-out entry it must obey.
struct Limited {
    const char* name;
    Call call;
    // A pointer to a member, so one test can shorten whichever entry the row names.
    HttpTimeouts DeviceApiTimeouts::*entry;
};
void PrintTo(const Limited& value, std::ostream* os) { *os << value.name; }

class DeviceApiReceiveTimeout : public testing::TestWithParam<Limited> {};

// The server accepts the request and does not answer, and just the row's entry has a short receive
// limit of 200 ms. A call that looked at another entry would wait thirty seconds and run past the
// five given to failureOf.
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
    // Far above the 200 ms limit to leave room for a loaded machine, yet far below the thirty
    // seconds of the other entries.
    EXPECT_LT(elapsed.elapsed(), 3000);
    // A time-out must not lead to a second attempt: the player may have acted on the first.
    EXPECT_EQ(silent.requestCount(), 1);
}

// The two legal state calls obey the info entry because they read /info; orientation and screen
// type are commands and share the command entry.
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

// An upload that gets stuck partway: the server takes the connection but does not read, so the
// client can write no further once the socket buffers are full.
class DeviceApiUploadStall : public testing::Test {
protected:
    // A failed ASSERT here makes googletest skip the test body, so the tests can rely on the
    // server and the file being ready.
    void SetUp() override
    {
        ASSERT_TRUE(unread.listen());
        unread.setMode(FakeHttpServer::Mode::NeverRead);
        QFile file(dir.filePath("big.mp4"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 48 << 20 is 48 MiB. resize() sets the length without the test having to build or write
        // that much data.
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
    // The single short limit. The receive limit stays at thirty seconds, so the failure has to
    // come from the stalled sending.
    timeouts.upload.send = 300ms;
    DeviceApi api(timeouts);
    const auto failure = failureOf(api.sendManifest("127.0.0.1", unread.port(), Json::object(), files), 5s);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), kTimedOut);
    EXPECT_EQ(failure->statusCode(), std::nullopt);
}

// Cancelling by token surfaces as HttpException with the kind Cancelled, not as a
// DeviceApiException with a text for the user. A caller can thus tell its own cancellation from a
// failure.
TEST_F(DeviceApiUploadStall, CancelledUploadIsPassedOnAsCancellation)
{
    DeviceApi api(longTimeouts());
    CancelToken token;
    qint64 lastSent = 0;
    auto task = api.sendManifest("127.0.0.1", unread.port(), Json::object(), files, std::nullopt,
                                 [&](qint64 sent, qint64) {
                                     lastSent = sent;
                                     // A report of zero bytes is passed over, so the cancellation
                                     // falls while the body is on its way and not before it has
                                     // started.
                                     if (sent > 0)
                                         token.cancel();
                                 },
                                 token);
    try {
        runTask(std::move(task), 5s);
        // The upload cannot finish against a server that does not read, so getting here would mean
        // the task ended without reporting its cancellation.
        ADD_FAILURE() << "the upload was not cancelled";
    } catch (const DeviceApiException& e) {
        ADD_FAILURE() << "cancellation turned into: " << e.what();
    } catch (const HttpException& e) {
        EXPECT_EQ(e.kind(), HttpException::Kind::Cancelled);
    }
    // Shows that the cancellation came from the callback in mid-upload.
    EXPECT_GT(lastSent, 0);

    // A token cancelled beforehand: nothing goes out.
    try {
        // The token stays cancelled after its first use, so passing it again starts the upload in
        // the cancelled state.
        runTask(api.sendManifest("127.0.0.1", unread.port(), Json::object(), files, "B", {}, token));
        ADD_FAILURE() << "the upload was not cancelled";
    } catch (const HttpException& e) {
        EXPECT_EQ(e.kind(), HttpException::Kind::Cancelled);
    }
    // The one connection belongs to the first upload; the second must not have opened another.
    EXPECT_EQ(unread.connectionCount(), 1);
}

// The listener's queue is full, so the connection attempt stays pending and the connect limit is
// the one that has to end the call.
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
        // Listening briefly and then closing gives a port number that was free a moment ago and
        // has no listener now, which makes the system refuse the connection at once.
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

// A call whose request the player read and then dropped is never sent again
// behind the caller's back (the player may have carried it out): it fails
// once, with a French text that says what happened.
TEST(DeviceApiTransport, ADroppedCallIsSentOnceAndFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile media(dir.filePath("a.jpg"));
    ASSERT_TRUE(media.open(QIODevice::WriteOnly));
    media.write(QByteArray(300000, 'j'));
    // Closing writes out what QFile still buffers, so the upload reads all 300,000 bytes. The
    // object stays in scope because the lambda below asks it for its name.
    media.close();

    // Not a coroutine: it hands on the task that sendManifest returns. It captures the file by
    // reference, so it must not be used after media is gone.
    const auto uploadOneFile = [&media](DeviceApi& api, QString address, int port) {
        return api.sendManifest(address, port, Json::object(),
                                {PlaylistUploadFile{.name = "a.jpg", .localPath = media.fileName()}});
    };
    struct DroppedCall {
        const char* what;
        QByteArray requestLine;
        // A std::function and not the plain Call pointer, because the upload lambda has a capture,
        // which a function pointer cannot hold.
        std::function<QCoro::Task<void>(DeviceApi&, QString, int)> call;
    };
    const std::vector<DroppedCall> calls{
        {"upload", QByteArray("POST /playlist"), uploadOneFile},
        {"command", QByteArray("POST /command"), play},
        {"queue action", QByteArray("POST /queue"), queue},
    };
    // The two ways a TCP connection can end under a waiting client, an orderly close and a reset,
    // have separate texts.
    const struct {
        RawHttpPeer::Drop drop;
        const char* message;
    } drops[] = {
        {RawHttpPeer::Drop::Close, "Erreur réseau : connexion fermée par l'appareil distant sans réponse"},
        {RawHttpPeer::Drop::Reset, "Erreur réseau : connexion interrompue par l'appareil distant"},
    };
    for (const auto& drop : drops) {
        for (const auto& c : calls) {
            SCOPED_TRACE(testing::Message() << c.what << (drop.drop == RawHttpPeer::Drop::Reset ? ", reset" : ", closed"));
            // A new peer and a new client for each combination, so counts and open connections do
            // not carry over. GET /info is answered with the id, while the request under test is
            // dropped.
            RawHttpPeer player(drop.drop, {"GET /info"}, R"({"id":"ab12"})");
            DeviceApi api;
            // An earlier call answered on the same player first, as in normal use.
            EXPECT_EQ(runTask(api.getInfo("127.0.0.1", player.port())).id, "ab12");
            const auto failure = failureOf(c.call(api, "127.0.0.1", player.port()));
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->message(), QString::fromUtf8(drop.message));
            EXPECT_EQ(failure->statusCode(), std::nullopt);
            processEventsFor(300ms);  // room for a resend to show
            // Counted by request line, so the earlier GET /info does not affect the result.
            EXPECT_EQ(player.count(c.requestLine), 1);
        }
    }
}

TEST(DeviceApiTransport, AnOverlongReplyHeaderSaysSo)
{
    // The header limit has to hold for one huge line and also for the sum of several: six lines of
    // 60 KB make about 360 KB, though none is as long as the single line of the first case.
    const struct {
        const char* what;
        QByteArray headers;
    } cases[] = {
        {"one line of 200 KB", "X-Padding: " + QByteArray(200 * 1024, 'a') + "\r\n"},
        {"many lines of 60 KB", QByteArray("X-Padding: " + QByteArray(60 * 1024, 'b') + "\r\n").repeated(6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawHttpPeer player(RawHttpPeer::Drop::None, {}, R"({"id":"ab12"})");
        player.extraReplyHeaders = c.headers;
        DeviceApi api;
        const auto failure = failureOf(api.getInfo("127.0.0.1", player.port()));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message(), QStringLiteral("Erreur réseau : en-tête de réponse trop long"));
        EXPECT_EQ(failure->statusCode(), std::nullopt);
        // The client gives up on the reply without asking for it a second time.
        EXPECT_EQ(player.count("GET /info"), 1);
    }
}

// A task can outlive the DeviceApi that started it. It must then end promptly with its own text,
// where the silent server would otherwise keep it waiting for the receive limit.
TEST(DeviceApiTransport, DestroyedWhileACallRuns)
{
    FakeHttpServer silent;
    ASSERT_TRUE(silent.listen());
    FakeHttpServer::Reply never;
    never.neverAnswer = true;
    silent.setDefaultReply(never);

    auto api = std::make_unique<DeviceApi>();
    auto task = api->getInfo("127.0.0.1", silent.port());
    // Makes sure the request has reached the server, so the client is destroyed in the middle of a
    // call and not before it has begun.
    ASSERT_TRUE(silent.waitForRequests(1));
    api.reset();
    const auto failure = failureOf(std::move(task), 5s);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), "Envoi annulé.");
}

}  // namespace

namespace {

// Answers every request with a 200 whose body never ends, written only as
// fast as the client takes it.
class EndlessPlayer {
public:
    // Everything is driven by signals on the event loop of the thread that creates the object, so
    // it makes progress while a test runs a task and needs no thread of its own.
    EndlessPlayer()
    {
        // Port 0 lets the system pick a free one, which port() then reports.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    // readAll() comes first in the condition so that incoming data is drained on
                    // every signal, including the rest of an upload's body. The property makes
                    // sure the reply is started once per connection.
                    if (!socket->readAll().contains("\r\n\r\n") || socket->property("answering").toBool())
                        return;
                    socket->setProperty("answering", true);
                    // There is no Content-Length and the connection is marked to close, so the
                    // body lasts as long as the connection does. It opens a JSON string that is
                    // not closed, which leaves the client without a complete value.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"
                                  "{\"id\":\"");
                    feed(socket);
                });
                // Each time the client takes some bytes the queue is topped up again; this is what
                // keeps the body going.
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket] { feed(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }

private:
    // Adds 64 KiB blocks while less than 256 KiB is waiting, so a socket queues less than 320 KiB.
    // The bound matters because this peer lives in the test's own process and its buffers count in
    // the heap that is measured. The state check ends the loop once the client has gone.
    static void feed(QTcpSocket* socket)
    {
        static const QByteArray chunk(64 * 1024, 'x');
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024)
            socket->write(chunk);
    }

    QTcpServer server_;
};

// The keys that the info and door calls look for are present and valid, so the nesting is what has
// to get the reply refused. With 25,000 levels the value is just 50,000 brackets long.
QByteArray deeplyNested(int levels)
{
    return "{\"id\":\"x\",\"door\":{},\"deep\":" + QByteArray(levels, '[') + QByteArray(levels, ']') + "}";
}

// Builds the keys k0, k1 and so on after a valid start, so a refusal comes from their number and
// not from a missing field.
QByteArray manyKeys(int count)
{
    QByteArray text = "{\"id\":\"x\",\"door\":{}";
    for (int i = 0; i < count; ++i)
        text += ",\"k" + QByteArray::number(i) + "\":0";
    return text + "}";
}

}  // namespace

// Hostile replies against every call: each ends within the call's limits with
// a clear text (or, for a call that does not read the reply, at least ends),
// without the live heap growing with what the player sends and without ever
// holding the window's thread.
TEST(DeviceApiTransport, HostileRepliesEndEveryCallCleanly)
{
    // Here the whole-call limit is set too. The receive limit is for silence between bytes and
    // cannot end a reply that keeps trickling in.
    const HttpTimeouts limits{.connect = 2s, .send = 2s, .receive = 600ms, .total = 1500ms};
    const DeviceApiTimeouts timeouts{.client = limits, .info = limits, .upload = limits, .command = limits,
                                     .doorQueue = limits, .legalSettings = limits, .legalMailTest = limits};
    const QString unreadable = QStringLiteral("Réponse illisible de l'écran.");
    const QString tooLarge = QStringLiteral("Erreur réseau : réponse trop volumineuse");

    // readsReply is false for the calls that accept a success without looking at the body; they
    // may succeed on a reply that the others refuse.
    const struct {
        const char* what;
        bool readsReply;
        Call call;
    } calls[] = {
        {"info", true, readInfo},
        {"upload", true, upload},
        {"command", false, play},
        {"door", true, door},
        {"queue", true, queueRead},
        {"queue action", true, queue},
        {"legal state", true, alertState},
        {"legal settings", true, mailSettings},
        {"mail test", false, mailTest},
    };

    FakeHttpServer::Reply deep = FakeHttpServer::Reply::text(deeplyNested(25000), 200, "application/json");
    FakeHttpServer::Reply keys = FakeHttpServer::Reply::text(manyKeys(5000), 200, "application/json");
    // Valid for the calls that read it, followed by 400 spaces. At one byte every 50 ms its 434
    // bytes take about 21.7 seconds, against a whole-call limit of 1.5.
    FakeHttpServer::Reply slow = FakeHttpServer::Reply::text(R"({"id":"x","status":"ok","door":{}})" +
                                                                 QByteArray(400, ' '),
                                                             200, "application/json");
    slow.chunkSize = 1;
    slow.chunkInterval = 50ms;  // never idle for the receive limit, never done within the whole limit
    EndlessPlayer endless;
    // One kind of reply and what it must lead to. readerMessage applies to the calls that read the
    // body, message to the rest.
    struct Hostile {
        const char* what;
        std::optional<FakeHttpServer::Reply> reply;  // none: the endless player
        std::optional<QString> readerMessage;        // none: the call may succeed
        std::optional<QString> message;              // for every call
    };
    // Nesting and key count are caught while reading the JSON, so they have no expectation for
    // calls that skip it. Size and time are limits on the transfer itself and end every call in
    // the table.
    const std::vector<Hostile> hostile{
        {"deep nesting", deep, unreadable, std::nullopt},
        {"many keys", keys, unreadable, std::nullopt},
        {"endless body", std::nullopt, tooLarge, tooLarge},
        {"slow body", slow, kTimedOut, kTimedOut},
    };

    for (const auto& h : hostile) {
        FakeHttpServer player;
        ASSERT_TRUE(player.listen());
        if (h.reply)
            player.setDefaultReply(*h.reply);
        // The endless player is shared by all its calls, while each other reply has a server of
        // its own.
        const quint16 port = h.reply ? player.port() : endless.port();
        for (const auto& c : calls) {
            SCOPED_TRACE(testing::Message() << h.what << " to " << c.what);
            DeviceApi api(timeouts);
            // Taken after the client is built, so its fixed cost is not counted as growth caused
            // by the reply.
            const qint64 heapBefore = liveHeapBytes();
            qint64 heapPeak = heapBefore;
            // The longest time the window's thread spent away from its event
            // loop, less the time it only waited for a processor (the load of
            // the machine is not the call's doing).
            std::chrono::nanoseconds longestGap{0};
            QElapsedTimer sinceTick;
            std::chrono::nanoseconds queuedAtTick = runQueueDelay();
            QTimer ticker;
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                // Takes the time since the last tick and subtracts the part spent queued for a
                // processor: a gap of 40 ms with 30 ms of queueing counts as 10. Both readings
                // restart here, so each tick measures its own interval.
                const std::chrono::nanoseconds queued = runQueueDelay();
                const std::chrono::nanoseconds gap{sinceTick.nsecsElapsed()};
                sinceTick.restart();
                longestGap = std::max(longestGap, gap - (queued - queuedAtTick));
                queuedAtTick = queued;
                heapPeak = std::max(heapPeak, liveHeapBytes());
            });
            // While the thread is free the gaps stay near this 5 ms interval. A parse or copy that
            // held the thread would delay the next tick and show up as one long gap.
            ticker.start(5);
            sinceTick.start();
            // Stays empty if the call succeeds, which is allowed for the calls that do not read
            // the reply.
            std::optional<QString> message;
            try {
                // Within the call's whole limit: a slow body that it did not
                // end would take twenty seconds.
                runTask(c.call(api, "127.0.0.1", port), 10s);
            } catch (const DeviceApiException& e) {
                message = e.message();
            }
            ticker.stop();
            EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(longestGap).count(), 250)
                << "the window's thread was held";
            // A reading of zero switches the check off, as there is no baseline to compare with.
            // Otherwise the growth seen at the ticks must stay under 32 MiB, even for the body
            // that does not end.
            if (heapBefore > 0)
                EXPECT_LT(heapPeak - heapBefore, 32ll << 20) << "live heap growth";
            // Calls that read the body are held to the reader's text. For the others there is a
            // text to compare in the endless and slow cases; with deep nesting or many keys it is
            // enough that the call ended.
            if (c.readsReply && h.readerMessage)
                EXPECT_EQ(message, h.readerMessage);
            else if (h.message)
                EXPECT_EQ(message, h.message);
        }
    }
}
