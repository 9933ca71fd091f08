#include "services/sncf_stations_api.h"

#include "services/search_support.h"

#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

SncfStationsApiException::SncfStationsApiException(const QString& message) : std::runtime_error(message.toStdString()) {}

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
