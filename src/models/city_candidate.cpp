#include "models/city_candidate.h"

CityCandidate::CityCandidate(QString name, std::optional<QString> state, QString country)
    : name_(std::move(name)), state_(std::move(state)), country_(std::move(country))
{
}

QString CityCandidate::displayLabel() const
{
    const QString countryPart = QStringLiteral(" (") + country_ + QLatin1Char(')');
    if (state_ && !state_->isEmpty())
        return name_ + QStringLiteral(", ") + *state_ + countryPart;
    return name_ + countryPart;
}

QString CityCandidate::queryValue() const { return name_ + QLatin1Char(',') + country_; }
