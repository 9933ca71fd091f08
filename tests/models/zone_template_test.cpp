#include "models/zone_template.h"

#include <gtest/gtest.h>

namespace {

TEST(ZoneTemplates, SixTemplatesInOrder)
{
    const std::vector<std::tuple<QString, QString, QList<int>, int>> table{
        {"single", QString::fromUtf8("Plein écran"), {1}, 1},
        {"split_v2", QString::fromUtf8("2 zones côte à côte"), {2}, 2},
        {"split_h2", QString::fromUtf8("2 zones empilées"), {1, 1}, 2},
        {"split_v3", QString::fromUtf8("3 zones côte à côte"), {3}, 3},
        {"split_h3", QString::fromUtf8("3 zones empilées"), {1, 1, 1}, 3},
        {"quad", "4 zones (grille)", {2, 2}, 4},
    };
    const QList<ZoneTemplateOption>& templates = zoneTemplates();
    ASSERT_EQ(templates.size(), qsizetype(table.size()));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& [id, label, rows, count] = table[i];
        const ZoneTemplateOption& t = templates[qsizetype(i)];
        EXPECT_EQ(t.id, id);
        EXPECT_EQ(t.label, label);
        EXPECT_EQ(t.rows, rows);
        EXPECT_EQ(t.zoneCount(), count);
    }
}

}  // namespace
