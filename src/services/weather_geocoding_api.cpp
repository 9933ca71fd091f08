#include "services/weather_geocoding_api.h"

#include "config/api_keys.h"
#include "config/endpoints.h"
#include "services/search_support.h"

#include <cmath>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;
using namespace std::chrono_literals;

WeatherGeocodingException::WeatherGeocodingException(const QString& message) : std::runtime_error(message.toStdString())
{
}

QCoro::Task<QList<CityCandidate>> WeatherGeocodingApi::search(QString query)
{
    query = query.trimmed();
    if (query.isEmpty())
        co_return QList<CityCandidate>();
    HttpRequest request = HttpRequest::get(QUrl(Endpoints::openWeatherMapBase() + QStringLiteral("/geo/1.0/direct")));
    request.addQuery(QStringLiteral("q"), query)
        .addQuery(QStringLiteral("limit"), QStringLiteral("5"))
        .addQuery(QStringLiteral("appid"), ApiKeys::openWeatherMapKey());
    SearchSupport::setTimeouts(request, 8s, 8s, timeoutOverride_);
    const SearchSupport::Outcome outcome = co_await SearchSupport::fetch(http_, std::move(request));
    if (!outcome.ok())
        throw WeatherGeocodingException(searchFailureMessage(outcome.status(), outcome.transportPart()));
    const std::optional<ordered_json> reply = co_await SearchSupport::readJson(outcome.reply);
    if (!reply)
        throw WeatherGeocodingException(searchFailureMessage(std::nullopt, SearchSupport::unreadablePart()));
    co_return parseCities(*reply);
}

QCoro::Task<QString> WeatherGeocodingApi::currentSummary(QString cityQuery)
{
    HttpRequest request = HttpRequest::get(QUrl(Endpoints::openWeatherMapBase() + QStringLiteral("/data/2.5/weather")));
    request.addQuery(QStringLiteral("q"), cityQuery.trimmed())
        .addQuery(QStringLiteral("units"), QStringLiteral("metric"))
        .addQuery(QStringLiteral("lang"), QStringLiteral("fr"))
        .addQuery(QStringLiteral("appid"), ApiKeys::openWeatherMapKey());
    SearchSupport::setTimeouts(request, 8s, 8s, timeoutOverride_);
    const SearchSupport::Outcome outcome = co_await SearchSupport::fetch(http_, std::move(request));
    if (!outcome.ok())
        throw WeatherGeocodingException(summaryFailureMessage(outcome.status()));
    const std::optional<ordered_json> summary = co_await SearchSupport::readJson(outcome.reply);
    if (!summary)
        throw WeatherGeocodingException(QStringLiteral("Réponse météo illisible."));
    co_return summaryFromReply(*summary);
}

std::optional<QString> WeatherGeocodingApi::fixRegionName(std::optional<QString> region)
{
    if (!region)
        return region;
    if (*region == QLatin1String("Occitania"))
        return QStringLiteral("Occitanie");
    if (*region == QLatin1String("Brittany"))
        return QStringLiteral("Bretagne");
    if (*region == QLatin1String("Normandy"))
        return QStringLiteral("Normandie");
    if (*region == QLatin1String("Corsica"))
        return QStringLiteral("Corse");
    return region;
}

QList<CityCandidate> WeatherGeocodingApi::parseCities(const ordered_json& reply)
{
    QList<CityCandidate> cities;
    if (!reply.is_array())
        return cities;
    for (const ordered_json& entry : reply) {
        if (!entry.is_object())
            continue;
        std::optional<QString> state;
        const auto it = entry.find("state");
        if (it != entry.end() && !it->is_null())
            state = SearchSupport::text(entry, "state");
        CityCandidate city(SearchSupport::text(entry, "name"), fixRegionName(std::move(state)),
                           SearchSupport::text(entry, "country"));
        if (!city.name().isEmpty())
            cities.append(std::move(city));
    }
    return cities;
}

QString WeatherGeocodingApi::summaryFromReply(const ordered_json& reply)
{
    const ordered_json* temp = nullptr;
    if (reply.is_object()) {
        const auto main = reply.find("main");
        if (main != reply.end() && main->is_object()) {
            const auto it = main->find("temp");
            if (it != main->end() && it->is_number())
                temp = &*it;
        }
    }
    if (!temp)
        throw WeatherGeocodingException(QStringLiteral("Réponse météo illisible."));

    QString description;
    const auto weather = reply.find("weather");
    if (weather != reply.end() && weather->is_array() && !weather->empty() && weather->front().is_object()) {
        const ordered_json& first = weather->front();
        const auto it = first.find("description");
        if (it != first.end() && it->is_string())
            description = QString::fromStdString(it->get<std::string>());
    }

    // Halves away from zero; a rounded zero is written without a sign.
    double rounded = std::round(temp->get<double>());
    if (rounded == 0)
        rounded = 0;
    const QString degrees = QString::number(rounded, 'f', 0) + QStringLiteral("°");
    if (description.isEmpty())
        return degrees;
    return degrees + QStringLiteral(", ") + description;
}

QString WeatherGeocodingApi::searchFailureMessage(std::optional<int> status, const QString& transport)
{
    return QStringLiteral("Recherche impossible") + SearchSupport::statusPart(status) + QStringLiteral(" : ") + transport
        + QStringLiteral(". Vérifiez la clé OpenWeatherMap dans ") + SearchSupport::keysLocation() + QLatin1Char('.');
}

QString WeatherGeocodingApi::summaryFailureMessage(std::optional<int> status)
{
    if (status == 401)
        return QStringLiteral("la clé OpenWeatherMap est refusée (code 401)");
    if (status == 404)
        return QStringLiteral("ville inconnue du service météo (code 404)");
    return QStringLiteral("service météo injoignable") + SearchSupport::statusPart(status);
}
