#include "services/stock_search_api.h"

#include "search_service_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {
const QString settings = QStringLiteral("les réglages de l'application (VT_SETTINGS_FILE)");
const QString shortQuota = QStringLiteral(
    "Quota gratuit Twelve Data atteint (800 recherches/consultations de cours par jour, ou 8 par minute, partagées "
    "entre tous les écrans). Réessayez dans quelques instants.");
const QString longQuota = QStringLiteral(
    "Quota gratuit Twelve Data atteint (800 recherches/consultations de cours par jour, ou 8 par minute, partagées "
    "entre tous les écrans). Réessayez dans quelques instants, ou limitez le nombre de recherches et d'items "
    "\"bourse\" en attendant.");

QString refusal(const char* reply)
{
    try {
        StockSearchApi::parseSymbols(ordered_json::parse(reply));
    } catch (const StockSearchApiException& e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}
}  // namespace

TEST(StockSearchApi, ParsesSymbolsWithCountryOrExchange)
{
    const auto reply = ordered_json::parse(R"({"data": [
        {"symbol": "AIR", "instrument_name": "Airbus SE", "exchange": "Euronext", "country": "France"},
        {"symbol": "BTC/USD", "instrument_name": "Bitcoin", "exchange": "Coinbase Pro"},
        {"symbol": "X", "country": null, "exchange": 7},
        {"symbol": "Y", "country": "", "exchange": "NYSE"},
        {"instrument_name": "Sans symbole"},
        "AIR"
    ], "status": "ok"})");
    const QList<StockCandidate> expected{
        {"AIR", "Airbus SE", "France"}, {"BTC/USD", "Bitcoin", "Coinbase Pro"}, {"X", "", ""}, {"Y", "", ""}};
    EXPECT_EQ(StockSearchApi::parseSymbols(reply), expected);
    EXPECT_TRUE(StockSearchApi::parseSymbols(ordered_json::parse(R"({"status": "ok"})")).isEmpty());
    EXPECT_TRUE(StockSearchApi::parseSymbols(ordered_json::parse("[1]")).isEmpty());
    EXPECT_THROW(StockSearchApi::parseSymbols(ordered_json::parse(R"({"data": {}})")), ordered_json::type_error);
    EXPECT_THROW(StockSearchApi::parseSymbols(ordered_json::parse(R"({"data": [{"symbol": 1}]})")),
                 ordered_json::type_error);
}

TEST(StockSearchApi, RefusalsInsideASuccessfulReply)
{
    EXPECT_EQ(refusal(R"({"status": "error", "code": 429, "message": "run out of API credits"})"), longQuota);
    EXPECT_EQ(refusal(R"({"status": "error", "code": 401})"),
              "Recherche impossible : la clé Twelve Data semble invalide, ou le titre recherché est incorrect. "
              "Vérifiez la clé dans "
                  + settings + ".");
}

TEST(StockSearchApi, FailureMessages)
{
    EXPECT_EQ(StockSearchApi::failureMessage(401, "x"),
              "Recherche impossible (code 401) : la clé Twelve Data semble invalide. Vérifiez-la dans " + settings + ".");
    EXPECT_EQ(StockSearchApi::failureMessage(403, "x"),
              "Recherche impossible (code 403) : la clé Twelve Data semble invalide. Vérifiez-la dans " + settings + ".");
    EXPECT_EQ(StockSearchApi::failureMessage(429, "x"), shortQuota);
    EXPECT_EQ(StockSearchApi::failureMessage(std::nullopt, "délai dépassé"),
              "Recherche impossible : délai dépassé. Vérifiez la clé Twelve Data dans " + settings + ".");
}

namespace {
class StockSearchApiService : public SearchServiceTest {};
}  // namespace

TEST_F(StockSearchApiService, RequestAndResults)
{
    server.setReply("GET", "/symbol_search",
                    Reply::json(ordered_json::parse(
                        R"({"data": [{"symbol": "AIR", "instrument_name": "Airbus SE", "exchange": "Euronext"}], "status": "ok"})")));
    StockSearchApi api;
    EXPECT_TRUE(runTask(api.search("\n")).isEmpty());
    EXPECT_EQ(server.requestCount(), 0);

    EXPECT_EQ(runTask(api.search(" AIR ")), (QList<StockCandidate>{{"AIR", "Airbus SE", "Euronext"}}));
    ASSERT_EQ(server.requestCount(), 1);
    const FakeHttpServer::Request request = server.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/symbol_search");
    EXPECT_EQ(request.queryValue("symbol"), "AIR");
    EXPECT_EQ(request.queryValue("apikey"), "tdkey0123456789abcdef0123456789ab");
}

TEST_F(StockSearchApiService, Failures)
{
    const QString invalidKey = "Recherche impossible (code %1) : la clé Twelve Data semble invalide. Vérifiez-la dans "
        + settings + ".";
    const QString other = " : %1. Vérifiez la clé Twelve Data dans " + settings + ".";
    const struct {
        Failure failure;
        Reply reply;
        QString message;
    } cases[] = {
        {Failure::Reply, Reply::json({{"status", "error"}, {"code", 429}}), longQuota},
        {Failure::Reply, Reply::json({{"code", 429}}, 429), shortQuota},
        {Failure::Reply, Reply::json({{"code", 401}}, 401), invalidKey.arg(401)},
        {Failure::Reply, Reply::json({{"code", 403}}, 403), invalidKey.arg(403)},
        {Failure::Reply, Reply::text("oops", 500), "Recherche impossible (code 500)" + other.arg("refus du service")},
        {Failure::Refused, {}, "Recherche impossible" + other.arg("connexion refusée")},
        {Failure::Timeout, {}, "Recherche impossible" + other.arg("délai dépassé")},
        // Replies that cannot be read, or that would be too costly to read.
        {Failure::Reply, Reply::text("pas du JSON", 200), "Recherche impossible" + other.arg("réponse illisible")},
        {Failure::Reply, Reply::text(QByteArray(5000, '['), 200, "application/json"),
         "Recherche impossible" + other.arg("réponse illisible")},
        {Failure::Reply, Reply::text(QByteArray(5 * 1024 * 1024, ' '), 200, "application/json"),
         "Recherche impossible" + other.arg("réponse trop volumineuse")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        pointAt(server.port());
        arrange(c.failure, "GET", "/symbol_search", c.reply);
        StockSearchApi api;
        api.overrideTimeouts(shortTimeout);
        const QString message = failureOf<StockSearchApiException>(api.search("AIR"));
        EXPECT_EQ(message, c.message);
        expectNoKey(message);
    }
}
