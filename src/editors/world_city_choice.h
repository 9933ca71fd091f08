#pragma once

#include <QList>
#include <QString>

// One row of the world clock's built-in table of cities: the name written
// into the item, the country (French, searched but not written) and the IANA
// time zone written with the name. Several cities carry the zone of another
// place that keeps the same time.
struct WorldCityChoice {
    QString city;
    QString country;
    QString zone;

    bool operator==(const WorldCityChoice&) const = default;

    // The 110 rows, in the order the search goes through them.
    static const QList<WorldCityChoice>& all();
    // The first `limit` rows whose folded city or country contains the folded
    // query (foldForSearch); none for a query that folds to nothing.
    static QList<WorldCityChoice> search(const QString& query, int limit = 8);
};
