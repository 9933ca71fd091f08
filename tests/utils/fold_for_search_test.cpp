#include "utils/fold_for_search.h"

#include <gtest/gtest.h>

namespace {

TEST(FoldForSearch, FoldsAccentsCaseAndSeparators)
{
    const std::vector<std::pair<QString, QString>> table{
        {QStringLiteral("Pointe-à-Pitre"), QStringLiteral("pointe a pitre")},
        {QStringLiteral("Côte d’Ivoire"), QStringLiteral("cote d ivoire")},
        {QStringLiteral("  Émile  "), QStringLiteral("emile")},
        {QStringLiteral("ŒUVRE Æther"), QStringLiteral("ouvre ather")},
        {QStringLiteral("l'été -- ÇA"), QStringLiteral("l ete ca")},
        {QStringLiteral("Jour\u00A0d\u202Fanniversaire"), QStringLiteral("jour d anniversaire")},
        {QStringLiteral("Ñandú ÿ Ýves"), QStringLiteral("nandu y yves")},
        {QString(), QString()},
        {QStringLiteral(" - ' "), QString()},
    };
    for (const auto& [text, folded] : table)
        EXPECT_EQ(foldForSearch(text), folded) << text.toStdString();
}

}  // namespace
