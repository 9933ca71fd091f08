#include "models/stock_candidate.h"

StockCandidate::StockCandidate(QString symbol, QString instrumentName, QString country)
    : symbol_(std::move(symbol)), instrumentName_(std::move(instrumentName)), country_(std::move(country))
{
}
