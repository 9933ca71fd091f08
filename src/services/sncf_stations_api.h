#pragma once

#include "models/station_candidate.h"

#include <QByteArray>
#include "platform/http_client.h"

#include <QList>
#include <QString>
#include <QCoro/QCoroTask>
#include <nlohmann/json_fwd.hpp>
#include <chrono>
#include <optional>
#include <stdexcept>

// Failure of SncfStationsApi; what() is the French message.
class SncfStationsApiException : public std::runtime_error {
public:
    explicit SncfStationsApiException(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Railway stop-area search (the SNCF API place search).
class SncfStationsApi {
public:
    SncfStationsApi() = default;

    // Up to 8 stop areas matching the query; none, without a request, for a
    // blank query.
    QCoro::Task<QList<StationCandidate>> search(QString query);

    // The stop areas of a place-search reply, in reply order.
    static QList<StationCandidate> parseStations(const nlohmann::ordered_json& reply);
    // HTTP Basic authentication with the token as user name and no password.
    static QByteArray authorization(const QString& token);
    static QString failureMessage(std::optional<int> status, const QString& transport);

    // Tests: every send and receive time-out of the calls becomes `timeout`.
    void overrideTimeouts(std::chrono::milliseconds timeout) { timeoutOverride_ = timeout; }

private:
    HttpClient http_;
    std::optional<std::chrono::milliseconds> timeoutOverride_;
};
