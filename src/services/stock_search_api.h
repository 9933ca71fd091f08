#pragma once

#include "models/stock_candidate.h"

#include "platform/http_client.h"

#include <QList>
#include <QString>
#include <QCoro/QCoroTask>
#include <nlohmann/json_fwd.hpp>
#include <chrono>
#include <optional>
#include <stdexcept>

// Failure of StockSearchApi; what() is the French message.
class StockSearchApiException : public std::runtime_error {
public:
    explicit StockSearchApiException(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Stock symbol search (Twelve Data).
class StockSearchApi {
public:
    StockSearchApi() = default;

    // The symbols matching the query; none, without a request, for a blank
    // query.
    QCoro::Task<QList<StockCandidate>> search(QString query);

    // The symbols of a search reply, in reply order; a refusal inside the
    // reply ({"status": "error"}) throws StockSearchApiException.
    static QList<StockCandidate> parseSymbols(const nlohmann::ordered_json& reply);
    static QString failureMessage(std::optional<int> status, const QString& transport);

    // Tests: every send and receive time-out of the calls becomes `timeout`.
    void overrideTimeouts(std::chrono::milliseconds timeout) { timeoutOverride_ = timeout; }

private:
    HttpClient http_;
    std::optional<std::chrono::milliseconds> timeoutOverride_;
};
