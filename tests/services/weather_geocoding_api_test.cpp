#include "services/weather_geocoding_api.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

TEST(CityCandidate, LabelsAndQueryValue)
{
    const CityCandidate rennes("Rennes", QStringLiteral("Bretagne"), "FR");
    EXPECT_EQ(rennes.displayLabel(), "Rennes, Bretagne (FR)");
    EXPECT_EQ(rennes.queryValue(), "Rennes,FR");
    EXPECT_EQ(CityCandidate("Paris", std::nullopt, "FR").displayLabel(), "Paris (FR)");
    EXPECT_EQ(CityCandidate("Paris", QString(), "FR").displayLabel(), "Paris (FR)");
}

TEST(WeatherGeocodingApi, ParsesCitiesInOrderWithFrenchRegions)
{
    const auto reply = ordered_json::parse(R"([
        {"name": "Rennes", "state": "Brittany", "country": "FR"},
        {"name": "", "state": "Normandy", "country": "FR"},
        "not an object",
        {"name": "Luxembourg", "country": "LU"},
        {"name": "Ajaccio", "state": "Corsica", "country": "FR"},
        {"name": "Toulouse", "state": "Occitania", "country": "FR"},
        {"name": "Caen", "state": "Normandy", "country": "FR"},
        {"name": "Köln", "state": "North Rhine-Westphalia", "country": "DE"}
    ])");
    const QList<CityCandidate> expected{
        {"Rennes", QStringLiteral("Bretagne"), "FR"},   {"Luxembourg", std::nullopt, "LU"},
        {"Ajaccio", QStringLiteral("Corse"), "FR"},     {"Toulouse", QStringLiteral("Occitanie"), "FR"},
        {"Caen", QStringLiteral("Normandie"), "FR"},    {"Köln", QStringLiteral("North Rhine-Westphalia"), "DE"},
    };
    EXPECT_EQ(WeatherGeocodingApi::parseCities(reply), expected);
    EXPECT_EQ(WeatherGeocodingApi::parseCities(reply)[1].displayLabel(), "Luxembourg (LU)");
}

TEST(WeatherGeocodingApi, UnexpectedSearchReplies)
{
    EXPECT_TRUE(WeatherGeocodingApi::parseCities(ordered_json::parse(R"({"cod": "400"})")).isEmpty());
    EXPECT_TRUE(WeatherGeocodingApi::parseCities(nullptr).isEmpty());
    EXPECT_THROW(WeatherGeocodingApi::parseCities(ordered_json::parse(R"([{"name": 12}])")), ordered_json::type_error);
    EXPECT_THROW(WeatherGeocodingApi::parseCities(ordered_json::parse(R"([{"name": "X", "state": []}])")),
                 ordered_json::type_error);
}

TEST(WeatherGeocodingApi, Summary)
{
    const struct {
        const char* reply;
        const char* summary;
    } cases[] = {
        {R"({"main": {"temp": 12.5}, "weather": [{"description": "ciel dégagé"}]})", "13°, ciel dégagé"},
        {R"({"main": {"temp": 12.5}, "weather": []})", "13°"},
        {R"({"main": {"temp": -0.5}})", "-1°"},
        {R"({"main": {"temp": -0.4}, "weather": [{"description": ""}]})", "0°"},
        {R"({"main": {"temp": 7}, "weather": [{"description": 3}]})", "7°"},
        {R"({"main": {"temp": 7}, "weather": ["pluie"]})", "7°"},
        {R"({"main": {"temp": 7}, "weather": {"description": "pluie"}})", "7°"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeatherGeocodingApi::summaryFromReply(ordered_json::parse(c.reply)), QString::fromUtf8(c.summary))
            << c.reply;
}

TEST(WeatherGeocodingApi, UnreadableSummary)
{
    for (const char* reply : {R"({"weather": []})", R"({"main": {"temp": "12"}})", R"({"main": []})", "[]", "null"}) {
        try {
            WeatherGeocodingApi::summaryFromReply(ordered_json::parse(reply));
            ADD_FAILURE() << reply;
        } catch (const WeatherGeocodingException& e) {
            EXPECT_EQ(e.message(), "Réponse météo illisible.");
        }
    }
}

TEST(WeatherGeocodingApi, FailureMessages)
{
    EXPECT_EQ(WeatherGeocodingApi::summaryFailureMessage(401), "la clé OpenWeatherMap est refusée (code 401)");
    EXPECT_EQ(WeatherGeocodingApi::summaryFailureMessage(404), "ville inconnue du service météo (code 404)");
    EXPECT_EQ(WeatherGeocodingApi::summaryFailureMessage(500), "service météo injoignable (code 500)");
    EXPECT_EQ(WeatherGeocodingApi::summaryFailureMessage(std::nullopt), "service météo injoignable");
    EXPECT_EQ(WeatherGeocodingApi::searchFailureMessage(401, "erreur réseau"),
              "Recherche impossible (code 401) : erreur réseau. Vérifiez la clé OpenWeatherMap dans les réglages de "
              "l'application (VT_SETTINGS_FILE).");
}
