#include "services/stock_search_api.h"

#include "config/api_keys.h"
#include "config/endpoints.h"
#include "services/search_support.h"

#include <nlohmann/json.hpp>

using nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {
const QString quotaMessage = QStringLiteral(
    "Quota gratuit Twelve Data atteint (800 recherches/consultations de cours par jour, ou 8 par minute, "
    "partagées entre tous les écrans). Réessayez dans quelques instants");

QString textOrEmpty(const ordered_json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}
}  // namespace

StockSearchApiException::StockSearchApiException(const QString& message) : std::runtime_error(message.toStdString()) {}

QCoro::Task<QList<StockCandidate>> StockSearchApi::search(QString query)
{
    query = query.trimmed();
    if (query.isEmpty())
        co_return QList<StockCandidate>();
    HttpRequest request = HttpRequest::get(QUrl(Endpoints::twelveDataBase() + QStringLiteral("/symbol_search")));
    request.addQuery(QStringLiteral("symbol"), query).addQuery(QStringLiteral("apikey"), ApiKeys::twelveDataKey());
    SearchSupport::setTimeouts(request, 8s, 8s, timeoutOverride_);
    const SearchSupport::Outcome outcome = co_await SearchSupport::fetch(http_, std::move(request));
    if (!outcome.ok())
        throw StockSearchApiException(failureMessage(outcome.status(), outcome.transportPart()));
    const std::optional<ordered_json> reply = co_await SearchSupport::readJson(outcome.reply);
    if (!reply)
        throw StockSearchApiException(failureMessage(std::nullopt, SearchSupport::unreadablePart()));
    co_return parseSymbols(*reply);
}

QList<StockCandidate> StockSearchApi::parseSymbols(const ordered_json& reply)
{
    if (reply.is_object() && reply.value("status", ordered_json()) == "error") {
        if (reply.value("code", ordered_json()) == 429)
            throw StockSearchApiException(
                quotaMessage + QStringLiteral(", ou limitez le nombre de recherches et d'items \"bourse\" en attendant."));
        throw StockSearchApiException(
            QStringLiteral("Recherche impossible : la clé Twelve Data semble invalide, ou le titre recherché est "
                           "incorrect. Vérifiez la clé dans ")
            + SearchSupport::keysLocation() + QLatin1Char('.'));
    }

    QList<StockCandidate> symbols;
    const ordered_json* list = SearchSupport::list(reply, "data");
    if (!list)
        return symbols;
    for (const ordered_json& entry : *list) {
        if (!entry.is_object())
            continue;
        const auto countryIt = entry.find("country");
        const QString country = countryIt != entry.end() && countryIt->is_string() ? textOrEmpty(entry, "country")
                                                                                    : textOrEmpty(entry, "exchange");
        StockCandidate symbol(SearchSupport::text(entry, "symbol"), SearchSupport::text(entry, "instrument_name"),
                              country);
        if (!symbol.symbol().isEmpty())
            symbols.append(std::move(symbol));
    }
    return symbols;
}

QString StockSearchApi::failureMessage(std::optional<int> status, const QString& transport)
{
    if (status == 401 || status == 403)
        return QStringLiteral("Recherche impossible (code %1) : la clé Twelve Data semble invalide. Vérifiez-la dans ")
                   .arg(*status)
            + SearchSupport::keysLocation() + QLatin1Char('.');
    if (status == 429)
        return quotaMessage + QLatin1Char('.');
    return QStringLiteral("Recherche impossible") + SearchSupport::statusPart(status) + QStringLiteral(" : ") + transport
        + QStringLiteral(". Vérifiez la clé Twelve Data dans ") + SearchSupport::keysLocation() + QLatin1Char('.');
}
