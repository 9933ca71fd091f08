#pragma once

#include "models/city_candidate.h"

#include <QList>
#include <QString>
#include <nlohmann/json_fwd.hpp>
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
    // The cities of a geocoding reply, in reply order, without nameless ones.
    static QList<CityCandidate> parseCities(const nlohmann::ordered_json& reply);
    // "13°, ciel dégagé" from a current-weather reply; an unreadable reply
    // throws WeatherGeocodingException.
    static QString summaryFromReply(const nlohmann::ordered_json& reply);
    // English region names the service gives for some French regions.
    static std::optional<QString> fixRegionName(std::optional<QString> region);

    static QString searchFailureMessage(std::optional<int> status, const QString& transport);
    static QString summaryFailureMessage(std::optional<int> status);
};
