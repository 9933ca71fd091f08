#include "models/birthday_table.h"

#include <gtest/gtest.h>

namespace {

constexpr int Y = 2026;

std::optional<BirthDate> date(int day, int month, std::optional<int> year = std::nullopt)
{
    return BirthDate{day, month, year};
}

TEST(ParseBirthDate, ReadsEveryFormInOrder)
{
    const std::vector<std::pair<QString, std::optional<BirthDate>>> table{
        // Day first.
        {"07/11", date(7, 11)},
        {" 7-11 ", date(7, 11)},
        {"7.11.1990", date(7, 11, 1990)},
        {"31/04", std::nullopt},
        {"29/02", date(29, 2)},
        {"30/02", std::nullopt},
        {"05/13", std::nullopt},
        {"00/05", std::nullopt},
        {"05/03/90", date(5, 3, 1990)},
        {"05/03/26", date(5, 3)},  // 2026: not before this year
        {"05/03/25", date(5, 3, 2025)},
        {"05/03/27", date(5, 3, 1927)},
        {"05/03/1899", date(5, 3)},
        {"05/03/1900", date(5, 3)},
        {"05/03/1901", date(5, 3, 1901)},
        {"05/03/2026", date(5, 3)},
        {"05/03/990", date(5, 3)},
        // Year first; a time after it is ignored.
        {"1990-03-05", date(5, 3, 1990)},
        {"1990/3/5", date(5, 3, 1990)},
        {"1990-03-05T10:00:00", date(5, 3, 1990)},
        {"1990-03-05 00:00", date(5, 3, 1990)},
        {"2024-02-30", std::nullopt},
        {"2024-02-29", date(29, 2, 2024)},
        {"1990-03-05x", std::nullopt},
        // Spreadsheet serial day numbers.
        {"32874", date(1, 1, 1990)},
        {"32874,5", date(1, 1, 1990)},
        {"32874.25", date(1, 1, 1990)},
        {"1234", date(18, 5, 1903)},
        {"99999", std::nullopt},
        {"0999", std::nullopt},
        {"46249", date(15, 8)},  // 15 August 2026
        // Day and month name.
        {"7 novembre", date(7, 11)},
        {"1er janvier", date(1, 1)},
        {"1ER JANVIER", date(1, 1)},
        {"7 nov.", date(7, 11)},
        {"7 nov", date(7, 11)},
        {"15 août 1990", date(15, 8, 1990)},
        {"15 AOUT 90", date(15, 8, 1990)},
        {"1-mars-90", date(1, 3, 1990)},
        {"3 sept.", date(3, 9)},
        {"3 févr. 1985", date(3, 2, 1985)},
        {"9 déc", date(9, 12)},
        {"7 fév", std::nullopt},
        {"31 avril", std::nullopt},
        {"7\u00A0novembre", date(7, 11)},
        // Only ASCII digits count.
        {"\u0667/11", std::nullopt},
        {"\uFF17/11", std::nullopt},
        {"\u0663\u0662\u0668\u0667\u0664", std::nullopt},
        // Nothing else is a date.
        {"", std::nullopt},
        {"Ninon", std::nullopt},
        {"novembre", std::nullopt},
        {"7", std::nullopt},
        {"07/11/1990/1", std::nullopt},
    };
    for (const auto& [cell, expected] : table)
        EXPECT_EQ(parseBirthDate(cell, Y), expected) << cell.toStdString();
}

QList<BirthdayEntry> rows(const QList<QStringList>& table)
{
    return parseBirthdayRows(table, Y);
}

TEST(ParseBirthdayRows, ReadsPastedLinesRowByRow)
{
    const QList<BirthdayEntry> people = parseBirthdayList(
        "Ninon ; Comptabilité ; 07/11\n"
        "Gildas ; Atelier ; 7 novembre\n"
        "Ninon ; 31/04\n"
        "Ninon ; 2024-02-30\n"
        "15/08\n"
        "Zoé ; ; 15 août 1990 ; Direction ; Bureau 3 ; 01/01\n"
        "12/12 ; Anne\n",
        Y);
    ASSERT_EQ(people.size(), 4);
    EXPECT_EQ(people[0], (BirthdayEntry{.name = "Ninon", .team = "Comptabilité", .day = 7, .month = 11}));
    EXPECT_EQ(people[1], (BirthdayEntry{.name = "Gildas", .team = "Atelier", .day = 7, .month = 11}));
    EXPECT_EQ(people[2], (BirthdayEntry{.name = "Zoé", .team = "Direction", .day = 15, .month = 8, .year = 1990}));
    EXPECT_EQ(people[3], (BirthdayEntry{.name = "Anne", .day = 12, .month = 12}));
}

TEST(ParseBirthdayRows, FindsTheHeaderAndItsColumns)
{
    const QList<BirthdayEntry> people = rows({
        {"Liste du personnel"},
        {"\uFEFFÉquipe", "Nom de famille", "\u00A0Prénom", "Jour d'anniversaire", "Nom"},
        {"Atelier", "Le Bihan", " Gildas ", "07/11/1990", "ignoré"},
        {"", "", "", "07/11"},
        {"Accueil", "", "Zoé", "pas de date"},
        {"Accueil", "Müller"},
        {"", "", "Émile", "24 décembre"},
    });
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people[0],
              (BirthdayEntry{.name = "Gildas", .last = "Le Bihan", .team = "Atelier", .day = 7, .month = 11, .year = 1990}));
    EXPECT_EQ(people[1], (BirthdayEntry{.name = "Émile", .day = 24, .month = 12}));

    // Other header words: "Nom complet" is a surname, "Naissance" a date,
    // "Bureau" a department.
    const QList<BirthdayEntry> second = rows({{"Prénom", "Nom complet", "Naissance", "Bureau"},
                                              {"Ninon", "De La Côte", "03/03", "B12"}});
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0], (BirthdayEntry{.name = "Ninon", .last = "De La Côte", .team = "B12", .day = 3, .month = 3}));
}

TEST(ParseBirthdayRows, FallsBackToRowModeWithoutAUsableHeader)
{
    // A header lacking the first-name column: the rows after it by row.
    const QList<BirthdayEntry> noName = rows({{"Date", "Nom"}, {"07/11", "Ninon", "Compta"}});
    ASSERT_EQ(noName.size(), 1);
    EXPECT_EQ(noName[0], (BirthdayEntry{.name = "Ninon", .team = "Compta", .day = 7, .month = 11}));

    // "Prénom" only on the 6th row: no header at all; the word row is skipped.
    const QList<BirthdayEntry> late = rows({{"a"}, {"b"}, {"c"}, {"d"}, {"e"},
                                            {"Prénom", "Date"},
                                            {"Ninon", "07/11"}});
    ASSERT_EQ(late.size(), 1);
    EXPECT_EQ(late[0].name, "Ninon");

    // A 4-digit number in row mode is a serial day, as a spreadsheet sees it.
    const QList<BirthdayEntry> serial = rows({{"Ninon", "1234"}});
    ASSERT_EQ(serial.size(), 1);
    EXPECT_EQ(serial[0], (BirthdayEntry{.name = "Ninon", .day = 18, .month = 5, .year = 1903}));
}

TEST(MergeBirthdays, FollowsTheReplaceAndAddRules)
{
    const BirthdayEntry ninonWithPhoto{.name = "Ninon", .last = "De La Côte", .day = 3, .month = 3,
                                       .photo = QString("person_1.jpg"), .photoPath = QString("/m/person_1.jpg")};
    const BirthdayEntry gildas{.name = "Gildas", .day = 3, .month = 3};
    const QList<BirthdayEntry> current{ninonWithPhoto, gildas};

    // Replace: the photo follows its person.
    const BirthdayMerge replaced = mergeBirthdays(
        current, {{.name = "ninon", .last = "de la cote", .day = 3, .month = 3, .year = 1980}}, true);
    ASSERT_EQ(replaced.people.size(), 1);
    EXPECT_EQ(replaced.people[0].name, "ninon");
    EXPECT_EQ(replaced.people[0].photo, "person_1.jpg");
    EXPECT_EQ(replaced.people[0].photoPath, "/m/person_1.jpg");
    EXPECT_EQ(replaced.added, 1);

    // Add: a year completes a person without one; nobody new is counted.
    const BirthdayMerge gainedYear = mergeBirthdays(current, {{.name = "Gildas", .day = 3, .month = 3, .year = 1990}},
                                                    false);
    ASSERT_EQ(gainedYear.people.size(), 2);
    EXPECT_EQ(gainedYear.added, 0);
    EXPECT_EQ(gainedYear.people[0].name, "Gildas");
    EXPECT_EQ(gainedYear.people[0].year, 1990);

    // A person with a year is not replaced; a new person is appended; a
    // repeat within the import is dropped even when it has a year.
    const QList<BirthdayEntry> withYear{{.name = "Gildas", .day = 3, .month = 3, .year = 1970}};
    const BirthdayMerge added = mergeBirthdays(withYear,
                                               {{.name = "GILDAS", .day = 3, .month = 3, .year = 1990},
                                                {.name = "Anne", .day = 1, .month = 1},
                                                {.name = "Anne", .day = 1, .month = 1, .year = 2000},
                                                {.name = "Anne", .team = "x", .day = 2, .month = 1}},
                                               false);
    ASSERT_EQ(added.people.size(), 3);
    EXPECT_EQ(added.added, 2);
    EXPECT_EQ(added.people[0], (BirthdayEntry{.name = "Anne", .day = 1, .month = 1}));
    EXPECT_EQ(added.people[1].team, "x");
    EXPECT_EQ(added.people[2].year, 1970);
}

TEST(BirthdayExportRows, WritesTheHeaderAndTheDates)
{
    const QList<QStringList> written = birthdayExportRows(
        {{.name = "Ninon", .last = "De La Côte", .team = "Compta", .day = 5, .month = 3, .year = 1990},
         {.name = "Gildas", .day = 17, .month = 11}});
    EXPECT_EQ(written, (QList<QStringList>{
                           {"Prénom", "Nom", "Date (jour/mois, année facultative)", "Service"},
                           {"Ninon", "De La Côte", "05/03/1990", "Compta"},
                           {"Gildas", "", "17/11", ""},
                       }));
    EXPECT_EQ(birthdayExportRows({}).size(), 1);
}

}  // namespace
