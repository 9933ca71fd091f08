#include "models/device_schedule.h"

#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;

namespace {

constexpr const char* slotText =
    R"({"id":"1765900000000000","label":"","programId":"p2","days":[1,2,3,4,5],"startTime":"09:00","endTime":"18:00","priority":0,"active":true})";

std::string fullText()
{
    return std::string(R"({"deviceId":"dev-1","programIds":["p2","p1"],"slots":[)") + slotText
        + R"(],"defaultProgramId":"p2","updatedAt":"2026-12-16T17:03:05.123"})";
}

bool nearNow(const QDateTime& t)
{
    return qAbs(t.secsTo(QDateTime::currentDateTime())) <= 5;
}

TEST(DeviceSchedule, WritesKeysInOrder)
{
    const DeviceSchedule s(QStringLiteral("dev-1"), {QStringLiteral("p2"), QStringLiteral("p1")},
                           {ScheduleSlot::fromJson(Json::parse(slotText))}, QStringLiteral("p2"),
                           QDateTime(QDate(2026, 12, 16), QTime(17, 3, 5, 123), Qt::LocalTime));
    EXPECT_EQ(s.toJson().dump(), fullText());
    EXPECT_EQ(DeviceSchedule::fromJson(Json::parse(fullText())).toJson().dump(), fullText());
    EXPECT_EQ(DeviceSchedule::fromJson(s.toJson()), s);
}

TEST(DeviceSchedule, ConstructorDefaults)
{
    const DeviceSchedule s(QStringLiteral("dev-1"));
    EXPECT_TRUE(s.programIds.isEmpty());
    EXPECT_TRUE(s.slotList.isEmpty());
    EXPECT_EQ(s.defaultProgramId, std::nullopt);
    EXPECT_TRUE(nearNow(s.updatedAt));
}

TEST(DeviceSchedule, AbsentKeysAndUnreadableTimes)
{
    for (const char* text :
         {R"({"deviceId":"d"})",
          R"({"deviceId":"d","programIds":null,"slots":null,"defaultProgramId":null,"updatedAt":null})",
          R"({"deviceId":"d","updatedAt":""})", R"({"deviceId":"d","updatedAt":"demain"})",
          R"({"deviceId":"d","updatedAt":"2026-13-40T00:00:00"})"}) {
        SCOPED_TRACE(text);
        const DeviceSchedule s = DeviceSchedule::fromJson(Json::parse(text));
        EXPECT_EQ(s.deviceId, QStringLiteral("d"));
        EXPECT_TRUE(s.programIds.isEmpty());
        EXPECT_TRUE(s.slotList.isEmpty());
        EXPECT_EQ(s.defaultProgramId, std::nullopt);
        EXPECT_TRUE(nearNow(s.updatedAt));
        Json written = s.toJson();
        EXPECT_FALSE(written.contains("defaultProgramId"));
        written.erase("updatedAt");
        EXPECT_EQ(written.dump(), R"({"deviceId":"d","programIds":[],"slots":[]})");
    }
}

TEST(DeviceSchedule, ChangedInPlace)
{
    DeviceSchedule s = DeviceSchedule::fromJson(Json::parse(fullText()));
    s.slotList = {s.slotList.front().copyWith({.label = QStringLiteral("Matin")})};
    s.programIds = {QStringLiteral("p2")};
    s.defaultProgramId.reset();
    s.updatedAt = QDateTime(QDate(2027, 1, 2), QTime(8, 0), Qt::LocalTime);
    EXPECT_EQ(s.toJson().dump(),
              R"({"deviceId":"dev-1","programIds":["p2"],"slots":[{"id":"1765900000000000","label":"Matin","programId":"p2","days":[1,2,3,4,5],"startTime":"09:00","endTime":"18:00","priority":0,"active":true}],"updatedAt":"2027-01-02T08:00:00.000"})");
}

TEST(DeviceSchedule, WrongKindsAreRejected)
{
    for (const char* text :
         {R"({})", R"({"deviceId":5})", R"({"deviceId":"d","programIds":"p1"})", R"({"deviceId":"d","programIds":[1]})",
          R"({"deviceId":"d","programIds":[null]})", R"({"deviceId":"d","slots":{}})", R"({"deviceId":"d","slots":[5]})",
          R"({"deviceId":"d","slots":[{"id":1}]})", R"({"deviceId":"d","defaultProgramId":1})",
          R"({"deviceId":"d","updatedAt":5})", R"([])"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(DeviceSchedule::fromJson(Json::parse(text)), nlohmann::json::type_error);
    }
}

}  // namespace
