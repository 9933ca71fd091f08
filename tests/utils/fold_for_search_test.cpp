#include "utils/fold_for_search.h"

#include <gtest/gtest.h>

namespace {

TEST(FoldForSearchTest, FoldsAccentsCaseApostrophesAndHyphens)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Pointe-à-Pitre", "pointe a pitre"},
        {"Côte d’Ivoire", "cote d ivoire"},
        {"Côte d'Ivoire", "cote d ivoire"},
        {"ÉTATS-UNIS", "etats unis"},
        {"Œuvre Æther", "ouvre ather"},  // one letter each
        {"  São   Paulo \t", "sao paulo"},
        {"a - ' b", "a b"},  // one run, one space
        {"Jour\u00A0d\u202Fanniversaire", "jour d anniversaire"},  // no-break spaces are blanks
        {"Hanoï", "hanoi"},
        {"Ñandú ÿ", "nandu y"},
        {"ß ø", "ß ø"},  // outside the table: kept
        {"", ""},
        {"   ", ""},
    };
    for (const auto& [text, folded] : cases)
        EXPECT_EQ(foldForSearch(QString::fromUtf8(text)), QString::fromUtf8(folded)) << text;
}

} // namespace
