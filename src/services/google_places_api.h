#pragma once

#include "models/place_candidate.h"

#include <QByteArray>
#include "platform/http_client.h"

#include <QList>
#include <QString>
#include <QCoro/QCoroTask>
#include <nlohmann/json_fwd.hpp>
#include <chrono>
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
    GooglePlacesApi() = default;

    // The places matching a text; none, without a request, for a blank text.
    QCoro::Task<QList<PlaceCandidate>> searchText(QString query);

    // The places of a text-search reply, in reply order, without id-less ones.
    static QList<PlaceCandidate> parsePlaces(const nlohmann::ordered_json& reply);
    // The message of a failed search; body is the error reply, if any.
    static QString failureMessage(std::optional<int> status, const QString& transport, const QByteArray& body);

    // Tests: every send and receive time-out of the calls becomes `timeout`.
    void overrideTimeouts(std::chrono::milliseconds timeout) { timeoutOverride_ = timeout; }

private:
    HttpClient http_;
    std::optional<std::chrono::milliseconds> timeoutOverride_;
};
