#include "models/zone_template.h"

#include <numeric>

int ZoneTemplateOption::zoneCount() const
{
    return std::accumulate(rows.cbegin(), rows.cend(), 0);
}

const QList<ZoneTemplateOption>& zoneTemplates()
{
    static const QList<ZoneTemplateOption> templates{
        {QStringLiteral("single"), QStringLiteral("Plein écran"), {1}},
        {QStringLiteral("split_v2"), QStringLiteral("2 zones côte à côte"), {2}},
        {QStringLiteral("split_h2"), QStringLiteral("2 zones empilées"), {1, 1}},
        {QStringLiteral("split_v3"), QStringLiteral("3 zones côte à côte"), {3}},
        {QStringLiteral("split_h3"), QStringLiteral("3 zones empilées"), {1, 1, 1}},
        {QStringLiteral("quad"), QStringLiteral("4 zones (grille)"), {2, 2}},
    };
    return templates;
}
