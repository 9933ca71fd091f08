#pragma once

#include "models/city_candidate.h"

#include "platform/http_client.h"

#include <QList>
#include <QString>
#include <QCoro/QCoroTask>
#include <nlohmann/json_fwd.hpp>
#include <chrono>
#include <optional>
#include <stdexcept>

// Failure of WeatherGeocodingApi; what() is the French message.
class WeatherGeocodingException : public std::runtime_error {
public:
    explicit WeatherGeocodingException(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// City search and current weather (OpenWeatherMap).
class WeatherGeocodingApi {
public:
    WeatherGeocodingApi() = default;

    // Up to 5 cities matching the query; none, without a request, for a
    // blank query.
    QCoro::Task<QList<CityCandidate>> search(QString query);
    // The current weather of a city given as "name,country": "13°, pluie
    // légère" or "13°".
    QCoro::Task<QString> currentSummary(QString cityQuery);

    // The cities of a geocoding reply, in reply order, without nameless ones.
    static QList<CityCandidate> parseCities(const nlohmann::ordered_json& reply);
    // "13°, ciel dégagé" from a current-weather reply; an unreadable reply
    // throws WeatherGeocodingException.
    static QString summaryFromReply(const nlohmann::ordered_json& reply);
    // English region names the service gives for some French regions.
    static std::optional<QString> fixRegionName(std::optional<QString> region);

    static QString searchFailureMessage(std::optional<int> status, const QString& transport);
    static QString summaryFailureMessage(std::optional<int> status);

    // Tests: every send and receive time-out of the calls becomes `timeout`.
    void overrideTimeouts(std::chrono::milliseconds timeout) { timeoutOverride_ = timeout; }

private:
    HttpClient http_;
    std::optional<std::chrono::milliseconds> timeoutOverride_;
};
