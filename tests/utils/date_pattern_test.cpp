#include "utils/date_pattern.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Wednesday 16 September 2026, 14:30:05.123, and Sunday 1 March 2026, 00:07:09.004.
const QDateTime kAfternoon(QDate(2026, 9, 16), QTime(14, 30, 5, 123));
const QDateTime kMidnight(QDate(2026, 3, 1), QTime(0, 7, 9, 4));

TEST(DatePatternTest, FormatsThePlayersPatternsInFrench)
{
    struct Case {
        const char* pattern;
        const char* afternoon;
        const char* midnight;
    };
    const Case cases[] = {
        {"", "", ""},
        {"HH:mm", "14:30", "00:07"},
        {"HH:mm:ss", "14:30:05", "00:07:09"},
        {"dd/MM HH:mm", "16/09 14:30", "01/03 00:07"},
        {"dd/MM/yyyy HH:mm", "16/09/2026 14:30", "01/03/2026 00:07"},
        {"EEEE d MMMM 'à' HH:mm", "mercredi 16 septembre à 14:30", "dimanche 1 mars à 00:07"},
        {"yyyy-MM-dd'T'HH:mm", "2026-09-16T14:30", "2026-03-01T00:07"},
        {"E d MMM yy", "mer. 16 sept. 26", "dim. 1 mars 26"},
        {"EEEEE MMMMM", "M S", "D M"},
        {"H:m:s", "14:30:5", "0:7:9"},
        {"h:mm a", "2:30 PM", "12:07 AM"},
        {"k K", "14 2", "24 0"},
        {"ss.SSS S SSSS", "05.123 1 1230", "09.004 0 0040"},
        {"y yyyyy M", "2026 02026 9", "2026 02026 3"},
        // Quotes: '' is one quote, inside or outside quoted text.
        {"HH'h'mm", "14h30", "00h07"},
        {"'Il est' HH 'heure(s)'", "Il est 14 heure(s)", "Il est 00 heure(s)"},
        {"'l''heure' HH''mm", "l'heure 14'30", "l'heure 00'07"},
        {"''", "'", "'"},
        // Everything else is copied, accented letters and symbols included.
        {"HH·mm — à", "14·30 — à", "00·07 — à"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const QString pattern = QString::fromUtf8(c.pattern);
        EXPECT_TRUE(isValidDatePattern(pattern));
        EXPECT_EQ(formatDatePattern(pattern, kAfternoon).toStdString(), c.afternoon);
        EXPECT_EQ(formatDatePattern(pattern, kMidnight).toStdString(), c.midnight);
    }
}

TEST(DatePatternTest, RejectsWhatItCannotApply)
{
    const char* const patterns[] = {
        "HH:mm bonjour",   // unquoted letters that are no fields
        "hh:mm z",         // time zones are not formatted
        "YYYY",            // week years neither
        "'à HH:mm",        // quote left open
        "HH:mm 'l''heure", // still open after an escaped quote
    };
    for (const char* p : patterns) {
        SCOPED_TRACE(p);
        const QString pattern = QString::fromUtf8(p);
        EXPECT_FALSE(isValidDatePattern(pattern));
        try {
            formatDatePattern(pattern, kAfternoon);
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Format invalide");
        }
    }
}

TEST(DatePatternTest, ANullDateGivesNoNamesButDoesNotFail)
{
    EXPECT_EQ(formatDatePattern(QStringLiteral("EEEE MMMMM 'ok'"), QDateTime()), QStringLiteral("  ok"));
}

} // namespace
