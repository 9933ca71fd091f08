#pragma once

#include <QDateTime>
#include <QString>

// The date and time patterns the players understand (the clock items and the
// overlay's clock carry them): runs of pattern letters stand for fields, text
// between single quotes is copied as is ('' is one quote, inside or outside
// quotes), and every other character that is not an ASCII letter is copied.
//
//   y     year (yy: its last two digits)       H  hour 0–23    k  hour 1–24
//   M     month: M, MM digits; MMM "sept.";    h  hour 1–12    K  hour 0–11
//         MMMM "septembre"; MMMMM "S"          m  minute       s  second
//   d     day of the month                     S  fraction of the second
//   E     weekday: E–EEE "mer."; EEEE          a  "AM" or "PM"
//         "mercredi"; EEEEE "M"
//
// Numbers are padded with zeros to the length of their run. Names are French.
//   formatDatePattern("EEEE d MMMM 'à' HH:mm", at) == "mercredi 16 septembre à 14:30"

// Formats `at` with `pattern`. A pattern it cannot apply (an ASCII letter that
// is not a pattern letter outside quotes, or a quote left open) throws
// std::invalid_argument whose what() is "Format invalide". The empty pattern
// gives the empty text.
QString formatDatePattern(const QString& pattern, const QDateTime& at);

// True when formatDatePattern() accepts the pattern.
bool isValidDatePattern(const QString& pattern);
