#include "services/google_places_api.h"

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
