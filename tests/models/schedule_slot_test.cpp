#include "models/schedule_slot.h"

#include <QDateTime>

#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;

namespace {

ScheduleSlot sample()
{
    return ScheduleSlot(QStringLiteral("1765900000000000"), QStringLiteral("p1"), {3, 1}, QStringLiteral("17:00"),
                        QStringLiteral("19:00"), QDate(2026, 3, 5), QDate(2026, 3, 15), QStringLiteral("Happy hour"),
                        5, false);
}

ScheduleSlot withDays(std::set<int> days)
{
    return sample().copyWith({.days = std::move(days)});
}

TEST(ScheduleSlot, WireForm)
{
    EXPECT_EQ(sample().toJson().dump(),
              R"({"id":"1765900000000000","label":"Happy hour","programId":"p1","days":[1,3],"startTime":"17:00","endTime":"19:00","startDate":"2026-03-05","endDate":"2026-03-15","priority":5,"active":false})");
    EXPECT_EQ(ScheduleSlot::fromJson(sample().toJson()), sample());
}

struct RoundTrip {
    const char* name;
    const char* stored;
    const char* written;
};

class SlotRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(SlotRoundTrip, ReadsAndWritesBack)
{
    EXPECT_EQ(ScheduleSlot::fromJson(Json::parse(GetParam().stored)).toJson().dump(), GetParam().written);
}

#define DEFAULTS_AFTER_DAYS R"("startTime":"00:00","endTime":"23:59")"
INSTANTIATE_TEST_SUITE_P(
    Cases, SlotRoundTrip,
    testing::Values(
        RoundTrip{"OnlyId", R"({"id":"1"})",
                  R"({"id":"1","label":"","programId":"","days":[],)" DEFAULTS_AFTER_DAYS R"(,"priority":0,"active":true})"},
        RoundTrip{"NullsGiveDefaults",
                  R"({"id":"1","label":null,"programId":null,"days":null,"startTime":null,"endTime":null,"startDate":null,"endDate":null,"priority":null,"active":null})",
                  R"({"id":"1","label":"","programId":"","days":[],)" DEFAULTS_AFTER_DAYS R"(,"priority":0,"active":true})"},
        RoundTrip{"KeysComeOutInOrder",
                  R"({"active":true,"priority":1,"endDate":"2026-12-31","days":[7],"programId":"p","label":"L","id":"9","startTime":"08:00","endTime":"09:30"})",
                  R"({"id":"9","label":"L","programId":"p","days":[7],"startTime":"08:00","endTime":"09:30","endDate":"2026-12-31","priority":1,"active":true})"},
        RoundTrip{"NumbersTruncatedAndDaysMerged", R"({"id":"1","days":[3,1,1.0,2.9],"priority":2.9})",
                  R"({"id":"1","label":"","programId":"","days":[1,2,3],)" DEFAULTS_AFTER_DAYS R"(,"priority":2,"active":true})"},
        RoundTrip{"DateTimeKeepsItsWrittenDate",
                  R"({"id":"1","startDate":"2026-03-05T23:30:00","endDate":"2026-03-06T01:00:00+05:00"})",
                  R"({"id":"1","label":"","programId":"","days":[],)" DEFAULTS_AFTER_DAYS R"(,"startDate":"2026-03-05","endDate":"2026-03-06","priority":0,"active":true})"},
        RoundTrip{"DateTextIsTrimmed", R"({"id":"1","startDate":"  2026-03-05 "})",
                  R"({"id":"1","label":"","programId":"","days":[],)" DEFAULTS_AFTER_DAYS R"(,"startDate":"2026-03-05","priority":0,"active":true})"},
        RoundTrip{"UnreadableDatesDropped",
                  R"({"id":"1","startDate":"   ","endDate":"bientôt"})",
                  R"({"id":"1","label":"","programId":"","days":[],)" DEFAULTS_AFTER_DAYS R"(,"priority":0,"active":true})"},
        RoundTrip{"DatesOfOtherKindsDropped", R"({"id":"1","startDate":20260305,"endDate":{"y":2026}})",
                  R"({"id":"1","label":"","programId":"","days":[],)" DEFAULTS_AFTER_DAYS R"(,"priority":0,"active":true})"},
        RoundTrip{"ImpossibleDateDropped", R"({"id":"1","startDate":"2026-02-30","endDate":""})",
                  R"({"id":"1","label":"","programId":"","days":[],)" DEFAULTS_AFTER_DAYS R"(,"priority":0,"active":true})"},
        RoundTrip{"StartAfterEndKept", R"({"id":"1","startTime":"22:00","endTime":"06:00","priority":120})",
                  R"({"id":"1","label":"","programId":"","days":[],"startTime":"22:00","endTime":"06:00","priority":120,"active":true})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScheduleSlot, DateReadAsLocalCalendarDate)
{
    const auto slot = ScheduleSlot::fromJson(Json::parse(R"({"id":"1","startDate":"2026-03-05T23:30:00"})"));
    EXPECT_EQ(slot.startDate(), QDate(2026, 3, 5));
    EXPECT_EQ(slot.endDate(), std::nullopt);
}

TEST(ScheduleSlot, WrongKindsAreRejected)
{
    for (const char* text :
         {R"({})", R"({"id":5})", R"({"id":"1","programId":1})", R"({"id":"1","startTime":900})",
          R"({"id":"1","endTime":false})", R"({"id":"1","label":[]})", R"({"id":"1","days":"1,2"})",
          R"({"id":"1","days":{"1":true}})", R"({"id":"1","days":["1"]})", R"({"id":"1","days":[true]})",
          R"({"id":"1","days":[null]})", R"({"id":"1","priority":"2"})", R"({"id":"1","priority":false})",
          R"({"id":"1","active":"true"})", R"({"id":"1","active":1})", R"("slot")"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ScheduleSlot::fromJson(Json::parse(text)), nlohmann::json::type_error);
    }
}

TEST(ScheduleSlot, CopyWith)
{
    const ScheduleSlot s = sample();
    EXPECT_EQ(s.copyWith({}), s);

    const ScheduleSlot c = s.copyWith({.programId = QStringLiteral("p2"), .startTime = QStringLiteral("08:00"),
                                       .label = QString(), .priority = 0, .active = true});
    EXPECT_EQ(c.toJson().dump(),
              R"({"id":"1765900000000000","label":"","programId":"p2","days":[1,3],"startTime":"08:00","endTime":"19:00","startDate":"2026-03-05","endDate":"2026-03-15","priority":0,"active":true})");

    struct DateCase {
        ScheduleSlotChanges changes;
        std::optional<QDate> start;
        std::optional<QDate> end;
    };
    const QDate d(2027, 1, 1);
    const std::vector<DateCase> table{
        {{.startDate = d}, d, QDate(2026, 3, 15)},
        {{.endDate = d}, QDate(2026, 3, 5), d},
        {{.clearStartDate = true}, std::nullopt, QDate(2026, 3, 15)},
        {{.endDate = d, .clearEndDate = true}, QDate(2026, 3, 5), std::nullopt},
        {{.startDate = d, .endDate = d, .clearStartDate = true, .clearEndDate = true}, std::nullopt, std::nullopt},
    };
    for (const auto& [changes, start, end] : table) {
        const ScheduleSlot copy = s.copyWith(changes);
        EXPECT_EQ(copy.id(), s.id());
        EXPECT_EQ(copy.startDate(), start);
        EXPECT_EQ(copy.endDate(), end);
    }
    EXPECT_EQ(s, sample());  // the original is untouched
}

TEST(ScheduleSlot, FormatDays)
{
    const std::vector<std::pair<std::set<int>, QString>> table{
        {{1, 2, 3, 4, 5, 6, 7}, "Tous les jours"},
        {{1, 2, 3, 4, 5}, "Semaine (L-V)"},
        {{6, 7}, "Week-end"},
        {{3, 1}, "L M"},
        {{2, 3}, "M M"},
        {{6}, "S"},
        {{5, 9}, "V ?"},
        {{0, 4, 7}, "? J D"},
        {{1, 2, 3, 4, 5, 6, 9}, "Tous les jours"},
        {{}, ""},
    };
    for (const auto& [days, text] : table)
        EXPECT_EQ(withDays(days).formatDays(), text) << text.toStdString();
}

TEST(ScheduleSlot, FormatValidity)
{
    const QDate first(2026, 3, 1), fifteenth(2026, 3, 15), last(2026, 12, 31);
    const ScheduleSlot none = sample().copyWith({.clearStartDate = true, .clearEndDate = true});
    const std::vector<std::pair<ScheduleSlot, QString>> table{
        {none.copyWith({.startDate = first, .endDate = fifteenth}), "Du 01/03/2026 au 15/03/2026"},
        {none.copyWith({.startDate = QDate(2026, 3, 5)}), QString::fromUtf8("À partir du 05/03/2026")},
        {none.copyWith({.endDate = last}), "Jusqu'au 31/12/2026"},
        {none, ""},
    };
    for (const auto& [slot, text] : table)
        EXPECT_EQ(slot.formatValidity(), text);
}

TEST(ScheduleSlot, NewIdIsTheTimeInMicroseconds)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch() * 1000;
    const QString id = ScheduleSlot::newId();
    const qint64 after = (QDateTime::currentMSecsSinceEpoch() + 1) * 1000;
    EXPECT_EQ(id.size(), 16);
    EXPECT_NE(id.front(), u'0');
    bool ok = false;
    const qint64 micros = id.toLongLong(&ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(QString::number(micros), id);
    EXPECT_GE(micros, before);
    EXPECT_LE(micros, after);
}

}  // namespace
