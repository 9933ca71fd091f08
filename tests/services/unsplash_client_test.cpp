#include "services/unsplash_client.h"

#include "search_service_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

TEST(UnsplashClient, ParsesPhotos)
{
    const auto reply = ordered_json::parse(R"({"total": 5, "results": [
        {"id": "a", "urls": {"thumb": "t/a", "regular": "r/a", "full": "f/a"},
         "links": {"download_location": "d/a"}, "alt_description": "  un chat \n"},
        {"id": "b", "urls": {"thumb": "t/b", "full": "f/b"}, "alt_description": null},
        {"id": "c", "urls": {"regular": "r/c"}},
        {"id": "d", "urls": {"thumb": "t/d"}},
        {"id": "", "urls": {"thumb": "t/e", "regular": "r/e"}},
        {"id": "f"},
        "g"
    ]})");
    const QList<UnsplashPhoto> expected{{"a", "t/a", "r/a", "d/a", "un chat"}, {"b", "t/b", "f/b", "", ""}};
    EXPECT_EQ(UnsplashClient::parsePhotos(reply), expected);
    EXPECT_TRUE(UnsplashClient::parsePhotos(ordered_json::parse(R"({"errors": ["OAuth error"]})")).isEmpty());
    for (const char* bad : {R"({"results": {}})", R"({"results": [{"id": "a", "urls": "x"}]})",
                            R"({"results": [{"id": "a", "links": {"download_location": 3}}]})"})
        EXPECT_THROW(UnsplashClient::parsePhotos(ordered_json::parse(bad)), ordered_json::type_error) << bad;
}

TEST(UnsplashClient, SameOrigin)
{
    const QUrl base("https://api.unsplash.com");
    const struct {
        const char* address;
        bool same;
    } cases[] = {
        {"https://api.unsplash.com/photos/a/download?ixid=1", true},
        {"https://API.unsplash.com:443/photos/a/download", true},
        {"http://api.unsplash.com/photos/a/download", false},
        {"https://api.unsplash.com:8443/photos/a/download", false},
        {"https://evil.example/photos/a/download", false},
        {"https://api.unsplash.com.evil.example/x", false},
        {"/photos/a/download", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnsplashClient::sameOrigin(QUrl(c.address), base), c.same) << c.address;
    EXPECT_TRUE(UnsplashClient::sameOrigin(QUrl("http://127.0.0.1:4242/x"), QUrl("http://127.0.0.1:4242")));
    EXPECT_FALSE(UnsplashClient::sameOrigin(QUrl("http://127.0.0.1:4243/x"), QUrl("http://127.0.0.1:4242")));
}

TEST(UnsplashClient, Messages)
{
    EXPECT_EQ(UnsplashClient::authorization("abc"), "Client-ID abc");
    EXPECT_EQ(UnsplashClient::searchFailureMessage(403, "erreur réseau"),
              "Recherche impossible (code 403) : erreur réseau. Vérifiez la clé Unsplash dans les réglages de "
              "l'application (VT_SETTINGS_FILE).");
    EXPECT_EQ(UnsplashClient::downloadFailureMessage("délai dépassé"),
              "Téléchargement de la photo impossible : délai dépassé.");
}

namespace {
class UnsplashClientService : public SearchServiceTest {
protected:
    UnsplashPhoto photo(const QString& url, const QString& downloadLocation) const
    {
        return UnsplashPhoto("a", "t", url, downloadLocation, "");
    }
};
const QByteArray clientId = "Client-ID UnsplashFakeAccessKey0123456789abcdefghijkl";
}  // namespace

TEST_F(UnsplashClientService, SearchRequestAndResults)
{
    server.setReply("GET", "/search/photos",
                    Reply::json(ordered_json::parse(R"({"results": [{"id": "a", "urls": {"thumb": "t", "regular": "r"},
                                                       "links": {"download_location": "d"}, "alt_description": " x "}]})")));
    UnsplashClient client;
    EXPECT_TRUE(runTask(client.search("  ")).isEmpty());
    EXPECT_EQ(server.requestCount(), 0);

    EXPECT_EQ(runTask(client.search(" forêt bretonne ")), (QList<UnsplashPhoto>{{"a", "t", "r", "d", "x"}}));
    ASSERT_EQ(server.requestCount(), 1);
    const FakeHttpServer::Request request = server.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/search/photos");
    EXPECT_EQ(request.queryValue("query"), "forêt bretonne");
    EXPECT_EQ(request.queryValue("per_page"), "24");
    EXPECT_EQ(request.header("Authorization"), clientId);
}

TEST_F(UnsplashClientService, SearchFailures)
{
    const struct {
        Failure failure;
        int status;
        const char* start;
    } cases[] = {
        {Failure::Reply, 401, "Recherche impossible (code 401) : refus du service"},
        {Failure::Refused, 0, "Recherche impossible : connexion refusée"},
        {Failure::Timeout, 0, "Recherche impossible : délai dépassé"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        pointAt(server.port());
        arrange(c.failure, "GET", "/search/photos", Reply::json({{"errors", {"OAuth error"}}}, c.status));
        UnsplashClient client;
        client.overrideTimeouts(shortTimeout);
        const QString message = failureOf<UnsplashApiException>(client.search("chat"));
        EXPECT_EQ(message, QString::fromUtf8(c.start)
                      + ". Vérifiez la clé Unsplash dans les réglages de l'application (VT_SETTINGS_FILE).");
        expectNoKey(message);
    }
}

TEST_F(UnsplashClientService, DownloadBytes)
{
    const QByteArray picture = QByteArray::fromHex("ffd8ffe000104a46494600");
    server.setReply("GET", "/photo-1", Reply::text(picture, 200, "image/jpeg"));
    server.setReply("GET", "/empty", Reply::text("", 200, "image/jpeg"));
    UnsplashClient client;
    EXPECT_EQ(runTask(client.downloadBytes(photo(server.url("/photo-1?w=1080").toString(), ""))), picture);
    EXPECT_EQ(runTask(client.downloadBytes(photo(server.url("/empty").toString(), ""))), QByteArray());
    const std::vector<FakeHttpServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].queryValue("w"), "1080");
    EXPECT_FALSE(requests[0].header("Authorization"));
}

TEST_F(UnsplashClientService, DownloadFailures)
{
    const struct {
        Failure failure;
        QString url;
        const char* message;
    } cases[] = {
        {Failure::Reply, server.url("/gone").toString(), "Téléchargement de la photo impossible : refus du service."},
        {Failure::Refused, server.url("/photo").toString(), "Téléchargement de la photo impossible : connexion refusée."},
        {Failure::Timeout, server.url("/photo").toString(), "Téléchargement de la photo impossible : délai dépassé."},
        {Failure::Reply, "file:///etc/passwd", "Téléchargement de la photo impossible : adresse invalide."},
        {Failure::Reply, "", "Téléchargement de la photo impossible : adresse invalide."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        pointAt(server.port());
        arrange(c.failure, "GET", "/photo");
        QString url = c.url;
        if (c.failure == Failure::Refused)
            url = QStringLiteral("http://127.0.0.1:%1/photo").arg(closedPort());
        UnsplashClient client;
        client.overrideTimeouts(shortTimeout);
        EXPECT_EQ(failureOf<UnsplashApiException>(client.downloadBytes(photo(url, ""))), QString::fromUtf8(c.message));
    }
}

TEST_F(UnsplashClientService, NotifyDownloadSendsTheKeyOnlyToTheService)
{
    FakeHttpServer other;
    ASSERT_TRUE(other.listen());
    UnsplashClient client;
    client.overrideTimeouts(shortTimeout);

    runTask(client.notifyDownload(photo("r", "")));
    runTask(client.notifyDownload(photo("r", "file:///etc/passwd")));
    runTask(client.notifyDownload(photo("r", server.url("/photos/a/download?ixid=7").toString())));
    runTask(client.notifyDownload(photo("r", other.url("/photos/a/download").toString())));
    runTask(client.notifyDownload(photo("r", QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort()))));

    const std::vector<FakeHttpServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);  // a 404 of the fake, ignored
    EXPECT_EQ(requests[0].path, "/photos/a/download");
    EXPECT_EQ(requests[0].queryValue("ixid"), "7");
    EXPECT_EQ(requests[0].header("Authorization"), clientId);
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_FALSE(other.requests()[0].header("Authorization"));

    Reply silent;
    silent.neverAnswer = true;
    server.setReply("GET", "/slow", silent);
    runTask(client.notifyDownload(photo("r", server.url("/slow").toString())));  // the time-out is ignored too
    EXPECT_EQ(server.requestCount(), 2);
}
