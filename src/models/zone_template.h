#pragma once

#include <QList>
#include <QString>

// One multi-zone screen layout offered by the zone editor.
struct ZoneTemplateOption {
    QString id;       // written as the template of a zone manifest
    QString label;    // French caption of the template's card
    QList<int> rows;  // number of zones in each row, top to bottom

    // The sum of rows.
    int zoneCount() const;
};

// The six templates, in order: single, split_v2, split_h2, split_v3, split_h3,
// quad. The zone editor starts on the first.
const QList<ZoneTemplateOption>& zoneTemplates();
