#pragma once

#include <QString>

// A stock symbol found by the symbol search.
class StockCandidate {
public:
    StockCandidate(QString symbol, QString instrumentName, QString country);

    const QString& symbol() const { return symbol_; }
    const QString& instrumentName() const { return instrumentName_; }
    // The country, else the exchange, else empty.
    const QString& country() const { return country_; }

    bool operator==(const StockCandidate&) const = default;

private:
    QString symbol_;
    QString instrumentName_;
    QString country_;
};
