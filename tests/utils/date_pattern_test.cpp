#include "utils/date_pattern.h"

#include <gtest/gtest.h>

#include <QTimeZone>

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
        // Stand-alone month and weekday, day of the year, quarter and era.
        {"d LLLL", "16 septembre", "1 mars"},
        {"LLL L LL LLLLL", "sept. 9 09 S", "mars 3 03 M"},
        {"cccc ccc ccccc c cc", "mercredi mer. M 3 03", "dimanche dim. D 7 07"},
        {"D DDD", "259 259", "60 060"},
        {"Q QQ QQQ QQQQ", "3 03 T3 3e trimestre", "1 01 T1 1er trimestre"},
        {"G GGGG", "ap. J.-C. après Jésus-Christ", "ap. J.-C. après Jésus-Christ"},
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
        "HH:mm q",         // stand-alone quarters are not formatted
        "YYYY",            // week years neither
        "'semaine' w",     // nor week numbers
        "e u",             // nor local weekdays and extended years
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

TEST(DatePatternTest, NamesTheTimeZoneOfTheMoment)
{
    const QDateTime east(QDate(2026, 9, 16), QTime(14, 30), QTimeZone(2 * 3600));
    const QDateTime west(QDate(2026, 3, 1), QTime(0, 7), QTimeZone(-(3 * 3600 + 30 * 60)));
    struct Case {
        const char* pattern;
        const char* east;
        const char* west;
    };
    const Case cases[] = {
        {"HH:mm Z", "14:30 +0200", "00:07 -0330"},
        {"ZZZZ", "UTC+02:00", "UTC-03:30"},
        {"ZZZZZ", "+02:00", "-03:30"},
        {"HH:mm z", "14:30 UTC+02", "00:07 UTC-03:30"},
        {"v", "UTC+02", "UTC-03:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(formatDatePattern(QString::fromUtf8(c.pattern), east).toStdString(), c.east);
        EXPECT_EQ(formatDatePattern(QString::fromUtf8(c.pattern), west).toStdString(), c.west);
    }
    // The long names come from the system; they are never empty.
    for (const char* pattern : {"zzzz", "vvvv"}) {
        EXPECT_FALSE(formatDatePattern(QString::fromUtf8(pattern), east).isEmpty()) << pattern;
        EXPECT_FALSE(formatDatePattern(QString::fromUtf8(pattern), QDateTime::currentDateTime()).isEmpty()) << pattern;
    }
}

// Every letter the table names is taken, alone and in runs up to five.
TEST(DatePatternTest, TakesEveryLetterItNames)
{
    const QStringList letters = QString::fromLatin1(kDatePatternLetters).split(u' ');
    EXPECT_EQ(letters.size(), 20);
    for (const QString& letter : letters) {
        for (int run = 1; run <= 5; ++run)
            EXPECT_TRUE(isValidDatePattern(letter.repeated(run))) << letter.toStdString() << run;
    }
}

TEST(DatePatternTest, ANullDateGivesNoNamesButDoesNotFail)
{
    EXPECT_EQ(formatDatePattern(QStringLiteral("EEEE MMMMM 'ok'"), QDateTime()), QStringLiteral("  ok"));
}

} // namespace
