#include "services/unsplash_client.h"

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
