#pragma once

#include "models/place_candidate.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>

// Failure of GooglePlacesApi; what() is the French message.
class GooglePlacesApiException : public std::runtime_error {
public:
    explicit GooglePlacesApiException(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Place search by text (Google Places API (New)).
class GooglePlacesApi {
public:
    // The places of a text-search reply, in reply order, without id-less ones.
    static QList<PlaceCandidate> parsePlaces(const nlohmann::ordered_json& reply);
    // The message of a failed search; body is the error reply, if any.
    static QString failureMessage(std::optional<int> status, const QString& transport, const QByteArray& body);
};
