/*
 * Adapts four service clients to the search function a SearchPickPanel expects. Each coroutine
 * awaits its client, then rowsOf() turns the entries into a title, a subtitle and the entry itself
 * as the value. resultAt() must name exactly the stored type, since any_cast throws on another.
 * Exceptions are not caught here, so they reach the awaiting caller.
 */
#include "editors/search_sources.h"

#include "services/google_places_api.h"
#include "services/sncf_stations_api.h"
#include "services/stock_search_api.h"
#include "services/unsplash_client.h"

namespace SearchSources {

namespace {

// Keeps the order of the entries, so row i stands for entry i; an empty answer gives an empty
// list.
template<class Entry, class Row>
QList<SearchPickPanel::Result> rowsOf(const QList<Entry>& found, Row row)
{
    QList<SearchPickPanel::Result> rows;
    rows.reserve(found.size());
    for (const Entry& entry : found)
        rows.append(row(entry));
    return rows;
}

}  // namespace

QCoro::Task<QList<SearchPickPanel::Result>> quotes(QString query)
{
    // The client and the by-value query live in the coroutine's frame, so both last across the
    // await.
    StockSearchApi api;
    co_return rowsOf(co_await api.search(query), [](const StockCandidate& c) {
        return SearchPickPanel::Result{c.instrumentName(), c.symbol() + QStringLiteral(" — ") + c.country(), c};
    });
}

QCoro::Task<QList<SearchPickPanel::Result>> stations(QString query)
{
    SncfStationsApi api;
    co_return rowsOf(co_await api.search(query),
                     [](const StationCandidate& c) { return SearchPickPanel::Result{c.name(), QString(), c}; });
}

QCoro::Task<QList<SearchPickPanel::Result>> places(QString query)
{
    GooglePlacesApi api;
    co_return rowsOf(co_await api.searchText(query), [](const PlaceCandidate& c) {
        return SearchPickPanel::Result{c.displayName(), c.formattedAddress(), c};
    });
}

QCoro::Task<QList<SearchPickPanel::Result>> photos(QString query)
{
    UnsplashClient client;
    co_return rowsOf(co_await client.search(query),
                     [](const UnsplashPhoto& p) { return SearchPickPanel::Result{p.altDescription(), QString(), p}; });
}

}  // namespace SearchSources
