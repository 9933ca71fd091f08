#include "services/sncf_stations_api.h"

#include "search_service_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

TEST(SncfStationsApi, KeepsOnlyNamedStopAreas)
{
    const auto reply = ordered_json::parse(R"({"places": [
        {"id": "stop_area:SNCF:87471003", "name": "Rennes", "embedded_type": "stop_area"},
        {"id": "admin:fr:35238", "name": "Rennes", "embedded_type": "administrative_region"},
        {"id": "stop_point:X", "name": "Rennes quai", "embedded_type": "stop_point"},
        {"id": "stop_area:SNCF:1", "name": "", "embedded_type": "stop_area"},
        {"id": "", "name": "Sans id", "embedded_type": "stop_area"},
        {"id": "stop_area:SNCF:2", "name": "Sans type"},
        [],
        {"id": "stop_area:SNCF:87478107", "name": "Saint-Malo", "embedded_type": "stop_area"}
    ]})");
    const QList<StationCandidate> expected{{"stop_area:SNCF:87471003", "Rennes"}, {"stop_area:SNCF:87478107", "Saint-Malo"}};
    EXPECT_EQ(SncfStationsApi::parseStations(reply), expected);
    EXPECT_TRUE(SncfStationsApi::parseStations(ordered_json::parse(R"({"places": null})")).isEmpty());
    EXPECT_TRUE(SncfStationsApi::parseStations(ordered_json::parse("[]")).isEmpty());
    EXPECT_THROW(SncfStationsApi::parseStations(ordered_json::parse(R"({"places": "x"})")), ordered_json::type_error);
    EXPECT_THROW(SncfStationsApi::parseStations(ordered_json::parse(R"({"places": [{"embedded_type": "stop_area", "id": 1}]})")),
                 ordered_json::type_error);
}

TEST(SncfStationsApi, AuthorizationAndMessage)
{
    EXPECT_EQ(SncfStationsApi::authorization("0f1e2d3c-aaaa-bbbb-cccc-000000000000"),
              "Basic " + QByteArray("0f1e2d3c-aaaa-bbbb-cccc-000000000000:").toBase64());
    EXPECT_EQ(SncfStationsApi::failureMessage(401, "erreur réseau"),
              "Recherche impossible (code 401) : erreur réseau. Vérifiez la clé SNCF dans les réglages de "
              "l'application (VT_SETTINGS_FILE).");
}

namespace {
class SncfStationsApiService : public SearchServiceTest {};
}  // namespace

TEST_F(SncfStationsApiService, RequestAndResults)
{
    server.setReply("GET", "/v1/coverage/sncf/places",
                    Reply::json(ordered_json::parse(R"j({"places": [
                        {"id": "stop_area:SNCF:87471003", "name": "Rennes (Rennes)", "embedded_type": "stop_area"}]})j")));
    SncfStationsApi api;
    EXPECT_TRUE(runTask(api.search("   ")).isEmpty());
    EXPECT_EQ(server.requestCount(), 0);

    EXPECT_EQ(runTask(api.search(" Rennes ")),
              (QList<StationCandidate>{{"stop_area:SNCF:87471003", "Rennes (Rennes)"}}));
    ASSERT_EQ(server.requestCount(), 1);
    const FakeHttpServer::Request request = server.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/v1/coverage/sncf/places");
    EXPECT_EQ(request.queryValue("q"), "Rennes");
    EXPECT_EQ(request.queryValue("type[]"), "stop_area");
    EXPECT_EQ(request.queryValue("count"), "8");
    EXPECT_EQ(request.header("Authorization"), "Basic NWUyZDdjMTAtYWFhYS00YmJiLThjY2MtMDEyMzQ1Njc4OWFiOg==");
}

TEST_F(SncfStationsApiService, Failures)
{
    const struct {
        Failure failure;
        int status;
        const char* start;
    } cases[] = {
        {Failure::Reply, 401, "Recherche impossible (code 401) : refus du service"},
        {Failure::Reply, 500, "Recherche impossible (code 500) : refus du service"},
        {Failure::Refused, 0, "Recherche impossible : connexion refusée"},
        {Failure::Timeout, 0, "Recherche impossible : délai dépassé"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        pointAt(server.port());
        arrange(c.failure, "GET", "/v1/coverage/sncf/places", Reply::json({{"message", "no token"}}, c.status));
        SncfStationsApi api;
        api.overrideTimeouts(shortTimeout);
        const QString message = failureOf<SncfStationsApiException>(api.search("Rennes"));
        EXPECT_EQ(message, QString::fromUtf8(c.start)
                      + ". Vérifiez la clé SNCF dans les réglages de l'application (VT_SETTINGS_FILE).");
        expectNoKey(message);
    }
}
