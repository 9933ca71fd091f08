#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// ISO 8601 texts of stored times and calendar dates.

// Local time without a zone designator: 2026-12-16T17:03:05.123. QDateTime
// keeps milliseconds, so the fraction always has three digits.
QString formatLocalIsoDateTime(const QDateTime& time);

// Reads an ISO 8601 date or date-time: "2026-03-05", "2026-03-05T23:30",
// "2026-03-05 23:30:00.123456", "20260305T233000Z", "…+01:00". A time without a
// zone designator is local; one with a designator is converted to local time.
// The fraction of seconds is kept to the millisecond. Anything else, or a date
// or time out of range, gives none.
std::optional<QDateTime> parseIsoDateTime(const QString& text);

// The calendar date written at the start of an ISO 8601 date or date-time text
// (a zone designator is accepted but does not move the date); none when the
// text is not one.
std::optional<QDate> parseIsoDateAsWritten(const QString& text);

// year-month-day, the year on four digits (2026-03-05, 0999-01-02); a year
// before 0 or after 9999 in the expanded form (+010000-01-01, -000044-03-15).
// parseIsoDateTime and parseIsoDateAsWritten read back every date written.
QString formatIsoDate(const QDate& date);
