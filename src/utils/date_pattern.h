#pragma once

#include <QDateTime>
#include <QString>

// The date and time patterns the players understand (the clock items and the
// overlay's clock carry them): runs of pattern letters stand for fields, text
// between single quotes is copied as is ('' is one quote, inside or outside
// quotes), and every other character that is not an ASCII letter is copied.
// The pattern letters, the only ASCII letters allowed outside quotes
// (kDatePatternLetters):
//
//   G     era: G–GGG "ap. J.-C."; GGGG "après Jésus-Christ"
//   y     year (yy: its last two digits)
//   Q     quarter: Q, QQ digits; QQQ "T3"; QQQQ "3e trimestre" ("1er …")
//   M, L  month: M, MM digits; MMM "sept."; MMMM "septembre"; MMMMM "S"
//   d     day of the month                  D  day of the year
//   E     weekday: E–EEE "mer."; EEEE "mercredi"; EEEEE "M"
//   c     weekday: c, cc its number (Monday 1); ccc–ccccc as E
//   a     "AM" or "PM"
//   H     hour 0–23    k  hour 1–24    h  hour 1–12    K  hour 0–11
//   m     minute       s  second       S  fraction of the second
//   z     time zone: z–zzz "CET"; zzzz its long name
//   Z     offset: Z–ZZZ "+0100"; ZZZZ "UTC+01:00"; ZZZZZ "+01:00"
//   v     time zone: v–vvv "CET"; vvvv its generic long name
//
// Numbers are padded with zeros to the length of their run. Names are French.
//   formatDatePattern("EEEE d MMMM 'à' HH:mm", at) == "mercredi 16 septembre à 14:30"

// Every pattern letter, in the order of the table above.
inline constexpr const char* kDatePatternLetters = "G y Q M L d D E c a H k h K m s S z Z v";

// Formats `at` with `pattern`. A pattern it cannot apply (an ASCII letter that
// is not a pattern letter outside quotes, or a quote left open) throws
// std::invalid_argument whose what() is "Format invalide". The empty pattern
// gives the empty text.
QString formatDatePattern(const QString& pattern, const QDateTime& at);

// True when formatDatePattern() accepts the pattern.
bool isValidDatePattern(const QString& pattern);
