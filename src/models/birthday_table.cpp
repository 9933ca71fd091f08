#include "models/birthday_table.h"

#include "utils/app_clock.h"
#include "utils/fold_for_search.h"
#include "utils/french_date.h"
#include "utils/table_file.h"

#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>

#include <vector>

namespace {

QString trimmedCell(const QString& text)
{
    return TableFile::trimmedCell(text);
}

int currentYear()
{
    return AppClock::now().date().year();
}

// The year a year group stands for, kept only when plausible.
std::optional<int> birthYear(const QString& group, int current)
{
    bool ok = false;
    int year = group.toInt(&ok);
    if (group.isEmpty() || !ok)
        return std::nullopt;
    if (group.size() == 2)
        year += year > current % 100 ? 1900 : 2000;
    if (year > 1900 && year < current)
        return year;
    return std::nullopt;
}

std::optional<BirthDate> checkedDate(int day, int month, std::optional<int> year)
{
    if (month < 1 || month > 12 || !BirthdayEntry::isPossibleDate(day, month))
        return std::nullopt;
    return BirthDate{day, month, year};
}

// The month of a folded full or short French month name without its dots.
int monthOfWord(const QString& word)
{
    static const QHash<QString, int> months = [] {
        QHash<QString, int> names;
        for (int m = 1; m <= 12; ++m) {
            names.insert(foldForSearch(frenchMonthName(m)), m);
            names.insert(foldForSearch(frenchShortMonthName(m)).remove(u'.'), m);
        }
        return names;
    }();
    return months.value(word, 0);
}

const QRegularExpression& yearFirst()
{
    static const QRegularExpression re(QStringLiteral("^([0-9]{4})[-/.]([0-9]{1,2})[-/.]([0-9]{1,2})(?:[T ].*)?$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    return re;
}

const QRegularExpression& dayFirst()
{
    static const QRegularExpression re(QStringLiteral("^([0-9]{1,2})[-/.]([0-9]{1,2})(?:[-/.]([0-9]{2,4}))?$"));
    return re;
}

const QRegularExpression& serialDay()
{
    static const QRegularExpression re(QStringLiteral("^[0-9]{4,5}(?:[.,][0-9]+)?$"));
    return re;
}

const QRegularExpression& dayAndMonthName()
{
    static const QRegularExpression re(QStringLiteral("^([0-9]{1,2})(?:er)?\\s+([^\\s0-9]+)\\.?(?:\\s+([0-9]{2,4}))?$"));
    return re;
}

bool startsWithAny(const QString& text, std::initializer_list<const char*> prefixes)
{
    for (const char* p : prefixes) {
        if (text.startsWith(QLatin1String(p)))
            return true;
    }
    return false;
}

struct Columns {
    std::optional<qsizetype> name;
    std::optional<qsizetype> surname;
    std::optional<qsizetype> date;
    std::optional<qsizetype> department;
};

Columns headerColumns(const QStringList& header)
{
    Columns c;
    for (qsizetype i = 0; i < header.size(); ++i) {
        const QString cell = foldForSearch(trimmedCell(header[i]));
        std::optional<qsizetype>* role = nullptr;
        if (cell.startsWith(QLatin1String("prenom")))
            role = &c.name;
        else if (cell == QLatin1String("nom") || cell.startsWith(QLatin1String("nom ")))
            role = &c.surname;
        else if (cell.startsWith(QLatin1String("date")) || cell.contains(QLatin1String("anniversaire"))
                 || cell.contains(QLatin1String("naissance")))
            role = &c.date;
        else if (startsWithAny(cell, {"service", "equipe", "bureau"}))
            role = &c.department;
        if (role && !*role)
            *role = i;
    }
    return c;
}

bool isHeader(const QStringList& row)
{
    for (const QString& cell : row) {
        const QString folded = foldForSearch(trimmedCell(cell));
        if (folded.startsWith(QLatin1String("prenom")) || folded.startsWith(QLatin1String("date")))
            return true;
    }
    return false;
}

QString cellAt(const QStringList& row, std::optional<qsizetype> column)
{
    return column && *column < row.size() ? trimmedCell(row[*column]) : QString();
}

BirthdayEntry person(const QString& name, const QString& last, const QString& team, const BirthDate& date)
{
    BirthdayEntry e;
    e.name = name;
    e.last = last;
    e.team = team;
    e.day = date.day;
    e.month = date.month;
    e.year = date.year;
    return e;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

}  // namespace

std::optional<BirthDate> parseBirthDate(const QString& rawCell, int current)
{
    const QString cell = trimmedCell(rawCell);

    if (const QRegularExpressionMatch m = yearFirst().match(cell); m.hasMatch())
        return checkedDate(m.captured(3).toInt(), m.captured(2).toInt(), birthYear(m.captured(1), current));

    if (const QRegularExpressionMatch m = dayFirst().match(cell); m.hasMatch())
        return checkedDate(m.captured(1).toInt(), m.captured(2).toInt(), birthYear(m.captured(3), current));

    if (serialDay().match(cell).hasMatch()) {
        QString number = cell;
        number.replace(u',', u'.');
        if (number.toDouble() >= 1000) {
            const std::optional<QDateTime> date = TableFile::excelSerialToDate(cell);
            if (!date)
                return std::nullopt;
            const QDate d = date->date();
            return checkedDate(d.day(), d.month(), birthYear(QString::number(d.year()), current));
        }
    }

    if (const QRegularExpressionMatch m = dayAndMonthName().match(foldForSearch(cell)); m.hasMatch()) {
        const int month = monthOfWord(m.captured(2).remove(u'.'));
        if (month == 0)
            return std::nullopt;
        return checkedDate(m.captured(1).toInt(), month, birthYear(m.captured(3), current));
    }
    return std::nullopt;
}

std::optional<BirthDate> parseBirthDate(const QString& cell)
{
    return parseBirthDate(cell, currentYear());
}

namespace {

// The people of `table`; with `release`, each row is emptied once read, so
// that a long table gives its memory back as the people are made.
QList<BirthdayEntry> readRows(QList<QStringList>& table, int current, bool release)
{
    qsizetype firstData = 0;
    std::optional<Columns> columns;
    for (qsizetype i = 0; i < std::min<qsizetype>(5, table.size()); ++i) {
        if (isHeader(table[i])) {
            columns = headerColumns(table[i]);
            firstData = i + 1;
            break;
        }
    }

    QList<BirthdayEntry> people;
    people.reserve(table.size() - firstData);
    const bool byColumn = columns && columns->name && columns->date;
    for (qsizetype r = firstData; r < table.size(); ++r) {
        const QStringList& row = std::as_const(table)[r];
        const auto done = qScopeGuard([&] {
            if (release)
                table[r] = QStringList();
        });
        if (byColumn) {
            const QString name = cellAt(row, columns->name);
            const std::optional<BirthDate> date = parseBirthDate(cellAt(row, columns->date), current);
            if (date && !name.isEmpty())
                people.append(person(name, cellAt(row, columns->surname), cellAt(row, columns->department), *date));
            continue;
        }
        std::optional<BirthDate> date;
        QStringList texts;
        for (const QString& raw : row) {
            const QString cell = trimmedCell(raw);
            if (cell.isEmpty())
                continue;
            if (!date) {
                if ((date = parseBirthDate(cell, current)))
                    continue;
            }
            texts.append(cell);
        }
        if (date && !texts.isEmpty())
            people.append(person(texts[0], QString(), texts.value(1), *date));
    }
    // Rows that gave nobody leave no room behind.
    if (people.size() < people.capacity() * 3 / 4)
        people.squeeze();
    return people;
}

}  // namespace

QList<BirthdayEntry> parseBirthdayRows(const QList<QStringList>& table, int current)
{
    QList<QStringList> shared = table;
    return readRows(shared, current, false);
}

QList<BirthdayEntry> parseBirthdayRows(QList<QStringList>&& table, int current)
{
    QList<QStringList> owned = std::move(table);
    return readRows(owned, current, true);
}

QList<BirthdayEntry> parseBirthdayRows(const QList<QStringList>& table)
{
    return parseBirthdayRows(table, currentYear());
}

QList<BirthdayEntry> parseBirthdayList(const QString& text, int current)
{
    return parseBirthdayRows(TableFile::readCsv(text), current);
}

QList<BirthdayEntry> parseBirthdayList(const QString& text)
{
    return parseBirthdayList(text, currentYear());
}

BirthdayMerge mergeBirthdays(const QList<BirthdayEntry>& current, const QList<BirthdayEntry>& imported, bool replace)
{
    // What becomes of each imported person is decided by identity key first,
    // as positions; the merged list is then made in one piece, each record
    // copied once.
    const qsizetype baseSize = replace ? 0 : current.size();
    std::vector<qsizetype> replacing(std::size_t(baseSize), -1);  // base position -> imported person in its place
    std::vector<qsizetype> appended;                              // imported people appended, in order
    std::vector<qsizetype> photoFrom(std::size_t(imported.size()), -1);  // current person whose photo it takes
    {
        QHash<QString, qsizetype> photos;
        for (qsizetype i = 0; i < current.size(); ++i) {
            if (current[i].photo && current[i].photoPath)
                photos.insert(current[i].identityKey(), i);
        }
        QHash<QString, qsizetype> index;
        index.reserve(baseSize + imported.size());
        for (qsizetype i = 0; i < baseSize; ++i)
            index.insert(current[i].identityKey(), i);
        for (qsizetype i = 0; i < imported.size(); ++i) {
            const BirthdayEntry& person = imported[i];
            const QString key = person.identityKey();
            photoFrom[std::size_t(i)] = photos.value(key, -1);
            const auto at = index.constFind(key);
            if (at == index.cend()) {
                index.insert(key, baseSize + qsizetype(appended.size()));
                appended.push_back(i);
            } else if (*at < baseSize && replacing[std::size_t(*at)] < 0 && !current[*at].year && person.year) {
                // (A person put in its place has a year: it stays.)
                replacing[std::size_t(*at)] = i;
            }
        }
    }
    const auto importedPerson = [&](qsizetype i) {
        BirthdayEntry person = imported[i];
        if (const qsizetype from = photoFrom[std::size_t(i)]; from >= 0) {
            person.photo = current[from].photo;
            person.photoPath = current[from].photoPath;
        }
        return person;
    };
    BirthdayMerge merge;
    merge.added = int(appended.size());
    merge.people.reserve(baseSize + qsizetype(appended.size()));
    for (qsizetype i = 0; i < baseSize; ++i) {
        const qsizetype by = replacing[std::size_t(i)];
        merge.people.append(by >= 0 ? importedPerson(by) : current[i]);
    }
    for (const qsizetype i : appended)
        merge.people.append(importedPerson(i));
    BirthdayEntry::sort(merge.people);
    return merge;
}

QList<QStringList> birthdayExportRows(const QList<BirthdayEntry>& people)
{
    QList<QStringList> rows;
    rows.append({QStringLiteral("Prénom"), QStringLiteral("Nom"), QStringLiteral("Date (jour/mois, année facultative)"),
                 QStringLiteral("Service")});
    for (const BirthdayEntry& p : people) {
        QString date = twoDigits(p.day) + u'/' + twoDigits(p.month);
        if (p.year)
            date += u'/' + QString::number(*p.year);
        rows.append({p.name, p.last, date, p.team});
    }
    return rows;
}
