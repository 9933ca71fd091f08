#pragma once

#include "models/birthday_entry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Reading a birthdays list out of a table (rows of cell texts from a
// spreadsheet, a separated text or pasted lines), merging it with the list
// being edited, and the rows of the file the list is saved as.

// A birthday read from one cell; the year only when it is plausible.
struct BirthDate {
    int day = 0;
    int month = 0;
    std::optional<int> year;
    bool operator==(const BirthDate&) const = default;
};

// The date of one cell, or none. The forms, tried in this order, the first
// whose pattern matches deciding alone: "1990-03-05" (a time after a "T" or a
// blank is ignored), "05/03" or "05/03/1990" ("-", "/" or "." between the
// parts), a spreadsheet serial day number from 1000 to 80000, and a day with
// a French month name ("1er janvier", "7 nov.", "15 août 1990", "1-mars-90").
// A two-digit year is in the last hundred years up to `currentYear`; a year
// is kept only when it is after 1900 and before `currentYear`, otherwise the
// date comes without one. Digits are ASCII digits only.
std::optional<BirthDate> parseBirthDate(const QString& cell, int currentYear);
std::optional<BirthDate> parseBirthDate(const QString& cell);  // this year of the local clock

// The people of a table. A header is looked for in the first 5 rows (a cell
// starting with "Prénom" or "Date", accents and case aside); with a name and
// a date column the rows are read by column, otherwise each row is read on
// its own: its first date cell is the date, the other cells the first name
// and the department. Rows that give no person are skipped.
QList<BirthdayEntry> parseBirthdayRows(const QList<QStringList>& table, int currentYear);
// The same, each row of the table given up once read.
QList<BirthdayEntry> parseBirthdayRows(QList<QStringList>&& table, int currentYear);
QList<BirthdayEntry> parseBirthdayRows(const QList<QStringList>& table);

// parseBirthdayRows() of the table of a separated text (pasted lines, a
// published sheet).
QList<BirthdayEntry> parseBirthdayList(const QString& text, int currentYear);
QList<BirthdayEntry> parseBirthdayList(const QString& text);

// The list after an import: in replace mode the imported people alone, in
// add mode the current list followed by the imported people it lacks (by
// identity key); a person already listed without a year takes the imported
// one's place when that one has a year. An imported person twice in the
// import counts once (the first). Photos of the current list follow their
// person by identity key. The result is sorted; `added` counts the people
// appended.
struct BirthdayMerge {
    QList<BirthdayEntry> people;
    int added = 0;
};
BirthdayMerge mergeBirthdays(const QList<BirthdayEntry>& current, const QList<BirthdayEntry>& imported,
                             bool replace);

// The rows of the saved list: the header "Prénom", "Nom",
// "Date (jour/mois, année facultative)", "Service", then one row per person
// with the date written "05/03" or "05/03/1990".
QList<QStringList> birthdayExportRows(const QList<BirthdayEntry>& people);
