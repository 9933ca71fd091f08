#include "models/legal_duration.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

TEST(LegalDuration, ParseAcceptsOnlyBoundedDayWeekMonthCodes)
{
    struct Case {
        const char* code;
        int n;  // 0: rejected
        char unit;
    };
    const Case cases[] = {
        {"365d", 365, 'd'}, {"52w", 52, 'w'}, {"24m", 24, 'm'}, {"007d", 7, 'd'}, {"1d", 1, 'd'},
        {"0d", 0, 0},       {"366d", 0, 0},   {"53w", 0, 0},    {"25m", 0, 0},    {"10D", 0, 0},
        {"1.5m", 0, 0},     {" 2m", 0, 0},    {"2m\n", 0, 0},   {"1000d", 0, 0},  {"until", 0, 0},
        {"none", 0, 0},     {"", 0, 0},       {"d", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const auto parsed = LegalDuration::parse(QString::fromUtf8(c.code));
        if (c.n == 0) {
            EXPECT_FALSE(parsed.has_value());
        } else {
            ASSERT_TRUE(parsed.has_value());
            EXPECT_EQ(parsed->first, c.n);
            EXPECT_EQ(parsed->second, QChar(QLatin1Char(c.unit)));
        }
    }
}

TEST(LegalDuration, LabelsPresetsParsedCodesAndFallback)
{
    const std::pair<const char*, const char*> cases[] = {
        {"3w", "3 semaines"}, {"1w", "1 semaine"}, {"1d", "1 jour"},   {"007d", "7 jours"},
        {"18m", "18 mois"},   {"1m", "1 mois"},    {"10d", "10 jours"}, {"until", "Jusqu'au… (date)"},
        {"none", "Sans date de fin"}, {"", "2 mois"}, {"0d", "2 mois"}, {"bogus", "2 mois"},
    };
    for (const auto& [code, label] : cases)
        EXPECT_EQ(LegalDuration::label(QString::fromUtf8(code)), QString::fromUtf8(label)) << code;

    QStringList codes;
    for (const auto& p : LegalDuration::presets())
        codes << p.code;
    EXPECT_EQ(codes, (QStringList{"10d", "15d", "1m", "2m", "until", "none"}));
    EXPECT_TRUE(LegalDuration::isPreset("until"));
    EXPECT_FALSE(LegalDuration::isPreset("3w"));
}

TEST(LegalDuration, LastDayUsesCalendarArithmetic)
{
    // Europe/Paris leaves summer time on 25 October 2026 at 03:00.
    qputenv("TZ", "Europe/Paris");
    tzset();

    struct Case {
        QDateTime start;
        const char* code;
        QDate expected;  // invalid: none
    };
    const Case cases[] = {
        {QDateTime(QDate(2026, 1, 31), QTime(9, 0)), "1m", QDate(2026, 2, 28)},
        {QDateTime(QDate(2028, 1, 31), QTime(9, 0)), "1m", QDate(2028, 2, 29)},
        {QDateTime(QDate(2026, 3, 31), QTime(23, 59)), "2m", QDate(2026, 5, 31)},
        {QDateTime(QDate(2026, 10, 25), QTime(0, 30)), "10d", QDate(2026, 11, 4)},
        {QDateTime(QDate(2026, 10, 20), QTime(23, 30)), "2w", QDate(2026, 11, 3)},
        {QDateTime(QDate(2026, 12, 31), QTime(8, 0)), "365d", QDate(2027, 12, 31)},
        {QDateTime(QDate(2026, 5, 1), QTime(8, 0)), "until", QDate()},
        {QDateTime(QDate(2026, 5, 1), QTime(8, 0)), "none", QDate()},
        {QDateTime(QDate(2026, 5, 1), QTime(8, 0)), "0d", QDate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " from " + c.start.toString(Qt::ISODate).toStdString());
        const auto last = LegalDuration::lastDay(c.start, QString::fromUtf8(c.code));
        if (!c.expected.isValid())
            EXPECT_FALSE(last.has_value());
        else
            EXPECT_EQ(last, c.expected);
    }
    qunsetenv("TZ");
    tzset();
}
