#include "utils/date_pattern.h"

#include "utils/french_date.h"

#include <QLocale>
#include <QTimeZone>

#include <array>
#include <cstdlib>
#include <stdexcept>

namespace {

const char* const kInvalid = "Format invalide";

const std::array<const char16_t*, 7> kShortWeekdays{u"lun.", u"mar.", u"mer.", u"jeu.",
                                                    u"ven.", u"sam.", u"dim."};
const std::array<const char16_t*, 7> kNarrowWeekdays{u"L", u"M", u"M", u"J", u"V", u"S", u"D"};
const std::array<const char16_t*, 12> kNarrowMonths{u"J", u"F", u"M", u"A", u"M", u"J",
                                                    u"J", u"A", u"S", u"O", u"N", u"D"};

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The name at a 1-based index, empty outside the list (a null date).
template <std::size_t N>
QString nameAt(const std::array<const char16_t*, N>& names, int oneBased)
{
    if (oneBased < 1 || oneBased > int(N))
        return QString();
    return QString::fromUtf16(names[std::size_t(oneBased - 1)]);
}

QString padded(qint64 value, qsizetype width)
{
    return QString::number(value).rightJustified(width, u'0');
}

// A month (M, L) by the length of its run.
QString monthField(int month, qsizetype count)
{
    if (count <= 2)
        return padded(month, count);
    if (count == 3)
        return frenchShortMonthName(month);
    if (count == 4)
        return frenchMonthName(month);
    return nameAt(kNarrowMonths, month);
}

// A weekday name (E, and c from three letters) by the length of its run.
QString weekdayName(int weekday, qsizetype count)
{
    if (count <= 3)
        return nameAt(kShortWeekdays, weekday);
    if (count == 4)
        return frenchWeekdayName(weekday);
    return nameAt(kNarrowWeekdays, weekday);
}

// "+0100", or with a colon "+01:00".
QString offsetText(int seconds, bool colon)
{
    const int minutes = std::abs(seconds) / 60;
    return (seconds < 0 ? QStringLiteral("-") : QStringLiteral("+")) + padded(minutes / 60, 2)
         + (colon ? QStringLiteral(":") : QString()) + padded(minutes % 60, 2);
}

// The time zone's name at `at` in French, its abbreviation when the system
// has none.
QString zoneName(const QDateTime& at, QTimeZone::TimeType type)
{
    const QString name = at.timeZone().displayName(type, QTimeZone::LongName, QLocale(QLocale::French));
    return name.isEmpty() ? at.timeZoneAbbreviation() : name;
}

// One run of `count` times the pattern letter `letter`; false for a letter
// that is no field.
bool appendField(QString& out, QChar letter, qsizetype count, const QDateTime& at)
{
    const QDate date = at.date();
    const QTime time = at.time();
    switch (letter.unicode()) {
    case u'y': {
        const int year = date.year();
        out += count == 2 ? padded(((year % 100) + 100) % 100, 2) : padded(year, count);
        return true;
    }
    case u'G': {
        const bool after = date.year() > 0;
        if (count == 4)
            out += after ? QStringLiteral("après Jésus-Christ") : QStringLiteral("avant Jésus-Christ");
        else
            out += after ? QStringLiteral("ap. J.-C.") : QStringLiteral("av. J.-C.");
        return true;
    }
    case u'Q': {
        const int quarter = date.isValid() ? (date.month() + 2) / 3 : 0;
        if (count <= 2)
            out += padded(quarter, count);
        else if (count == 3)
            out += QStringLiteral("T") + QString::number(quarter);
        else
            out += QString::number(quarter) + (quarter == 1 ? QStringLiteral("er") : QStringLiteral("e"))
                 + QStringLiteral(" trimestre");
        return true;
    }
    case u'M':
    case u'L':
        out += monthField(date.month(), count);
        return true;
    case u'd':
        out += padded(date.day(), count);
        return true;
    case u'D':
        out += padded(date.dayOfYear(), count);
        return true;
    case u'E':
        out += weekdayName(date.dayOfWeek(), count);
        return true;
    case u'c':
        out += count <= 2 ? padded(date.dayOfWeek(), count) : weekdayName(date.dayOfWeek(), count);
        return true;
    case u'a':
        out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
        return true;
    case u'H':
        out += padded(time.hour(), count);
        return true;
    case u'k':
        out += padded(time.hour() == 0 ? 24 : time.hour(), count);
        return true;
    case u'h':
        out += padded(time.hour() % 12 == 0 ? 12 : time.hour() % 12, count);
        return true;
    case u'K':
        out += padded(time.hour() % 12, count);
        return true;
    case u'm':
        out += padded(time.minute(), count);
        return true;
    case u's':
        out += padded(time.second(), count);
        return true;
    case u'S': {
        // Milliseconds as a fraction: cut to the run's length, or zeros added.
        const QString fraction = padded(time.msec(), 3);
        out += count <= 3 ? fraction.left(count) : fraction + QString(count - 3, u'0');
        return true;
    }
    case u'z':
        out += count == 4 ? zoneName(at, at.isDaylightTime() ? QTimeZone::DaylightTime : QTimeZone::StandardTime)
                          : at.timeZoneAbbreviation();
        return true;
    case u'Z': {
        const int offset = at.offsetFromUtc();
        if (count <= 3)
            out += offsetText(offset, false);
        else if (count == 4)
            out += QStringLiteral("UTC") + offsetText(offset, true);
        else
            out += offsetText(offset, true);
        return true;
    }
    case u'v':
        out += count == 4 ? zoneName(at, QTimeZone::GenericTime) : at.timeZoneAbbreviation();
        return true;
    default:
        return false;
    }
}

} // namespace

QString formatDatePattern(const QString& pattern, const QDateTime& at)
{
    QString out;
    const qsizetype n = pattern.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            if (i + 1 < n && pattern[i + 1] == u'\'') {
                out += u'\'';
                i += 2;
                continue;
            }
            // Quoted text up to the closing quote; '' inside stands for a quote.
            qsizetype j = i + 1;
            for (;;) {
                if (j >= n)
                    throw std::invalid_argument(kInvalid);
                if (pattern[j] == u'\'') {
                    if (j + 1 < n && pattern[j + 1] == u'\'') {
                        out += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                out += pattern[j];
                ++j;
            }
            i = j + 1;
        } else if (isAsciiLetter(c)) {
            qsizetype j = i;
            while (j < n && pattern[j] == c)
                ++j;
            if (!appendField(out, c, j - i, at))
                throw std::invalid_argument(kInvalid);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

bool isValidDatePattern(const QString& pattern)
{
    try {
        formatDatePattern(pattern, QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}
