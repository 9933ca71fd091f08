/*
 * Exercises HttpClient over real loopback sockets: each fixture test scripts a peer, sends a
 * request, and checks both what came back and what the peer saw. Requests start when send() or
 * get() is called and return a task; runTask drives that task to its response or its
 * HttpException, and failureOf reduces the exception to its Kind. FakeHttpServer plays the
 * well-behaved and the slow peers, while raw sockets and a listener with a full backlog play those
 * that break the protocol or never accept. Request counts on the server prove what was not sent,
 * so their order relative to clearRequests() matters. The last two tests turn to the helpers
 * themselves, since the client tests rest on their behaviour.
 */
#include "platform/http_client.h"

#include "support/coro_test_helpers.h"
#include "support/fake_http_server.h"
#include "support/full_backlog_listener.h"
#include "support/live_heap.h"
#include "support/raw_http_peer.h"
#include "support/test_tls.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <functional>

#include <sys/socket.h>
#include <memory>

using namespace std::chrono_literals;
using Kind = HttpException::Kind;

// Lets failed expectations name the kind.
void PrintTo(HttpException::Kind kind, std::ostream* out)
{
    *out << HttpException::describe(kind);
}

namespace {

// Runs a request and returns the kind of its failure (fails the test when it succeeds).
std::optional<Kind> failureOf(HttpClient& client, HttpRequest request)
{
    // Only HttpException is turned into a value; an exception of another type passes through to
    // the test and fails it there.
    try {
        runTask(client.send(std::move(request)));
    } catch (const HttpException& e) {
        return e.kind();
    }
    // An empty optional equals no Kind, so the EXPECT_EQ around the call is what reports the
    // unexpected success. The helper records no failure itself, and a caller that ignored the
    // result would notice nothing.
    return std::nullopt;
}

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port. The number has to be read before close(), because
    // a server that no longer listens reports port 0.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Describes a generated file so that a test can compare what the server received without holding
// the contents in memory. A file that could not be opened gives a default BigFile: empty path,
// size 0 and empty digest.
struct BigFile {
    QString path;
    qint64 size = 0;
    QByteArray sha256;  // hex
};

// Writes `size` bytes of a repeatable pseudo-random pattern, 1 MiB at a time.
BigFile writeBigFile(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The digest is built from the same blocks that are written, so even a 200 MiB file needs only
    // one 1 MiB buffer and is never read back.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(1 << 20, Qt::Uninitialized);
    // The xorshift steps below map zero to zero, so the starting state must not be zero. As the
    // seed is fixed, files of equal size have equal contents, and a shorter file is a prefix of a
    // longer one.
    quint64 state = 0x9E3779B97F4A7C15ull;
    for (qint64 written = 0; written < size;) {
        auto* words = reinterpret_cast<quint64*>(block.data());
        // The block is filled whole, 131072 words of 8 bytes, even when only part of it will be
        // used.
        for (qsizetype i = 0; i < block.size() / 8; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            words[i] = state;
        }
        // The last block may be partial: 300000 bytes take one pass with n = 300000, while 3 MiB
        // take three full passes. A size of 0 skips the loop and leaves an empty file with the
        // digest of no data.
        const qint64 n = std::min<qint64>(block.size(), size - written);
        file.write(block.constData(), n);
        hash.addData(QByteArrayView(block).first(n));
        written += n;
    }
    return {path, size, hash.result().toHex()};
}

// Gives each test a listening server and a client of its own, so replies, request counts and
// connection counts start afresh and don't leak from one test to the next.
class HttpClientTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can build URLs from
    // the server without checking that it listens.
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    FakeHttpServer server;
    // Declared after the server and therefore destroyed before it: requests still open when a test
    // ends lose their client while the peer exists. Tests that need shorter limits set them on the
    // request or create their own client.
    HttpClient client{HttpTimeouts{5s, 30s, 10s}};
};

}  // namespace

// ---- replies -------------------------------------------------------------------

TEST_F(HttpClientTest, ReadsRepliesAsJsonTextOrBytes)
{
    // Keys are deliberately out of alphabetical order and 2.0 is written with its fraction, so
    // that sorting the keys or collapsing reals to integers would show in the dump.
    server.setReply("GET", "/json", FakeHttpServer::Reply::text(R"({"zeta":1,"alpha":2.0,"mid":[true,null]})",
                                                                200, "application/json; charset=utf-8"));
    server.setReply("GET", "/text", FakeHttpServer::Reply::text("Café « ouvert »"));
    // The explicit length 7 is needed because the data starts with a NUL: built from the bare
    // literal, the array would stop there and be empty. The CR LF and the final NUL check that
    // nothing is trimmed or converted.
    const QByteArray binary("\x00\x01\xff\xfe\r\n\x00", 7);
    server.setReply("GET", "/bytes", FakeHttpServer::Reply::text(binary, 200, "application/octet-stream"));

    const HttpResponse json = runTask(client.get(server.url("/json")));
    EXPECT_EQ(json.statusCode, 200);
    EXPECT_TRUE(json.isJson());
    // ordered_json keeps the keys in the order received; the plain json type would sort them into
    // alpha, mid, zeta and break the comparison below.
    const nlohmann::ordered_json value = json.json();
    EXPECT_EQ(value.dump(), R"({"zeta":1,"alpha":2.0,"mid":[true,null]})");  // key order, integer vs real
    EXPECT_TRUE(value["zeta"].is_number_integer());
    EXPECT_TRUE(value["alpha"].is_number_float());

    const HttpResponse text = runTask(client.get(server.url("/text")));
    EXPECT_FALSE(text.isJson());
    EXPECT_EQ(text.mediaType(), "text/plain");
    EXPECT_EQ(text.text(), QStringLiteral("Café « ouvert »"));
    // Parsing happens on request and reports the JSON library's own exception, not an
    // HttpException: the exchange itself succeeded, so code that calls json() has this second type
    // to handle.
    EXPECT_THROW(text.json(), nlohmann::json::parse_error);

    const HttpResponse bytes = runTask(client.get(server.url("/bytes")));
    EXPECT_EQ(bytes.bytes(), binary);
    // The name is given in lower case on purpose, since HTTP header names compare without regard
    // to case.
    EXPECT_EQ(bytes.header("content-type"), QByteArray("application/octet-stream"));
}

TEST_F(HttpClientTest, SendsHeadersQueryAndJsonBody)
{
    server.setReply("POST", "/v1/places:searchText", FakeHttpServer::Reply::json({{"places", nlohmann::json::array()}}));

    // The URL already carries a query, so the parameters added below must join it; the check on
    // "fixed" fails if they replace it.
    HttpRequest request = HttpRequest::post(server.url("/v1/places:searchText?fixed=1"));
    request.addHeader("X-Goog-Api-Key", "key-123")
        .addHeader("Authorization", "Basic dG9rZW46")
        .addQuery("q", "a+b c&d=é/?")
        .addQuery("type[]", "stop_area")
        .setJsonBody(nlohmann::ordered_json{{"textQuery", "Café"}, {"languageCode", "fr"}});
    const HttpResponse response = runTask(client.send(std::move(request)));
    EXPECT_EQ(response.statusCode, 200);

    ASSERT_EQ(server.requestCount(), 1);
    // Works on a copy of the recorded request, so the checks below don't depend on how long the
    // list returned by requests() lives.
    const FakeHttpServer::Request seen = server.requests().front();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/v1/places:searchText");
    EXPECT_EQ(seen.queryValue("fixed"), QStringLiteral("1"));
    EXPECT_EQ(seen.queryValue("q"), QStringLiteral("a+b c&d=é/?"));
    EXPECT_EQ(seen.queryValue("type[]"), QStringLiteral("stop_area"));
    // The decoded value alone would not prove the escaping. In the raw query a bare "+" may be
    // read as a space and a bare "&" would start another parameter, so both must be
    // percent-encoded, the space as %20 and "é" as its two UTF-8 bytes C3 A9.
    EXPECT_TRUE(seen.rawQuery.contains("a%2Bb%20c%26d%3D%C3%A9")) << seen.rawQuery.constData();
    EXPECT_EQ(seen.header("x-goog-api-key"), QByteArray("key-123"));
    EXPECT_EQ(seen.header("Authorization"), QByteArray("Basic dG9rZW46"));
    EXPECT_EQ(seen.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(seen.body, R"({"textQuery":"Café","languageCode":"fr"})");
    EXPECT_FALSE(seen.header("Cookie").has_value());
}

TEST_F(HttpClientTest, ReturnsErrorStatusesWithTheirBodies)
{
    // Covers client and server errors, with and without a body, and one body that is not ASCII.
    const struct {
        int status;
        QByteArray body;
    } cases[] = {
        {400, R"({"message":"manifest invalide"})"},
        {401, "refusé"},
        {404, ""},
        {500, "boom"},
        {503, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server.setReply("GET", "/status", FakeHttpServer::Reply::text(c.body, c.status));
        // An HTTP error status is an ordinary result: were it thrown as an exception, runTask
        // would pass it on and end the test here. Callers therefore have to look at isSuccess() or
        // statusCode themselves.
        const HttpResponse response = runTask(client.get(server.url("/status")));
        EXPECT_EQ(response.statusCode, c.status);
        EXPECT_FALSE(response.isSuccess());
        EXPECT_EQ(response.body, c.body);
    }
}

TEST_F(HttpClientTest, FollowsRedirectsOnlyWhenAsked)
{
    FakeHttpServer::Reply moved = FakeHttpServer::Reply::text("moved", 302);
    moved.headers.append({"Location", server.url("/new").toEncoded()});
    server.setReply("GET", "/old", moved);
    server.setReply("GET", "/new", FakeHttpServer::Reply::text("here"));

    // Not following is the default: the 302 itself comes back with its Location and body, and the
    // count of 1 shows that /new was not fetched.
    const HttpResponse direct = runTask(client.get(server.url("/old")));
    EXPECT_EQ(direct.statusCode, 302);
    EXPECT_EQ(direct.header("Location"), server.url("/new").toEncoded());
    EXPECT_EQ(direct.body, "moved");
    EXPECT_EQ(server.requestCount(), 1);

    HttpRequest follow = HttpRequest::get(server.url("/old"));
    follow.followRedirects = true;
    const HttpResponse followed = runTask(client.send(std::move(follow)));
    EXPECT_EQ(followed.statusCode, 200);
    EXPECT_EQ(followed.body, "here");
    // Qt now and then sends the redirected GET twice before following it, so
    // only the last request is pinned down.
    EXPECT_EQ(server.requests().back().path, "/new");
}

TEST_F(HttpClientTest, FollowsAtMostTheAllowedRedirects)
{
    // /hop/N redirects to /hop/N-1 (relative), /hop/0 answers.
    for (int n = 0; n <= 8; ++n) {
        FakeHttpServer::Reply reply = FakeHttpServer::Reply::text("end");
        if (n > 0) {
            reply = FakeHttpServer::Reply::text("moved", n % 2 ? 302 : 307);
            // A relative Location replaces the last segment of the current path, so "4" received
            // from /hop/5 leads to /hop/4. Alternating 302 and 307 takes both status codes through
            // the same chain.
            reply.headers.append({QByteArray("Location"), QByteArray::number(n - 1)});
        }
        server.setReply("GET", QStringLiteral("/hop/%1").arg(n), reply);
    }
    // The pairs sit on both sides of the limit: as many hops as allowed succeeds, one more fails,
    // and a limit of 0 refuses the first redirect but still accepts a direct answer.
    struct Case {
        int hops;
        int maxRedirects;
        bool succeeds;
    } cases[] = {{0, 0, true}, {1, 0, false}, {5, 5, true}, {6, 5, false}, {8, 20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hops << " hops, at most " << c.maxRedirects);
        // Counts are checked for each case, so the requests of the previous one must go first.
        server.clearRequests();
        HttpRequest request = HttpRequest::get(server.url(QStringLiteral("/hop/%1").arg(c.hops)));
        request.followRedirects = true;
        request.maxRedirects = c.maxRedirects;
        if (c.succeeds) {
            EXPECT_EQ(runTask(client.send(request)).body, "end");
            // Each hop costs one request and the final answer another: 5 hops make 6 requests.
            EXPECT_EQ(server.requestCount(), c.hops + 1);
        } else {
            EXPECT_EQ(failureOf(client, request), Kind::TooManyRedirects);
            // The limit counts redirects followed, not requests. With 6 hops and a limit of 5,
            // /hop/6 down to /hop/1 are fetched, 6 requests, and the redirect from /hop/1 to
            // /hop/0 is the one refused.
            EXPECT_EQ(server.requestCount(), c.maxRedirects + 1);
        }
    }
}

TEST_F(HttpClientTest, RedirectsKeepHeadersToTheirOriginOnly)
{
    FakeHttpServer other;  // another port: another origin
    ASSERT_TRUE(other.listen());
    other.setReply("GET", "/there", FakeHttpServer::Reply::text("there"));
    server.setReply("GET", "/here", FakeHttpServer::Reply::text("here"));
    FakeHttpServer::Reply away = FakeHttpServer::Reply::text("", 302);
    // The absolute Location names the other server's port, which makes the hop cross-origin
    // although the host stays the same.
    away.headers.append({"Location", other.url("/there").toEncoded()});
    server.setReply("GET", "/away", away);
    FakeHttpServer::Reply near = FakeHttpServer::Reply::text("", 303);
    near.headers.append({QByteArray("Location"), QByteArray("/here")});
    server.setReply("POST", "/near", near);

    HttpRequest toOther = HttpRequest::get(server.url("/away"));
    toOther.followRedirects = true;
    toOther.addHeader("Authorization", "Bearer secret").addHeader("X-Key", "k");
    EXPECT_EQ(runTask(client.send(toOther)).body, "there");
    ASSERT_EQ(other.requestCount(), 1);
    // Both headers must be gone, the standard Authorization and the custom X-Key: the client can't
    // know which of a caller's headers carry credentials. The request itself still has to arrive,
    // hence the count checked first.
    EXPECT_FALSE(other.requests()[0].header("Authorization"));
    EXPECT_FALSE(other.requests()[0].header("X-Key"));

    // A 303 of a POST goes on as a GET without body, to the same origin with its headers.
    server.clearRequests();
    HttpRequest post = HttpRequest::post(server.url("/near"));
    post.followRedirects = true;
    post.addHeader("Authorization", "Bearer secret");
    post.setJsonBody({{"a", 1}});
    EXPECT_EQ(runTask(client.send(post)).body, "here");
    const auto requests = server.requests();
    // The first entry is the POST to /near and the second the request made after the 303. The size
    // is asserted because the lines below index the second entry.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].bodySize, 0);
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer secret");

    // Never from https down to http.
    test_tls::trustAuthority();
    // The test authority is trusted beforehand so that the TLS exchange can succeed; otherwise a
    // certificate failure would end the request before the redirect was seen.
    FakeHttpServer secure;
    ASSERT_TRUE(secure.listen());
    secure.useTls(test_tls::serverCertificate(), test_tls::serverKey());
    FakeHttpServer::Reply down = FakeHttpServer::Reply::text("", 301);
    down.headers.append({"Location", server.url("/here").toEncoded()});
    secure.setReply("GET", "/down", down);
    // Starts the plain server's count at zero, so that the final check proves the http target was
    // not contacted at all. The one request on the secure server shows that the refusal came after
    // its reply.
    server.clearRequests();
    HttpRequest insecure = HttpRequest::get(secure.url("/down"));
    insecure.followRedirects = true;
    EXPECT_EQ(failureOf(client, insecure), Kind::InsecureRedirect);
    EXPECT_EQ(secure.requestCount(), 1);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(HttpClientTest, CapsTheResponseBody)
{
    const QByteArray big(20000, 'x');
    server.setReply("GET", "/sized", FakeHttpServer::Reply::text(big));
    FakeHttpServer::Reply unsized = FakeHttpServer::Reply::text(big);
    unsized.closeDelimited = true;  // no Content-Length: only the bytes read tell
    // With 4000-byte pieces the cap of 10000 is passed by the third one, at 12000 bytes, so the
    // limit has to act in the middle of the body rather than at its end.
    unsized.chunkSize = 4000;
    server.setReply("GET", "/unsized", unsized);

    // The same cap must hold in both ways of framing a body: /sized announces its 20000 bytes in
    // advance, /unsized ends only when the connection closes.
    for (const char* path : {"/sized", "/unsized"}) {
        SCOPED_TRACE(path);
        HttpRequest capped = HttpRequest::get(server.url(path));
        capped.maxResponseBytes = 10000;
        EXPECT_EQ(failureOf(client, capped), Kind::ResponseTooLarge);

        HttpRequest roomy = HttpRequest::get(server.url(path));
        // A cap equal to the body's size must let it through: the limit is the largest size
        // accepted, not the first one refused.
        roomy.maxResponseBytes = big.size();
        EXPECT_EQ(runTask(client.send(roomy)).body, big);
    }
}

// ---- failures --------------------------------------------------------------------

TEST_F(HttpClientTest, EachStallEndsWithItsOwnKindOfTimeout)
{
    // One stalling peer per phase: this listener leaves the connect pending, the next server
    // accepts but doesn't read, and the replies scripted further down are silent, late or slow.
    FullBacklogListener unaccepting;
    ASSERT_TRUE(unaccepting.isReady());
    FakeHttpServer unread;
    ASSERT_TRUE(unread.listen());
    unread.setMode(FakeHttpServer::Mode::NeverRead);

    FakeHttpServer::Reply silent;
    silent.neverAnswer = true;
    server.setReply("POST", "/silent", silent);
    FakeHttpServer::Reply late = FakeHttpServer::Reply::text("late");
    // A delay of 800 ms against limits of 250 ms leaves a wide margin, so a slow machine doesn't
    // turn the expected timeout into an answer.
    late.delay = 800ms;
    server.setReply("GET", "/late", late);
    FakeHttpServer::Reply stalledBody = FakeHttpServer::Reply::text(QByteArray(4000, 'x'));
    stalledBody.chunkSize = 1000;
    stalledBody.chunkInterval = 800ms;  // headers at once, then a long pause
    server.setReply("GET", "/stalled-body", stalledBody);
    FakeHttpServer::Reply trickle = FakeHttpServer::Reply::text(QByteArray(8000, 't'));
    trickle.chunkSize = 1000;
    trickle.chunkInterval = 100ms;  // never idle for long, 800 ms in all
    server.setReply("GET", "/trickle", trickle);

    // Connect, send and receive limits all get the same 250 ms, so the duration can't tell them
    // apart: only the Kind shows which phase the client believed it was in.
    auto limited = [](QUrl url, QByteArray method = "GET", QByteArray body = {}) {
        HttpRequest request;
        request.method = method;
        request.url = url;
        request.body = body;
        request.connectTimeout = 250ms;
        request.sendTimeout = 250ms;
        request.receiveTimeout = 250ms;
        return request;
    };
    HttpRequest whole = limited(server.url("/trickle"));
    // Pieces come every 100 ms, well under the 250 ms receive limit, so the idle limit never fires
    // and only the 400 ms total can end this request.
    whole.totalTimeout = 400ms;
    const struct {
        const char* what;
        HttpRequest request;
        Kind expected;
    } cases[] = {
        {"connect hangs", limited(unaccepting.url("/info")), Kind::ConnectTimeout},
        // The peer never reads: a body larger than what the socket buffers hold stalls.
        {"upload never read", limited(unread.url("/playlist"), "POST", QByteArray(48 << 20, 'u')), Kind::SendTimeout},
        {"request never answered", limited(server.url("/silent"), "POST", "{}"), Kind::ReceiveTimeout},
        {"answer too late", limited(server.url("/late")), Kind::ReceiveTimeout},
        {"body stalls", limited(server.url("/stalled-body")), Kind::ReceiveTimeout},
        {"body trickles past the whole limit", whole, Kind::TotalTimeout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Started before the request is sent, so the measured time includes the whole limit and
        // the lower bound below is a fair one.
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_EQ(failureOf(client, c.request), c.expected);
        // Well below the 5, 30 and 10 second limits of the fixture's client: a request that
        // ignored its own limits and fell back on those would be caught here.
        EXPECT_LT(elapsed.elapsed(), 3000);
        // Precise timers: a limit never ends a request early.
        EXPECT_GE(elapsed.elapsed(), c.expected == Kind::TotalTimeout ? 400 : 250);
    }
    // Only the upload case goes to this server. Its connection was accepted, which places the
    // stall in the sending phase, and no request was ever read from it.
    EXPECT_EQ(unread.connectionCount(), 1);
    EXPECT_EQ(unread.requestCount(), 0);
}

TEST_F(HttpClientTest, ReceiveTimeoutIsAnIdleLimit)
{
    // 8 pieces 100 ms apart: far longer than 300 ms in all, never 300 ms idle.
    FakeHttpServer::Reply slow = FakeHttpServer::Reply::text(QByteArray(8000, 's'));
    slow.chunkSize = 1000;
    slow.chunkInterval = 100ms;
    server.setReply("GET", "/slow", slow);

    HttpRequest request = HttpRequest::get(server.url("/slow"));
    // Three times the gap between pieces. Were the limit not restarted by incoming data, the
    // request would end at 300 ms with part of the body.
    request.receiveTimeout = 300ms;
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(runTask(client.send(request)).body.size(), 8000);
    // Eight pieces have seven gaps of 100 ms between them, so a complete body can't arrive in less
    // than about 700 ms. This proves that the reply really outlasted the limit.
    EXPECT_GE(elapsed.elapsed(), 700);
}

TEST_F(HttpClientTest, ConnectionFailuresHaveTheirKinds)
{
    EXPECT_EQ(failureOf(client, HttpRequest::get(QUrl(QStringLiteral("http://127.0.0.1:%1/info").arg(closedPort())))),
              Kind::ConnectionRefused);

    // Servers that break off the exchange, each failure with its own French text.
    struct Case {
        // Each case is what the peer does once it has the request, the kind expected from it and
        // the exact text of the exception.
        const char* what;
        std::function<void(QTcpSocket*)> onRequest;
        Kind kind;
        const char* text;
    } cases[] = {
        {"reset",
         [](QTcpSocket* socket) {
             const linger hard{1, 0};  // close with a reset, not a graceful end
             ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
             // The linger option has to be set before this call, as it only influences how the
             // socket is closed.
             socket->abort();
         },
         Kind::ConnectionReset,
         "connexion interrompue par l'appareil distant"},
        {"closed", [](QTcpSocket* socket) { socket->disconnectFromHost(); }, Kind::ClosedWithoutReply,
         "connexion fermée par l'appareil distant sans réponse"},
        {"cut short",
         [](QTcpSocket* socket) {
             // Announces 100 bytes and delivers the 5 of "short". The valid head is what separates
             // this case from a connection closed without any reply.
             socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort");
             socket->disconnectFromHost();
         },
         Kind::IncompleteReply, "réponse interrompue avant la fin"},
        {"not HTTP",
         [](QTcpSocket* socket) {
             // The line is complete and ends in a blank line, but it is no HTTP status line, so
             // the failure is about the format and not about missing data.
             socket->write("SSH-2.0-OpenSSH\r\n\r\n");
             socket->disconnectFromHost();
         },
         Kind::InvalidReply, "réponse HTTP invalide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh listener for each case keeps a connection broken by one case from affecting the
        // next. The callbacks may capture it and the case by reference because the request is
        // finished before the loop moves on.
        QTcpServer rude;
        ASSERT_TRUE(rude.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&rude, &QTcpServer::newConnection, &rude, [&rude, &c] {
            QTcpSocket* socket = rude.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &c] {
                // The blank line ends the head, and a GET has no body, so the peer acts only once
                // it has the request. Acting earlier would test a failure during sending instead.
                if (socket->readAll().contains("\r\n\r\n"))
                    c.onRequest(socket);
            });
        });
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/info").arg(rude.serverPort()));
        try {
            runTask(client.get(url));
            // runTask returning means that no exception came; this line is what turns that into a
            // test failure.
            ADD_FAILURE() << "no failure";
        } catch (const HttpException& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_STREQ(e.what(), c.text);
            // The text must not contain the peer's address, so it can be shown as it is.
            EXPECT_EQ(QByteArray(e.what()).indexOf("127.0.0.1"), -1);
        }
    }
}

TEST_F(HttpClientTest, CallerCancelsAtAnyTime)
{
    FakeHttpServer::Reply silent;
    silent.neverAnswer = true;
    server.setReply("GET", "/silent", silent);

    // Cancelled while waiting for the answer.
    CancelToken token;
    HttpRequest request = HttpRequest::get(server.url("/silent"));
    // The request receives the token by assignment and the test cancels through its own variable,
    // so the two have to refer to the same cancellation state.
    request.cancelToken = token;
    auto task = client.send(request);
    // Waiting until the server has the request makes sure that cancel() hits the wait for the
    // answer and not an earlier phase. It also shows that the request runs before anyone awaits
    // its task.
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(client.requestsInFlight(), 1);
    token.cancel();
    try {
        runTask(std::move(task));
        ADD_FAILURE() << "no failure";
    } catch (const HttpException& e) {
        EXPECT_EQ(e.kind(), Kind::Cancelled);
        EXPECT_STREQ(e.what(), "requête annulée");
    }
    // The client must let go of a cancelled request at once, not when its timeout would have come.
    EXPECT_EQ(client.requestsInFlight(), 0);

    // Already cancelled: nothing is sent.
    EXPECT_EQ(failureOf(client, request), Kind::Cancelled);
    // Turns the event loop for a moment so that a request sent by mistake would reach the server;
    // checking the count immediately could pass too early. The count stays at 1, from the first
    // request.
    processEventsFor(50ms);
    EXPECT_EQ(server.requestCount(), 1);

    // Cancelling one request leaves the others alone.
    server.setReply("GET", "/late", [] {
        FakeHttpServer::Reply r = FakeHttpServer::Reply::text("done");
        r.delay = 200ms;
        return r;
    }());
    CancelToken other;
    HttpRequest cancelled = HttpRequest::get(server.url("/silent"));
    // Only this request carries the new token. The second one has none and must complete normally
    // on the same client.
    cancelled.cancelToken = other;
    auto first = client.send(cancelled);
    auto second = client.get(server.url("/late"));
    ASSERT_TRUE(server.waitForRequests(2));
    other.cancel();
    EXPECT_THROW(runTask(std::move(first)), HttpException);
    EXPECT_EQ(runTask(std::move(second)).body, "done");
}

// The upload's own progress report may cancel it (as a Cancel button does
// while the body goes out): the request ends as cancelled, nothing more.
TEST_F(HttpClientTest, CancelFromTheProgressReport)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const BigFile file = writeBigFile(dir.filePath("clip.mp4"), 8 << 20);
    server.setReply("POST", "/playlist", FakeHttpServer::Reply::json({{"status", "ok"}}));
    CancelToken token;
    HttpRequest request = HttpRequest::post(server.url("/playlist"));
    request.multipart.push_back(HttpFormPart::file("clip.mp4", file.path, "clip.mp4"));
    request.cancelToken = token;
    int reportsAfterCancel = 0;
    // Cancels once more than 1 MiB of the 8 MiB file's upload has been reported, so from inside
    // the client's own call. Later reports are counted instead of cancelling again; the client
    // must not call back after the caller has given up.
    request.onUploadProgress = [&](qint64 sent, qint64) {
        if (token.isCancelled())
            ++reportsAfterCancel;
        else if (sent > (1 << 20))
            token.cancel();
    };
    EXPECT_EQ(failureOf(client, request), Kind::Cancelled);
    EXPECT_EQ(reportsAfterCancel, 0);
    EXPECT_EQ(client.requestsInFlight(), 0);
    // Gives data already under way time to arrive before the server's count is read.
    processEventsFor(100ms);
    EXPECT_EQ(server.requestCount(), 0);  // never read whole
}

TEST_F(HttpClientTest, DestroyingTheClientCancelsItsRequests)
{
    FakeHttpServer::Reply silent;
    silent.neverAnswer = true;
    server.setReply("POST", "/silent", silent);

    // Held by pointer, unlike the fixture's client, because the test has to destroy it while one
    // of its tasks is still pending.
    auto owned = std::make_unique<HttpClient>(HttpTimeouts{5s, 5s, 5s});
    HttpRequest upload = HttpRequest::post(server.url("/silent"));
    upload.multipart.push_back(HttpFormPart::field("manifest", "{}", "application/json", "manifest.json"));
    int progressCalls = 0;
    upload.onUploadProgress = [&progressCalls](qint64, qint64) { ++progressCalls; };
    auto pendingUpload = owned->send(upload);
    // No reply is scripted for this path, so the server answers 404. This gives one finished and
    // one unfinished request at the moment the client goes away.
    auto pendingGet = owned->get(server.url("/silent-too"));
    ASSERT_TRUE(server.waitForRequests(2));
    ASSERT_TRUE(waitUntil([&] { return owned->requestsInFlight() == 1; }));  // the GET was answered (404)

    owned.reset();
    try {
        // The task outlives its client and must still end. The 2 s allowed here are below the
        // client's 5 s limits, so an ordinary timeout can't pass for the cancellation.
        runTask(std::move(pendingUpload), 2s);
        ADD_FAILURE() << "no failure";
    } catch (const HttpException& e) {
        EXPECT_EQ(e.kind(), Kind::Cancelled);
    }
    // A response that arrived before the client was destroyed stays available through its task,
    // even though it is only collected now.
    EXPECT_EQ(runTask(std::move(pendingGet)).statusCode, 404);
    EXPECT_GT(progressCalls, 0);
}

// A sweep of the network: one client per probe, all at once, each with short
// limits. Silent addresses cost no more than the limit, whatever their number.
TEST_F(HttpClientTest, ManyProbesRunAtOnce)
{
    FullBacklogListener unaccepting;
    ASSERT_TRUE(unaccepting.isReady());
    server.setReply("GET", "/info", FakeHttpServer::Reply::json({{"id", "ab12"}}));

    constexpr int probes = 64;
    // Clients are kept in a vector declared before the tasks, so they outlive them: local
    // variables are destroyed in reverse order.
    std::vector<std::unique_ptr<HttpClient>> clients;
    std::vector<QCoro::Task<HttpResponse>> tasks;
    QElapsedTimer elapsed;
    elapsed.start();
    for (int i = 0; i < probes; ++i) {
        // Limits long enough for a loaded machine to answer the live probes.
        clients.push_back(std::make_unique<HttpClient>(HttpTimeouts{1500ms, 1500ms, 1500ms}));
        // Odd indexes go to the silent listener and even ones to the live server, 32 of each,
        // interleaved so that live probes are started among hanging ones.
        HttpRequest probe = HttpRequest::get((i % 2 ? unaccepting.url("/info") : server.url("/info")));
        probe.addHeader("accept", "application/json");
        probe.maxResponseBytes = 64 * 1024;
        tasks.push_back(clients.back()->send(std::move(probe)));
    }
    int answered = 0;
    int timedOut = 0;
    // Awaiting the tasks one after another doesn't serialise them: all were started above, and the
    // event loop that runs for one of them advances the others too.
    for (auto& task : tasks) {
        try {
            answered += runTask(std::move(task)).json()["id"] == "ab12";
        } catch (const HttpException& e) {
            // Only a connect timeout counts. A probe that failed in another way adds to neither
            // counter, and the totals below then fall short of 32.
            timedOut += e.kind() == Kind::ConnectTimeout;
        }
    }
    EXPECT_EQ(answered, probes / 2);
    EXPECT_EQ(timedOut, probes / 2);
    // All at once: about one limit in all, not one per silent probe.
    EXPECT_LT(elapsed.elapsed(), 6000);
}

// ---- multipart -------------------------------------------------------------------

TEST_F(HttpClientTest, SendsMultipartPartsInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const BigFile clip = writeBigFile(dir.filePath("clip.mov"), 300000);
    const BigFile photo = writeBigFile(dir.filePath("photo"), 1000);
    const BigFile picture = writeBigFile(dir.filePath("picture.png"), 500);
    server.setReply("POST", "/playlist", FakeHttpServer::Reply::json({{"status", "ok"}}));

    HttpRequest request = HttpRequest::post(server.url("/playlist"));
    request.addQuery("face", "B");
    // The manifest is kept in a variable because its digest, size and bytes are all compared with
    // the first part received.
    const QByteArray manifest = R"({"version":"2024-01-01T00:00:00Z","items":[]})";
    request.multipart = {
        HttpFormPart::field("manifest", manifest, "application/json; charset=utf-8", "manifest.json"),
        HttpFormPart::file("clip.mov", clip.path, "clip.mov", "video/quicktime"),
        HttpFormPart::file("photo", photo.path, "photo"),              // no ending: octet-stream
        HttpFormPart::file("pic \"1\".png", picture.path, "pic \"1\".png"),  // type from the name
        HttpFormPart::field("note", "plain field"),
    };
    const HttpResponse response = runTask(client.send(request));
    EXPECT_EQ(response.json()["status"], "ok");

    ASSERT_EQ(server.requestCount(), 1);
    const FakeHttpServer::Request seen = server.requests().front();
    EXPECT_EQ(seen.queryValue("face"), QStringLiteral("B"));
    EXPECT_TRUE(seen.header("Content-Type")->startsWith("multipart/form-data; boundary="));
    // Fatal on purpose: the loop and the checks below index the parts and would run past the end
    // if one were missing.
    ASSERT_EQ(seen.parts.size(), 5u);
    // Quotes inside a name are expected as %22, in both the name and the file name, since a bare
    // quote would end the quoted value. The plain field has neither file name nor type, and its 11
    // bytes are the length of "plain field".
    const struct {
        QByteArray name, fileName, contentType, sha256;
        qint64 size;
    } expected[] = {
        {"manifest", "manifest.json", "application/json; charset=utf-8",
         QCryptographicHash::hash(manifest, QCryptographicHash::Sha256).toHex(), manifest.size()},
        {"clip.mov", "clip.mov", "video/quicktime", clip.sha256, clip.size},
        {"photo", "photo", "application/octet-stream", photo.sha256, photo.size},
        {"pic %221%22.png", "pic %221%22.png", "image/png", picture.sha256, picture.size},
        {"note", "", "", QCryptographicHash::hash("plain field", QCryptographicHash::Sha256).toHex(), 11},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const FakeHttpServer::Part& part = seen.parts[i];
        EXPECT_EQ(part.name, expected[i].name);
        EXPECT_EQ(part.fileName, expected[i].fileName);
        EXPECT_EQ(part.contentType, expected[i].contentType);
        EXPECT_EQ(part.size, expected[i].size);
        EXPECT_EQ(part.sha256, expected[i].sha256);
    }
    EXPECT_EQ(seen.parts[0].data, manifest);
    EXPECT_FALSE(seen.parts[1].dataKept);  // larger than what the fake keeps inline
}

// Many files, of every size from nothing to several read blocks, go out as
// exactly the multipart body a player reads: each part's head, its bytes and
// the closing boundary, with a Content-Length that matches.
TEST_F(HttpClientTest, ManyFilesGoOutByteForByte)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The raw peer keeps heads and bodies as received, so the layout is compared byte by byte
    // instead of through the fake server's multipart parser.
    RawHttpPeer player;
    HttpRequest request = HttpRequest::post(QUrl(QStringLiteral("http://127.0.0.1:%1/playlist").arg(player.port())));
    const QByteArray manifest = R"({"items":[]})";
    request.multipart.push_back(HttpFormPart::field("manifest", manifest, "application/json; charset=utf-8",
                                                    "manifest.json"));
    QList<QByteArray> contents;
    // The sizes lie on and around 64 KiB (65536) and 256 KiB (262144), where an error of one byte
    // in block handling would show, plus empty and tiny files and an odd size spanning several
    // blocks.
    const qint64 sizes[] = {0, 1, 2, 1000, 65535, 65536, 262143, 262144, 262145, 700001};
    // 120 files over 10 sizes use each size 12 times, about 19.4 MB in all. Empty files thus come
    // up between full ones, where a reader that took zero bytes for the end of the body would stop
    // early.
    for (int i = 0; i < 120; ++i) {
        const qint64 size = sizes[i % std::size(sizes)];
        const QString name = QStringLiteral("média %1.jpg").arg(i);
        const BigFile file = writeBigFile(dir.filePath(QStringLiteral("f%1").arg(i)), size);
        ASSERT_EQ(file.size, size);
        QFile written(file.path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // Reads the file back from disk, so the expected body is built from the bytes that the
        // client itself will find there.
        contents.append(written.readAll());
        request.multipart.push_back(HttpFormPart::file(name, file.path, name, "image/jpeg"));
    }
    qint64 lastSent = 0;
    qint64 lastTotal = 0;
    // Reports may repeat a value but must not go backwards. The last pair is kept for comparison
    // with the real length of the body.
    request.onUploadProgress = [&](qint64 sent, qint64 total) {
        EXPECT_GE(sent, lastSent);
        lastSent = sent;
        lastTotal = total;
    };
    EXPECT_EQ(runTask(client.send(request)).json()["status"], "ok");

    ASSERT_EQ(player.heads.size(), 1);
    const QByteArray head = player.heads[0];
    const qsizetype at = head.indexOf("boundary=");
    ASSERT_GT(at, 0);
    // Skips the 9 characters of "boundary=" and takes the rest of the header line up to its CR.
    // The boundary is chosen by the client, so the expected body can only be built after the
    // request has been received.
    const QByteArray boundary = head.mid(at + 9).split('\r').first();
    EXPECT_TRUE(head.contains("Content-Type: multipart/form-data; boundary=" + boundary));
    QByteArray expected = "--" + boundary +
        "\r\nContent-Disposition: form-data; name=\"manifest\"; filename=\"manifest.json\"\r\n"
        "Content-Type: application/json; charset=utf-8\r\n\r\n" + manifest + "\r\n";
    for (int i = 0; i < contents.size(); ++i) {
        // Names are expected as plain UTF-8 bytes, so "é" goes out as it is and not
        // percent-encoded as the quotes are.
        const QByteArray name = QStringLiteral("média %1.jpg").arg(i).toUtf8();
        expected += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" +
                    name + "\"\r\nContent-Type: image/jpeg\r\n\r\n" + contents[i] + "\r\n";
    }
    expected += "--" + boundary + "--\r\n";
    // Compares inside EXPECT_TRUE so that a mismatch prints this short message and not two bodies
    // of some 19 MB.
    EXPECT_TRUE(player.bodies[0] == expected) << "the body differs from the expected multipart layout";
    EXPECT_TRUE(head.contains("Content-Length: " + QByteArray::number(expected.size())));
    // Progress covers the complete body, with part heads and boundaries, and not only the bytes of
    // the files. It therefore has to end exactly at the Content-Length.
    EXPECT_EQ(lastSent, expected.size());
    EXPECT_EQ(lastTotal, expected.size());
}

// A player that reads an upload whole and closes without answering gets it
// once: the request fails, it is not sent again on a new connection.
TEST_F(HttpClientTest, ADroppedUploadIsNotSentAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const BigFile file = writeBigFile(dir.filePath("clip.mp4"), 3 << 20);
    RawHttpPeer player(RawHttpPeer::Drop::Close);
    HttpRequest request = HttpRequest::post(QUrl(QStringLiteral("http://127.0.0.1:%1/playlist").arg(player.port())));
    request.multipart.push_back(HttpFormPart::file("clip.mp4", file.path, "clip.mp4"));
    EXPECT_EQ(failureOf(client, request), Kind::ClosedWithoutReply);
    // A second attempt would come on a new connection some time after the failure, so the event
    // loop keeps running before the bodies are counted.
    processEventsFor(300ms);
    EXPECT_EQ(player.bodies.size(), 1);
}

TEST_F(HttpClientTest, UnreadableFileFailsBeforeSending)
{
    HttpRequest request = HttpRequest::post(server.url("/playlist"));
    request.multipart = {HttpFormPart::file("a.jpg", "/nonexistent/a.jpg", "a.jpg")};
    EXPECT_EQ(failureOf(client, request), Kind::LocalFile);
    processEventsFor(50ms);
    // Not even a connection was opened: the unreadable file has to be found before the network is
    // touched, so the peer sees no half-made request.
    EXPECT_EQ(server.connectionCount(), 0);
}

// A file cut short after the request was made ends the upload as a local
// file failure, instead of a body shorter than the length announced.
TEST_F(HttpClientTest, AFileCutShortWhileSentFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const BigFile file = writeBigFile(dir.filePath("clip.mp4"), 4 << 20);
    server.setReply("POST", "/playlist", FakeHttpServer::Reply::json({{"status", "ok"}}));
    HttpRequest request = HttpRequest::post(server.url("/playlist"));
    request.multipart.push_back(HttpFormPart::file("clip.mp4", file.path, "clip.mp4"));
    auto sending = client.send(request);  // the body's sizes are taken now
    // Nothing has run the event loop since send() returned, so the file shrinks from 4 MiB to 1000
    // bytes after its size was taken and before the upload can finish.
    ASSERT_TRUE(QFile::resize(file.path, 1000));
    try {
        runTask(std::move(sending));
        ADD_FAILURE() << "no failure";
    } catch (const HttpException& e) {
        EXPECT_EQ(e.kind(), Kind::LocalFile);
    }
    // The announced length was never reached, so the server has no complete request to record, and
    // the short file can't be mistaken for a good upload.
    EXPECT_EQ(server.requestCount(), 0);
}

// A 200 MB file goes out from disk: it arrives whole while the live heap stays
// far below its size, and the progress reports reach the total.
TEST_F(HttpClientTest, StreamsALargeFileUpload)
{
    constexpr qint64 fileSize = 200ll << 20;
    constexpr qint64 heapBound = 64ll << 20;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const BigFile video = writeBigFile(dir.filePath("video.mp4"), fileSize);
    // Ensures that the file could be created; otherwise the digest comparison below would be about
    // an empty description.
    ASSERT_EQ(video.size, fileSize);
    server.setReply("POST", "/playlist", FakeHttpServer::Reply::json({{"status", "ok"}}));

    HttpRequest request = HttpRequest::post(server.url("/playlist"));
    request.multipart = {
        HttpFormPart::field("manifest", R"({"items":[]})", "application/json; charset=utf-8", "manifest.json"),
        HttpFormPart::file("video.mp4", video.path, "video.mp4", "video/mp4"),
    };
    // Short connect and receive limits: neither may run while the body goes out.
    request.connectTimeout = 2s;
    // With only 2 s for the reply, a receive limit already counting during the upload would end
    // any transfer that takes longer. The send limit is raised to 300 s, beyond the 240 s the test
    // itself waits.
    request.receiveTimeout = 2s;
    request.sendTimeout = 300s;

    // Measured after the file is written and the request is built, so the growth covers the
    // transfer and not the preparation.
    const qint64 heapBefore = liveHeapBytes();
    qint64 heapPeak = heapBefore;
    std::vector<std::pair<qint64, qint64>> progress;
    request.onUploadProgress = [&](qint64 sent, qint64 total) {
        progress.emplace_back(sent, total);
        // Samples at each progress report catch peaks while data moves; the 5 ms timer below adds
        // those between reports. Both run on the event loop, so the peak is the highest sample and
        // not an exact maximum.
        heapPeak = std::max(heapPeak, liveHeapBytes());
    };
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { heapPeak = std::max(heapPeak, liveHeapBytes()); });
    sampler.start(5);

    const HttpResponse response = runTask(client.send(request), 240s);
    sampler.stop();
    EXPECT_EQ(response.statusCode, 200);

    ASSERT_EQ(server.requestCount(), 1);
    const FakeHttpServer::Request seen = server.requests().front();
    ASSERT_EQ(seen.parts.size(), 2u);
    EXPECT_EQ(seen.parts[1].name, "video.mp4");
    EXPECT_EQ(seen.parts[1].size, fileSize);
    EXPECT_EQ(seen.parts[1].sha256, video.sha256);
    // The server shares the process, and so the heap, with the client. Had it kept the body, the
    // 200 MiB would appear in the measurement and hide what the client uses.
    EXPECT_FALSE(seen.bodyKept);

    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, progress.back().second);
    EXPECT_EQ(progress.back().second, seen.bodySize);
    // The body is larger than the file because it also holds the manifest, the part heads and the
    // boundaries.
    EXPECT_GT(seen.bodySize, fileSize);
    // Pairs compare by bytes sent first and by total second, so sorted order means that progress
    // never went back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

#if defined(__SANITIZE_ADDRESS__)
    // Records the growth in the test report as well, so it can be followed even while it stays
    // under the bound.
    RecordProperty("live_heap_growth_kib", int((heapPeak - heapBefore) / 1024));
    EXPECT_LT(heapPeak - heapBefore, heapBound) << "live heap grew by " << (heapPeak - heapBefore) / 1024 << " KiB";
#else
    (void)heapBound;
    // Reached after the transfer checks, which therefore count in every build: a failure above
    // still fails the test, and only the heap bound is skipped.
    GTEST_SKIP() << "the live-heap bound is only measured under AddressSanitizer";
#endif
}

// ---- the fake server itself ----------------------------------------------------

TEST(FakeHttpServer, ReadsChunkedBodiesAndKeepsConnectionsAlive)
{
    FakeHttpServer server;
    ASSERT_TRUE(server.listen());
    server.setReply("PUT", "/upload", FakeHttpServer::Reply::text("stored", 201));

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    // Works although the server shares this thread and has not run its event loop yet: the system
    // completes the handshake for a listening socket before the connection is accepted.
    ASSERT_TRUE(socket.waitForConnected(2000));
    const QByteArray boundary = "XyZ";
    // Two traps for the parser: a semicolon inside a quoted file name, which must not end the
    // parameter, and data in the second part that begins like a delimiter but stops after "--X".
    const QByteArray body = "--XyZ\r\nContent-Disposition: form-data; name=\"a\"; filename=\"a;b.txt\"\r\n"
                            "Content-Type: text/plain\r\n\r\nhello\r\n--XyZ\r\n"
                            "Content-Disposition: form-data; name=\"b\"\r\n\r\n\r\n--X\r\n--XyZ--\r\n";
    QByteArray chunked;
    // Pieces of 7 bytes cut through headers and delimiters, so the parser must join data across
    // chunks. The last piece may be shorter, and chunk sizes are written in hexadecimal as the
    // encoding demands.
    for (qsizetype at = 0; at < body.size(); at += 7) {
        const QByteArray piece = body.mid(at, 7);
        chunked += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    chunked += "0\r\n\r\n";
    // Two requests written at once on one connection, the first one chunked.
    socket.write("PUT /upload?x=1 HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n"
                 "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n\r\n" + chunked +
                 "GET /missing HTTP/1.1\r\nHost: t\r\n\r\n");
    ASSERT_TRUE(server.waitForRequests(2));
    QByteArray answers;
    // The answers may arrive in several reads, so they are gathered until both status lines are
    // there.
    ASSERT_TRUE(waitUntil([&] {
        answers += socket.readAll();
        return answers.count("HTTP/1.1") == 2;
    }));
    // Replies on one connection must come in the order of the requests, so the 201 for the PUT has
    // to precede the 404.
    EXPECT_TRUE(answers.startsWith("HTTP/1.1 201 Created\r\n"));
    EXPECT_TRUE(answers.contains("HTTP/1.1 404 Not Found\r\n"));
    EXPECT_EQ(server.connectionCount(), 1);

    const auto requests = server.requests();
    EXPECT_TRUE(requests[0].chunked);
    // The recorded body is the decoded one, without chunk sizes, and so equals the text from
    // before it was cut up.
    EXPECT_EQ(requests[0].body, body);
    ASSERT_EQ(requests[0].parts.size(), 2u);
    EXPECT_EQ(requests[0].parts[0].fileName, "a;b.txt");
    EXPECT_EQ(requests[0].parts[0].data, "hello");
    EXPECT_EQ(requests[0].parts[1].name, "b");
    EXPECT_EQ(requests[0].parts[1].data, "\r\n--X");  // a near-delimiter inside the data
    EXPECT_EQ(requests[1].path, "/missing");
}

TEST(FakeHttpServer, FullBacklogListenerLeavesConnectsHanging)
{
    FullBacklogListener listener;
    ASSERT_TRUE(listener.isReady());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, listener.port());
    // The connect has to stay pending for the whole 300 ms.
    EXPECT_FALSE(socket.waitForConnected(300));
    // A refusal would also leave the socket unconnected, but it would give the client tests a
    // ConnectionRefused where they expect a ConnectTimeout, so it is ruled out separately.
    EXPECT_NE(socket.error(), QAbstractSocket::ConnectionRefusedError);
}
