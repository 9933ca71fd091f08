#include "services/google_places_api.h"

#include "search_service_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {
const QString causes = QStringLiteral(
    "\n\nCauses les plus courantes pour ce type d'erreur : \"Places API (New)\" pas activée sur le projet Google "
    "Cloud (l'ancienne \"Places API\" ne suffit pas, ce sont deux API distinctes), facturation non configurée sur le "
    "projet (obligatoire même pour rester dans le quota gratuit), ou une restriction de la clé qui exclut \"Places "
    "API (New)\". Vérifiez ces trois points dans Google Cloud Console, ou la clé elle-même dans les réglages de "
    "l'application (VT_SETTINGS_FILE).");
}  // namespace

TEST(GooglePlacesApi, ParsesPlaces)
{
    const auto reply = ordered_json::parse(R"({"places": [
        {"id": "p1", "displayName": {"text": "Café de la Gare", "languageCode": "fr"}, "formattedAddress": "1 rue X"},
        {"displayName": {"text": "Sans id"}},
        42,
        {"id": "p2", "displayName": "not an object"},
        {"id": "p3", "displayName": {"text": null}, "formattedAddress": null}
    ]})");
    const QList<PlaceCandidate> expected{{"p1", "Café de la Gare", "1 rue X"}, {"p2", "", ""}, {"p3", "", ""}};
    EXPECT_EQ(GooglePlacesApi::parsePlaces(reply), expected);
}

TEST(GooglePlacesApi, UnexpectedReplies)
{
    for (const char* reply : {"{}", R"({"places": null})", "[]", "\"x\""})
        EXPECT_TRUE(GooglePlacesApi::parsePlaces(ordered_json::parse(reply)).isEmpty()) << reply;
    for (const char* reply : {R"({"places": {}})", R"({"places": [{"id": 3}]})", R"({"places": [{"id": "p", "formattedAddress": []}]})"})
        EXPECT_THROW(GooglePlacesApi::parsePlaces(ordered_json::parse(reply)), ordered_json::type_error) << reply;
}

TEST(GooglePlacesApi, FailureMessages)
{
    const struct {
        std::optional<int> status;
        const char* body;
        const char* start;
    } cases[] = {
        {400, R"({"error": {"code": 400, "message": "API key not valid."}})",
         "Recherche impossible (code 400). Google indique : \"API key not valid.\"."},
        {403, R"({"error": {"message": ""}})", "Recherche impossible (code 403). erreur réseau"},
        {403, R"({"error": "denied"})", "Recherche impossible (code 403). erreur réseau"},
        {500, "<html>", "Recherche impossible (code 500). erreur réseau"},
        {std::nullopt, "", "Recherche impossible. erreur réseau"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GooglePlacesApi::failureMessage(c.status, "erreur réseau", c.body), QString::fromUtf8(c.start) + causes)
            << c.body;
}

namespace {
class GooglePlacesApiService : public SearchServiceTest {};
}  // namespace

TEST_F(GooglePlacesApiService, RequestAndResults)
{
    server.setReply("POST", "/v1/places:searchText",
                    Reply::json(ordered_json::parse(
                        R"({"places": [{"id": "ChIJ1", "displayName": {"text": "Mairie"}, "formattedAddress": "Place X"}]})")));
    GooglePlacesApi api;
    EXPECT_TRUE(runTask(api.searchText("")).isEmpty());
    EXPECT_EQ(server.requestCount(), 0);

    EXPECT_EQ(runTask(api.searchText(" mairie de Vitré ")), (QList<PlaceCandidate>{{"ChIJ1", "Mairie", "Place X"}}));
    ASSERT_EQ(server.requestCount(), 1);
    const FakeHttpServer::Request request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/places:searchText");
    EXPECT_TRUE(request.rawQuery.isEmpty());
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("X-Goog-Api-Key"), "AIzaFakeGoogleKey0123456789abcdefghijk");
    EXPECT_EQ(request.header("X-Goog-FieldMask"), "places.id,places.displayName,places.formattedAddress");
    EXPECT_EQ(request.json().dump(), R"({"textQuery":"mairie de Vitré","languageCode":"fr"})");
}

TEST_F(GooglePlacesApiService, Failures)
{
    const struct {
        Failure failure;
        Reply reply;
        const char* start;
    } cases[] = {
        {Failure::Reply,
         Reply::json(ordered_json::parse(R"({"error": {"code": 403, "message": "Places API (New) has not been used"}})"),
                     403),
         "Recherche impossible (code 403). Google indique : \"Places API (New) has not been used\"."},
        {Failure::Reply, Reply::text("Service Unavailable", 503), "Recherche impossible (code 503). refus du service"},
        {Failure::Refused, {}, "Recherche impossible. connexion refusée"},
        {Failure::Timeout, {}, "Recherche impossible. délai dépassé"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        pointAt(server.port());
        arrange(c.failure, "POST", "/v1/places:searchText", c.reply);
        GooglePlacesApi api;
        api.overrideTimeouts(shortTimeout);
        const QString message = failureOf<GooglePlacesApiException>(api.searchText("mairie"));
        EXPECT_EQ(message, QString::fromUtf8(c.start) + causes);
        expectNoKey(message);
    }
}
