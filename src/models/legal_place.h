#pragma once

#include "models/rss_presets.h"

#include <QList>
#include <QString>

// Turns a legal board's commune name ("Mairie de Nîmes") into the place name
// ("Nîmes"), its URL slug, a weather query and the news feeds offered for the
// board's ticker.
class LegalPlace {
public:
    // The name trimmed, without a leading "Ville/Mairie/Commune/Village de
    // (d', du, des)".
    static QString name(const QString& communeName);

    // Lower case, no accents, runs of other characters turned into one "-":
    // "L'Isle-sur-la-Sorgue" gives "l-isle-sur-la-sorgue".
    static QString slug(const QString& name);

    // The place name followed by ",FR"; empty when the place name is empty.
    static QString weatherCity(const QString& communeName);

    // The commune's own feeds, then fixed regional and national feeds, then
    // rssPresets(); a feed whose address was already offered is left out.
    static QList<RssPreset> feeds(const QString& communeName);

private:
    LegalPlace() = delete;
};
