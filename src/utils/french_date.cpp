#include "utils/french_date.h"

#include <array>

namespace {

const std::array<const char16_t*, 12> monthNames{
    u"janvier", u"février", u"mars",      u"avril",   u"mai",      u"juin",
    u"juillet", u"août",    u"septembre", u"octobre", u"novembre", u"décembre"};

const std::array<const char16_t*, 12> shortMonthNames{
    u"janv.", u"févr.", u"mars", u"avr.", u"mai", u"juin",
    u"juil.", u"août",  u"sept.", u"oct.", u"nov.", u"déc."};

const std::array<const char16_t*, 7> weekdayNames{
    u"lundi", u"mardi", u"mercredi", u"jeudi", u"vendredi", u"samedi", u"dimanche"};

template <std::size_t N>
QString pick(const std::array<const char16_t*, N>& names, int oneBased)
{
    if (oneBased < 1 || oneBased > static_cast<int>(N))
        return QString();
    return QString::fromUtf16(names[static_cast<std::size_t>(oneBased - 1)]);
}

}  // namespace

QString frenchMonthName(int month)
{
    return pick(monthNames, month);
}

QString frenchShortMonthName(int month)
{
    return pick(shortMonthNames, month);
}

QString frenchWeekdayName(int isoWeekday)
{
    return pick(weekdayNames, isoWeekday);
}

QString frenchShortDayMonth(int day, int month)
{
    if (month < 1 || month > 12)
        return QString::number(day) + u'/' + QString::number(month);
    return QString::number(day) + u' ' + frenchShortMonthName(month);
}

QString frenchLongDate(const QDate& date)
{
    const int day = date.day();
    QString text = frenchWeekdayName(date.dayOfWeek()) + u' '
        + (day == 1 ? QStringLiteral("1er") : QString::number(day)) + u' ' + frenchMonthName(date.month());
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}
