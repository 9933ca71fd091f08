#pragma once

#include "models/stock_candidate.h"

#include <QList>
#include <QString>
#include <nlohmann/json_fwd.hpp>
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
    // The symbols of a search reply, in reply order; a refusal inside the
    // reply ({"status": "error"}) throws StockSearchApiException.
    static QList<StockCandidate> parseSymbols(const nlohmann::ordered_json& reply);
    static QString failureMessage(std::optional<int> status, const QString& transport);
};
