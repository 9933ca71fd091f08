#include "utils/french_date.h"

#include <gtest/gtest.h>

namespace {

TEST(FrenchDate, ShortDayMonth)
{
    const std::vector<std::tuple<int, int, QString>> table{
        {5, 3, "5 mars"},
        {5, 13, "5/13"},
        {2, 0, "2/0"},
        {1, 1, "1 janv."},
        {9, 2, QString::fromUtf8("9 févr.")},
        {7, 8, QString::fromUtf8("7 août")},
        {30, 9, "30 sept."},
        {31, 12, QString::fromUtf8("31 déc.")},
    };
    for (const auto& [day, month, text] : table)
        EXPECT_EQ(frenchShortDayMonth(day, month), text);
}

TEST(FrenchDate, LongDate)
{
    const std::vector<std::pair<QDate, QString>> table{
        {QDate(2024, 1, 1), "Lundi 1er janvier"},
        {QDate(2025, 2, 2), QString::fromUtf8("Dimanche 2 février")},
        {QDate(2026, 8, 15), QString::fromUtf8("Samedi 15 août")},
        {QDate(2026, 12, 31), QString::fromUtf8("Jeudi 31 décembre")},
        {QDate(2026, 4, 1), "Mercredi 1er avril"},
    };
    for (const auto& [date, text] : table)
        EXPECT_EQ(frenchLongDate(date), text);
}

TEST(FrenchDate, Names)
{
    QStringList months, shortMonths, weekdays;
    for (int m = 0; m <= 13; ++m) {
        months << frenchMonthName(m);
        shortMonths << frenchShortMonthName(m);
    }
    for (int d = 0; d <= 8; ++d)
        weekdays << frenchWeekdayName(d);
    EXPECT_EQ(months.join(u','),
              QString::fromUtf8(",janvier,février,mars,avril,mai,juin,juillet,août,septembre,octobre,novembre,décembre,"));
    EXPECT_EQ(shortMonths.join(u','),
              QString::fromUtf8(",janv.,févr.,mars,avr.,mai,juin,juil.,août,sept.,oct.,nov.,déc.,"));
    EXPECT_EQ(weekdays.join(u','), ",lundi,mardi,mercredi,jeudi,vendredi,samedi,dimanche,");
}

}  // namespace
