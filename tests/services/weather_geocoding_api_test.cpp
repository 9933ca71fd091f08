#include "services/weather_geocoding_api.h"

#include "search_service_fixture.h"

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

namespace {
class WeatherGeocodingApiService : public SearchServiceTest {};
const QString keyHint = QStringLiteral(
    ". Vérifiez la clé OpenWeatherMap dans les réglages de l'application (VT_SETTINGS_FILE).");
}  // namespace

TEST_F(WeatherGeocodingApiService, SearchRequestAndResults)
{
    server.setReply("GET", "/geo/1.0/direct",
                    Reply::json(ordered_json::parse(R"([{"name": "Rennes", "state": "Brittany", "country": "FR"},
                                                        {"name": "Rennes-le-Château", "country": "FR"}])")));
    WeatherGeocodingApi api;
    EXPECT_TRUE(runTask(api.search(" \t ")).isEmpty());
    EXPECT_EQ(server.requestCount(), 0);

    const QList<CityCandidate> cities = runTask(api.search("  Rennes & co "));
    ASSERT_EQ(cities.size(), 2);
    EXPECT_EQ(cities[0].displayLabel(), "Rennes, Bretagne (FR)");
    EXPECT_EQ(cities[0].queryValue(), "Rennes,FR");
    EXPECT_EQ(cities[1].displayLabel(), "Rennes-le-Château (FR)");

    ASSERT_EQ(server.requestCount(), 1);
    const FakeHttpServer::Request request = server.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/geo/1.0/direct");
    EXPECT_EQ(request.queryValue("q"), "Rennes & co");
    EXPECT_EQ(request.queryValue("limit"), "5");
    EXPECT_EQ(request.queryValue("appid"), "owmkey0123456789abcdef0123456789ab");
}

TEST_F(WeatherGeocodingApiService, SummaryRequestAndResult)
{
    server.setReply("GET", "/data/2.5/weather",
                    Reply::json(ordered_json::parse(R"({"weather": [{"description": "ciel dégagé"}], "main": {"temp": 12.5}})")));
    WeatherGeocodingApi api;
    EXPECT_EQ(runTask(api.currentSummary(" Rennes,FR ")), "13°, ciel dégagé");
    EXPECT_EQ(runTask(api.currentSummary("  ")), "13°, ciel dégagé");  // sent as it is

    const std::vector<FakeHttpServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/data/2.5/weather");
    EXPECT_EQ(requests[0].queryValue("q"), "Rennes,FR");
    EXPECT_EQ(requests[0].queryValue("units"), "metric");
    EXPECT_EQ(requests[0].queryValue("lang"), "fr");
    EXPECT_EQ(requests[0].queryValue("appid"), "owmkey0123456789abcdef0123456789ab");
    EXPECT_EQ(requests[1].queryValue("q"), "");
}

TEST_F(WeatherGeocodingApiService, Failures)
{
    const struct {
        Failure failure;
        int status;
        const char* search;
        const char* summary;
    } cases[] = {
        {Failure::Reply, 401, "Recherche impossible (code 401) : refus du service",
         "la clé OpenWeatherMap est refusée (code 401)"},
        {Failure::Reply, 404, "Recherche impossible (code 404) : refus du service",
         "ville inconnue du service météo (code 404)"},
        {Failure::Reply, 502, "Recherche impossible (code 502) : refus du service", "service météo injoignable (code 502)"},
        {Failure::Reply, 200, nullptr, "Réponse météo illisible."},
        {Failure::Refused, 0, "Recherche impossible : connexion refusée", "service météo injoignable"},
        {Failure::Timeout, 0, "Recherche impossible : délai dépassé", "service météo injoignable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary);
        pointAt(server.port());
        const Reply reply = Reply::json({{"cod", c.status}, {"message", "Invalid API key"}}, c.status);
        arrange(c.failure, "GET", "/geo/1.0/direct", reply);
        arrange(c.failure, "GET", "/data/2.5/weather", reply);
        WeatherGeocodingApi api;
        api.overrideTimeouts(shortTimeout);
        if (c.search) {
            const QString message = failureOf<WeatherGeocodingException>(api.search("Rennes"));
            EXPECT_EQ(message, QString::fromUtf8(c.search) + keyHint);
            expectNoKey(message);
        }
        const QString message = failureOf<WeatherGeocodingException>(api.currentSummary("Rennes,FR"));
        EXPECT_EQ(message, QString::fromUtf8(c.summary));
        expectNoKey(message);
    }
}

TEST_F(WeatherGeocodingApiService, ReplyThatIsNotJsonIsAFrenchFailure)
{
    server.setReply("GET", "/geo/1.0/direct", Reply::text("<html>"));
    WeatherGeocodingApi api;
    const QString message = failureOf<WeatherGeocodingException>(api.search("Rennes"));
    EXPECT_EQ(message, WeatherGeocodingApi::searchFailureMessage(std::nullopt, "réponse illisible"));
    EXPECT_TRUE(message.contains("réponse illisible")) << message.toStdString();
    server.setReply("GET", "/data/2.5/weather", Reply::text(QByteArray(3000, '[')));
    EXPECT_EQ(failureOf<WeatherGeocodingException>(api.currentSummary("Rennes,FR")), "Réponse météo illisible.");
}
