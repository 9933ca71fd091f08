#include "services/sncf_stations_api.h"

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
