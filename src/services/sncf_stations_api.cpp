#include "services/sncf_stations_api.h"

#include "config/api_keys.h"
#include "config/endpoints.h"
#include "services/search_support.h"

#include <nlohmann/json.hpp>

using nlohmann::ordered_json;
using namespace std::chrono_literals;

SncfStationsApiException::SncfStationsApiException(const QString& message) : std::runtime_error(message.toStdString()) {}

QCoro::Task<QList<StationCandidate>> SncfStationsApi::search(QString query)
{
    query = query.trimmed();
    if (query.isEmpty())
        co_return QList<StationCandidate>();
    HttpRequest request = HttpRequest::get(QUrl(Endpoints::sncfBase() + QStringLiteral("/v1/coverage/sncf/places")));
    request.addQuery(QStringLiteral("q"), query)
        .addQuery(QStringLiteral("type[]"), QStringLiteral("stop_area"))
        .addQuery(QStringLiteral("count"), QStringLiteral("8"));
    request.addHeader("Authorization", authorization(ApiKeys::sncfToken()));
    SearchSupport::setTimeouts(request, 8s, 8s, timeoutOverride_);
    const SearchSupport::Outcome outcome = co_await SearchSupport::fetch(http_, std::move(request));
    if (!outcome.ok())
        throw SncfStationsApiException(failureMessage(outcome.status(), outcome.transportPart()));
    const std::optional<ordered_json> reply = co_await SearchSupport::readJson(outcome.reply);
    if (!reply)
        throw SncfStationsApiException(failureMessage(std::nullopt, SearchSupport::unreadablePart()));
    co_return parseStations(*reply);
}

QList<StationCandidate> SncfStationsApi::parseStations(const ordered_json& reply)
{
    QList<StationCandidate> stations;
    const ordered_json* list = SearchSupport::list(reply, "places");
    if (!list)
        return stations;
    for (const ordered_json& entry : *list) {
        if (!entry.is_object() || entry.value("embedded_type", ordered_json()) != "stop_area")
            continue;
        StationCandidate station(SearchSupport::text(entry, "id"), SearchSupport::text(entry, "name"));
        if (!station.id().isEmpty() && !station.name().isEmpty())
            stations.append(std::move(station));
    }
    return stations;
}

QByteArray SncfStationsApi::authorization(const QString& token)
{
    return QByteArrayLiteral("Basic ") + (token + QLatin1Char(':')).toUtf8().toBase64();
}

QString SncfStationsApi::failureMessage(std::optional<int> status, const QString& transport)
{
    return QStringLiteral("Recherche impossible") + SearchSupport::statusPart(status) + QStringLiteral(" : ") + transport
        + QStringLiteral(". Vérifiez la clé SNCF dans ") + SearchSupport::keysLocation() + QLatin1Char('.');
}
