#include "config/app_config.h"
#include "services/canva_api.h"
#include "services/meta_api.h"
#include "services/ms365_api.h"
#include "services/tiktok_api.h"
#include "support/coro_test_helpers.h"
#include "support/fake_http_server.h"
#include "support/test_tls.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using Reply = FakeHttpServer::Reply;

namespace {

const QString prefix = QStringLiteral("/wp-json/vorlane/v1");

// The four clients against one loopback fake of the web service over HTTPS,
// trusted through the test certificate authority.
class WebServiceClientsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_tls::trustAuthority(); }

    void SetUp() override
    {
        server.useTls(test_tls::serverCertificate(), test_tls::serverKey());
        ASSERT_TRUE(server.listen());
        pointAt(server.port());
        server.setDefaultReply(Reply::json({{"state", "connected"}}));
    }

    void TearDown() override { AppConfig::clearOverrides(); }

    static void pointAt(quint16 port)
    {
        AppConfig::setOverride("web_service_host", QStringLiteral("https://127.0.0.1:%1/").arg(port));
    }

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server.port()); }

    FakeHttpServer::Request onlyRequest()
    {
        EXPECT_EQ(server.requestCount(), 1);
        const std::vector<FakeHttpServer::Request> requests = server.requests();
        server.clearRequests();
        return requests.empty() ? FakeHttpServer::Request() : requests.back();
    }

    FakeHttpServer server;
    CanvaConnection canvaLink{"c-1", "canva-secret", "Atelier"};
    MetaConnection metaLink{"m-1", "meta-secret", MetaPage{"p-9", "Mairie", "mairie", true}};
    TikTokConnection tiktokLink{"t-1", "tiktok-secret", "Mairie", true, true};
    Ms365Connection ms365Link{"o-1", "ms365-secret", "KEY", "Mairie", {"mairie.fr"}};
};

TEST_F(WebServiceClientsTest, EachEndpointPostsItsJsonBody)
{
    CanvaApi canva;
    MetaApi meta;
    TikTokApi tiktok;
    Ms365Api ms365;
    const struct {
        const char* path;
        std::function<WebServiceResult()> call;
        const char* body;
    } cases[] = {
        {"/canva/start", [&] { return runTask(canva.start()); }, R"({})"},
        {"/canva/status", [&] { return runTask(canva.status(canvaLink)); },
         R"({"connection":"c-1","secret":"canva-secret"})"},
        {"/canva/designs", [&] { return runTask(canva.designs(canvaLink, "", "   ")); },
         R"({"connection":"c-1","secret":"canva-secret"})"},
        {"/canva/designs", [&] { return runTask(canva.designs(canvaLink, " page 2 ", "  affiche été ")); },
         R"({"connection":"c-1","secret":"canva-secret","query":"affiche été","continuation":" page 2 "})"},
        {"/canva/disconnect", [&] { return runTask(canva.disconnect(canvaLink)); },
         R"({"connection":"c-1","secret":"canva-secret"})"},
        {"/meta/start", [&] { return runTask(meta.start()); }, R"({})"},
        {"/meta/status", [&] { return runTask(meta.status(metaLink)); },
         R"({"connection":"m-1","secret":"meta-secret"})"},
        {"/meta/confirm", [&] { return runTask(meta.confirm(metaLink, "012345")); },
         R"({"connection":"m-1","secret":"meta-secret","code":"012345"})"},
        {"/meta/select", [&] { return runTask(meta.select(metaLink, "p-2")); },
         R"({"connection":"m-1","secret":"meta-secret","page":"p-2"})"},
        {"/meta/disconnect", [&] { return runTask(meta.disconnect(metaLink)); },
         R"({"connection":"m-1","secret":"meta-secret"})"},
        {"/meta/job", [&] { return runTask(meta.job(metaLink, "j-7")); },
         R"({"connection":"m-1","secret":"meta-secret","job":"j-7"})"},
        {"/tiktok/start", [&] { return runTask(tiktok.start()); }, R"({})"},
        {"/tiktok/status", [&] { return runTask(tiktok.status(tiktokLink)); },
         R"({"connection":"t-1","secret":"tiktok-secret"})"},
        {"/tiktok/confirm", [&] { return runTask(tiktok.confirm(tiktokLink, "999000")); },
         R"({"connection":"t-1","secret":"tiktok-secret","code":"999000"})"},
        {"/tiktok/disconnect", [&] { return runTask(tiktok.disconnect(tiktokLink)); },
         R"({"connection":"t-1","secret":"tiktok-secret"})"},
        {"/tiktok/job", [&] { return runTask(tiktok.job(tiktokLink, "j-8")); },
         R"({"connection":"t-1","secret":"tiktok-secret","job":"j-8"})"},
        {"/ms365/start", [&] { return runTask(ms365.start()); }, R"({})"},
        {"/ms365/status", [&] { return runTask(ms365.status(ms365Link)); },
         R"({"connection":"o-1","secret":"ms365-secret"})"},
        {"/ms365/confirm", [&] { return runTask(ms365.confirm(ms365Link, "123456")); },
         R"({"connection":"o-1","secret":"ms365-secret","code":"123456"})"},
        {"/ms365/disconnect", [&] { return runTask(ms365.disconnect(ms365Link)); },
         R"({"connection":"o-1","secret":"ms365-secret"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const WebServiceResult result = c.call();
        EXPECT_EQ(result.status(), 200);
        EXPECT_EQ(result.data(), Json({{"state", "connected"}}));
        const FakeHttpServer::Request request = onlyRequest();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, prefix + QString::fromUtf8(c.path));
        EXPECT_TRUE(request.rawQuery.isEmpty());
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_FALSE(request.header("Authorization"));
        EXPECT_EQ(request.body.toStdString(), c.body);
    }
}

TEST_F(WebServiceClientsTest, EveryStatusComesBackAsAResult)
{
    Reply redirect = Reply::json({{"state", "connected"}}, 302);
    redirect.headers.append({"Location", (prefix + "/meta/elsewhere").toUtf8()});
    const struct {
        const char* what;
        Reply reply;
        qint64 status;
        Json data;
    } cases[] = {
        {"object", Reply::json({{"job", "j"}, {"done", false}}), 200, {{"job", "j"}, {"done", false}}},
        {"list", Reply::json(Json::array({1, 2})), 200, Json::object()},
        {"html error page", Reply::text("<html>Bad gateway</html>", 502, "text/html"), 502, Json::object()},
        {"empty body", Reply::text("", 413), 413, Json::object()},
        {"object with an error status", Reply::json({{"error", "revoked"}}, 403), 403, {{"error", "revoked"}}},
        {"not JSON labelled as JSON", Reply::text("{oops", 500, "application/json"), 500, Json::object()},
        {"redirect, not followed", redirect, 302, {{"state", "connected"}}},
    };
    MetaApi meta;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.setReply("POST", prefix + "/meta/status", c.reply);
        const MetaResult result = runTask(meta.status(metaLink));
        EXPECT_EQ(result.status(), c.status);
        EXPECT_EQ(result.data(), c.data);
        EXPECT_EQ(onlyRequest().path, prefix + "/meta/status");
    }
}

TEST_F(WebServiceClientsTest, TransportFailuresGiveTheNoAnswerResult)
{
    const auto noAnswer = QStringLiteral("Pas de connexion Internet (ou site %1 injoignable).");
    const auto expectNoAnswer = [&](const MetaResult& result, const QString& where) {
        EXPECT_EQ(result.status(), 0);
        EXPECT_EQ(result.data(), Json::object());
        for (const QString& message : {MetaApi::message(result), TikTokApi::message(result),
                                       Ms365Api::message(result), CanvaApi::message(CanvaResult(result))})
            EXPECT_EQ(message, noAnswer.arg(where));
    };

    {
        SCOPED_TRACE("refused connection");
        quint16 port = 0;
        {
            FakeHttpServer gone;
            ASSERT_TRUE(gone.listen());
            port = gone.port();
        }
        pointAt(port);
        MetaApi meta;
        expectNoAnswer(runTask(meta.status(metaLink)), QStringLiteral("127.0.0.1:%1").arg(port));
    }
    {
        SCOPED_TRACE("certificate nobody vouches for");
        FakeHttpServer impostor;
        impostor.useTls(test_tls::untrustedCertificate(), test_tls::untrustedKey());
        impostor.setDefaultReply(Reply::json({{"state", "connected"}}));
        ASSERT_TRUE(impostor.listen());
        pointAt(impostor.port());
        MetaApi meta;
        expectNoAnswer(runTask(meta.status(metaLink)), QStringLiteral("127.0.0.1:%1").arg(impostor.port()));
        EXPECT_EQ(impostor.requestCount(), 0);
    }
    {
        SCOPED_TRACE("plain HTTP server: the client still speaks TLS");
        FakeHttpServer plain;
        plain.setDefaultReply(Reply::json({{"state", "connected"}}));
        ASSERT_TRUE(plain.listen());
        pointAt(plain.port());
        MetaApi meta({.connect = 1s, .send = 1s, .receive = 1s});  // the handshake never ends
        expectNoAnswer(runTask(meta.status(metaLink)), QStringLiteral("127.0.0.1:%1").arg(plain.port()));
        EXPECT_EQ(plain.requestCount(), 0);
    }
    {
        SCOPED_TRACE("no reply within the receive time-out");
        pointAt(server.port());
        Reply silent;
        silent.neverAnswer = true;
        server.setReply("POST", prefix + "/ms365/status", silent);
        Ms365Api ms365({.connect = 2s, .send = 2s, .receive = 200ms});
        expectNoAnswer(runTask(ms365.status(ms365Link)), host());
    }
}

TEST_F(WebServiceClientsTest, DefaultTimeouts)
{
    const struct {
        const char* client;
        HttpTimeouts timeouts;
        std::chrono::seconds connect, send, receive;
    } cases[] = {
        {"Canva", CanvaApi::defaultTimeouts, 10s, 10s, 30s},
        {"Meta", MetaApi::defaultTimeouts, 15s, 15s, 60s},
        {"TikTok", TikTokApi::defaultTimeouts, 15s, 15s, 60s},
        {"Microsoft 365", Ms365Api::defaultTimeouts, 15s, 15s, 30s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client);
        EXPECT_EQ(c.timeouts.connect, c.connect);
        EXPECT_EQ(c.timeouts.send, c.send);
        EXPECT_EQ(c.timeouts.receive, c.receive);
    }
    EXPECT_EQ(WebServiceClient::uploadSendTimeout, 600s);
    EXPECT_EQ(WebServiceClient::uploadReceiveTimeout, 300s);
}

// --- uploads ---------------------------------------------------------------------

class WebServiceUploadTest : public WebServiceClientsTest {
protected:
    // A file of `size` bytes at `relativePath` inside the temporary folder.
    QString makeFile(const QString& relativePath, qint64 size)
    {
        const QString path = dir.filePath(relativePath);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'v'));
        return path;
    }

    static std::vector<QByteArray> names(const FakeHttpServer::Request& request)
    {
        std::vector<QByteArray> result;
        for (const FakeHttpServer::Part& part : request.parts)
            result.push_back(part.name);
        return result;
    }

    QTemporaryDir dir;
};

TEST_F(WebServiceUploadTest, MetaPublishStreamsItsFormInOrder)
{
    const qint64 size = 3 * 1024 * 1024 + 17;
    const QString path = makeFile("photo.JPG", size);
    server.setReply("POST", prefix + "/meta/publish",
                    Reply::json({{"job", "j-1"}, {"done", false}, {"facebook", {{"state", "pending"}}}}));
    std::vector<std::pair<qint64, qint64>> progress;
    MetaApi meta;
    const MetaResult result = runTask(meta.publish(metaLink, " Fête du village ", true, path, false,
                                                   [&](qint64 sent, qint64 total) { progress.emplace_back(sent, total); }));
    EXPECT_EQ(result.status(), 200);
    EXPECT_EQ(result.text("job"), "j-1");

    const FakeHttpServer::Request request = onlyRequest();
    EXPECT_EQ(request.path, prefix + "/meta/publish");
    EXPECT_TRUE(request.header("Content-Type")->startsWith("multipart/form-data; boundary="));
    ASSERT_EQ(names(request), (std::vector<QByteArray>{"connection", "secret", "facebook", "instagram", "caption", "file"}));
    const std::vector<QByteArray> values{"m-1", "meta-secret", "1", "0", " Fête du village "};
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(request.parts[i].data, values[i]) << i;
        EXPECT_TRUE(request.parts[i].fileName.isEmpty()) << i;
    }
    const FakeHttpServer::Part& file = request.parts[5];
    EXPECT_EQ(file.fileName, "photo.JPG");
    EXPECT_EQ(file.contentType, "image/jpeg");
    EXPECT_EQ(file.size, size);

    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, progress.back().second);
    EXPECT_GT(progress.back().second, size);
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i - 1].first, progress[i].first);
}

TEST_F(WebServiceUploadTest, TikTokUploadSendsConnectionSecretFile)
{
    QDir(dir.path()).mkpath("clips");
    const struct {
        const char* file;       // created inside the temporary folder
        const char* passedAs;   // the path given to the client, after the folder
        const char* fileName;   // as uploaded
        const char* type;
    } cases[] = {
        {"clips/été.mp4", "/clips/été.mp4", "été.mp4", "video/mp4"},
        {"clips/a\\b\\clip.MOV", "/clips/a\\b\\clip.MOV", "clip.MOV", "video/quicktime"},
        {"clips/film.vtraw", "/clips/film.vtraw", "film.vtraw", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        makeFile(QString::fromUtf8(c.file), 1000);
        server.setReply("POST", prefix + "/tiktok/upload", Reply::json({{"job", "j-2"}, {"done", false}}));
        TikTokApi tiktok;
        const MetaResult result =
            runTask(tiktok.upload(tiktokLink, dir.path() + QString::fromUtf8(c.passedAs), nullptr));
        EXPECT_EQ(result.status(), 200);
        const FakeHttpServer::Request request = onlyRequest();
        EXPECT_EQ(request.path, prefix + "/tiktok/upload");
        ASSERT_EQ(names(request), (std::vector<QByteArray>{"connection", "secret", "file"}));
        EXPECT_EQ(request.parts[0].data, "t-1");
        EXPECT_EQ(request.parts[1].data, "tiktok-secret");
        EXPECT_EQ(request.parts[2].fileName, QByteArray(c.fileName));
        EXPECT_EQ(request.parts[2].contentType, QByteArray(c.type));
        EXPECT_EQ(request.parts[2].size, 1000);
    }
}

TEST_F(WebServiceUploadTest, AFileThatCannotBeReadIsNotSent)
{
    const QString missing = dir.filePath("deleted.mp4");
    TikTokApi tiktok;
    const MetaResult result = runTask(tiktok.upload(tiktokLink, missing, nullptr));
    EXPECT_EQ(result.status(), 400);
    EXPECT_EQ(result.data(), Json({{"error", "no_file"}}));
    EXPECT_EQ(TikTokApi::message(result), "La vidéo n’a pas pu être enregistrée sur le site : réessayez.");

    MetaApi meta;
    try {
        runTask(meta.publish(metaLink, "", true, missing, true, nullptr));
        ADD_FAILURE() << "publishing a missing file should fail";
    } catch (const HttpException& e) {
        EXPECT_EQ(e.kind(), HttpException::Kind::LocalFile);
    }
    processEventsFor(50ms);
    EXPECT_EQ(server.requestCount(), 0);
}

}  // namespace
