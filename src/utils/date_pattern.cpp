#include "utils/date_pattern.h"

#include "utils/french_date.h"

#include <array>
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
    case u'M': {
        const int month = date.month();
        if (count <= 2)
            out += padded(month, count);
        else if (count == 3)
            out += frenchShortMonthName(month);
        else if (count == 4)
            out += frenchMonthName(month);
        else
            out += nameAt(kNarrowMonths, month);
        return true;
    }
    case u'd':
        out += padded(date.day(), count);
        return true;
    case u'E': {
        const int weekday = date.dayOfWeek();
        if (count <= 3)
            out += nameAt(kShortWeekdays, weekday);
        else if (count == 4)
            out += frenchWeekdayName(weekday);
        else
            out += nameAt(kNarrowWeekdays, weekday);
        return true;
    }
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
