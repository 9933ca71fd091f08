#pragma once

#include "editors/search_pick_panel.h"

// The searches of the editors' search panels, one per outside service. Each
// makes its own client for the one search, so that nothing of the dialog is
// touched once the answer comes; each result row carries the found entry.
namespace SearchSources {

// StockCandidate rows: the instrument's name over "symbol — country".
QCoro::Task<QList<SearchPickPanel::Result>> quotes(QString query);
// StationCandidate rows: the station's name.
QCoro::Task<QList<SearchPickPanel::Result>> stations(QString query);
// PlaceCandidate rows: the place's name over its address.
QCoro::Task<QList<SearchPickPanel::Result>> places(QString query);
// UnsplashPhoto rows: the photo's description.
QCoro::Task<QList<SearchPickPanel::Result>> photos(QString query);

}  // namespace SearchSources
