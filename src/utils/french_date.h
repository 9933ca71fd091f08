#pragma once

#include <QDate>
#include <QString>

// French day and month names, independent of the system's locale.

// "janvier" … "décembre" for 1 to 12; empty text otherwise.
QString frenchMonthName(int month);
// "janv.", "févr.", "mars", … "déc." for 1 to 12; empty text otherwise.
QString frenchShortMonthName(int month);
// "lundi" … "dimanche" for ISO weekdays 1 (Monday) to 7; empty text otherwise.
QString frenchWeekdayName(int isoWeekday);

// "5 mars"; when month is not 1 to 12, "5/13". No leading zeros.
QString frenchShortDayMonth(int day, int month);

// "Lundi 1er janvier": weekday, day ("1er" for the first), month; no year.
QString frenchLongDate(const QDate& date);
