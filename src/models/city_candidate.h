#pragma once

#include <QString>
#include <optional>

// A city found by the weather service's geocoding search.
class CityCandidate {
public:
    CityCandidate(QString name, std::optional<QString> state, QString country);

    const QString& name() const { return name_; }
    // The region, or none.
    const std::optional<QString>& state() const { return state_; }
    // The country code.
    const QString& country() const { return country_; }

    // "Rennes, Bretagne (FR)", or "Rennes (FR)" without a region.
    QString displayLabel() const;
    // "Rennes,FR": the form stored as a weather city.
    QString queryValue() const;

    bool operator==(const CityCandidate&) const = default;

private:
    QString name_;
    std::optional<QString> state_;
    QString country_;
};
