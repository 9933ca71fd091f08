#include "utils/iso_date_time.h"

#include <gtest/gtest.h>

namespace {

QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

TEST(IsoDateTime, Parses)
{
    const std::vector<std::pair<QString, std::optional<QDateTime>>> table{
        {"2026-03-05", local(2026, 3, 5)},
        {"20260305", local(2026, 3, 5)},
        {"2026-03-05T23:30", local(2026, 3, 5, 23, 30)},
        {"2026-03-05 23:30:00", local(2026, 3, 5, 23, 30)},
        {"20260305T233015", local(2026, 3, 5, 23, 30, 15)},
        {"2026-12-16T17:03:05.123", local(2026, 12, 16, 17, 3, 5, 123)},
        {"2026-12-16T17:03:05.123456", local(2026, 12, 16, 17, 3, 5, 123)},
        {"2026-12-16T17:03:05,5", local(2026, 12, 16, 17, 3, 5, 500)},
        {"2026-03-05T23:30:00Z", utc(2026, 3, 5, 23, 30).toLocalTime()},
        {"2026-03-05T23:30:00+01:00", utc(2026, 3, 5, 22, 30).toLocalTime()},
        {"2026-03-05T23:30:00-0230", utc(2026, 3, 6, 2, 0).toLocalTime()},
        {"", std::nullopt},
        {"hier", std::nullopt},
        {"05/03/2026", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"2026-02-30", std::nullopt},
        {"2026-03-05T24:00", std::nullopt},
        {"2026-03-05T23:60", std::nullopt},
        {"2026-03-05T", std::nullopt},
        {"2026-03-05T23:30:00\n", std::nullopt},
        {" 2026-03-05", std::nullopt},
        {"2026-03-05T23:30:00+25:00", std::nullopt},
        {QString::fromUtf8("２０２６-03-05"), std::nullopt},
    };
    for (const auto& [text, expected] : table) {
        SCOPED_TRACE(text.toStdString());
        const auto parsed = parseIsoDateTime(text);
        ASSERT_EQ(parsed.has_value(), expected.has_value());
        if (expected)
            EXPECT_EQ(parsed->toMSecsSinceEpoch(), expected->toMSecsSinceEpoch());
    }
}

TEST(IsoDateTime, DateAsWritten)
{
    EXPECT_EQ(parseIsoDateAsWritten("2026-03-05T23:30:00-11:00"), QDate(2026, 3, 5));
    EXPECT_EQ(parseIsoDateAsWritten("2026-03-05"), QDate(2026, 3, 5));
    EXPECT_EQ(parseIsoDateAsWritten("2026-03-32"), std::nullopt);
}

TEST(IsoDateTime, Formats)
{
    EXPECT_EQ(formatIsoDate(QDate(2026, 3, 5)), "2026-03-05");
    EXPECT_EQ(formatIsoDate(QDate(33, 1, 2)), "0033-01-02");
    EXPECT_EQ(formatLocalIsoDateTime(local(2026, 12, 16, 17, 3, 5, 123)), "2026-12-16T17:03:05.123");
    EXPECT_EQ(formatLocalIsoDateTime(local(2026, 1, 2)), "2026-01-02T00:00:00.000");
    const QDateTime u = utc(2026, 6, 1, 12, 0);
    EXPECT_EQ(formatLocalIsoDateTime(u), u.toLocalTime().toString("yyyy-MM-ddTHH:mm:ss.zzz"));
}

TEST(IsoDateTime, EveryDateWrittenIsReadBack)
{
    const std::vector<std::pair<QDate, QString>> table{
        {QDate(1, 1, 1), "0001-01-01"},         {QDate(999, 12, 31), "0999-12-31"},
        {QDate(1000, 1, 1), "1000-01-01"},      {QDate(9999, 12, 31), "9999-12-31"},
        {QDate(10000, 1, 1), "+010000-01-01"},  {QDate(1234567, 6, 30), "+1234567-06-30"},
        {QDate(-1, 3, 15), "-000001-03-15"},    {QDate(-44, 3, 15), "-000044-03-15"},
    };
    for (const auto& [date, text] : table) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(formatIsoDate(date), text);
        EXPECT_EQ(parseIsoDateAsWritten(formatIsoDate(date)), date);
        const QDateTime moment(date, QTime(23, 59, 58, 7), Qt::LocalTime);
        const std::optional<QDateTime> back = parseIsoDateTime(formatLocalIsoDateTime(moment));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, moment);
    }
}

}  // namespace
