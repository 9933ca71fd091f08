#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// One person of a birthdays list: a first name (never empty), an optional
// surname and department, the day and month of the birthday, the birth year
// when known, and the photo: its name as the player receives it (a key of the
// item's "_legalFiles") and the local path of its copy, both set or both none.
struct BirthdayEntry {
    using Json = nlohmann::ordered_json;

    QString name;
    QString last;
    QString team;
    int day = 1;
    int month = 1;
    std::optional<int> year;
    std::optional<QString> photo;
    std::optional<QString> photoPath;  // never written into JSON

    bool operator==(const BirthdayEntry&) const = default;

    // The first name, then a space and the surname when there is one.
    QString fullName() const;

    // What tells two people apart when a list is imported: the folded first
    // name and surname, the day and the month ("ninon|de la cote|3|3").
    QString identityKey() const;

    // {"name", "last" (not empty), "team" (not empty), "day", "month",
    //  "year" (when known), "photo" (when set)}, in this order.
    Json toJson() const;

    // Reads one stored entry; none when it is not an object, its trimmed name
    // is empty or its day is not in its month. Numbers count by their integer
    // part; a year of 1900 or earlier is dropped. The photo is kept only when
    // `photos` (usable photo name -> local path) holds its name.
    static std::optional<BirthdayEntry> fromJson(const Json& value, const QHash<QString, QString>& photos);

    // Days of a month for birthdays: February always has 29; 0 outside 1..12.
    static int monthLength(int month);
    static bool isPossibleDate(int day, int month);

    // What orders a list: the month, the day, then the folded full name
    // compared code unit by code unit.
    struct SortKey {
        int month = 0;
        int day = 0;
        QString folded;
        bool operator<(const SortKey& other) const;
    };
    SortKey sortKey() const;

    // By month, then day, then the folded full name compared code unit by
    // code unit.
    static void sort(QList<BirthdayEntry>& people);
};
