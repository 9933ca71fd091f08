#include "models/device.h"
#include "models/device_info.h"
#include "models/screen_type.h"

#include <gtest/gtest.h>

#include <climits>

using Json = nlohmann::ordered_json;

namespace {

struct RoundTrip {
    const char* name;
    const char* stored;
    const char* written;
};

class DeviceRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(DeviceRoundTrip, ReadsAndWritesBack)
{
    const Device device = Device::fromJson(Json::parse(GetParam().stored));
    EXPECT_EQ(device.toJson().dump(), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceRoundTrip,
    testing::Values(
        RoundTrip{"Full",
                  R"({"id":"p-1","name":"Hall","ip":"192.168.1.20","port":8091,"lastSeenAt":"2026-12-16T17:03:05.123","screenType":"round","screenTypePending":true})",
                  R"({"id":"p-1","name":"Hall","ip":"192.168.1.20","port":8091,"lastSeenAt":"2026-12-16T17:03:05.123","screenType":"round","screenTypePending":true})"},
        RoundTrip{"KeysComeOutInOrder",
                  R"({"screenType":"portrait","port":8090,"ip":"10.0.0.2","name":"","id":"x"})",
                  R"({"id":"x","name":"","ip":"10.0.0.2","port":8090,"screenType":"portrait"})"},
        RoundTrip{"OnlyId", R"({"id":"x"})", R"({"id":"x","name":"","ip":"","port":8090})"},
        RoundTrip{"NullsGiveDefaults",
                  R"({"id":"x","name":null,"ip":null,"port":null,"lastSeenAt":null,"screenType":null,"screenTypePending":null})",
                  R"({"id":"x","name":"","ip":"","port":8090})"},
        RoundTrip{"RealPortTruncated", R"({"id":"x","port":8091.7})", R"({"id":"x","name":"","ip":"","port":8091})"},
        RoundTrip{"UnreadableTimeDropped", R"({"id":"x","lastSeenAt":"hier"})",
                  R"({"id":"x","name":"","ip":"","port":8090})"},
        RoundTrip{"DateOnlyTime", R"({"id":"x","lastSeenAt":"2026-12-16"})",
                  R"({"id":"x","name":"","ip":"","port":8090,"lastSeenAt":"2026-12-16T00:00:00.000"})"},
        RoundTrip{"MicrosecondsKeptToTheMillisecond", R"({"id":"x","lastSeenAt":"2026-12-16T17:03:05.123456"})",
                  R"({"id":"x","name":"","ip":"","port":8090,"lastSeenAt":"2026-12-16T17:03:05.123"})"},
        RoundTrip{"PendingAsTextIsFalse", R"({"id":"x","screenTypePending":"true"})",
                  R"({"id":"x","name":"","ip":"","port":8090})"},
        RoundTrip{"PendingAsNumberIsFalse", R"({"id":"x","screenTypePending":1})",
                  R"({"id":"x","name":"","ip":"","port":8090})"},
        RoundTrip{"UnknownScreenTypeKept", R"({"id":"x","screenType":"square"})",
                  R"({"id":"x","name":"","ip":"","port":8090,"screenType":"square"})"},
        RoundTrip{"AddressKeptAsText", R"({"id":"x","ip":"010.001.001.001"})",
                  R"({"id":"x","name":"","ip":"010.001.001.001","port":8090})"},
        RoundTrip{"OtherKeysDropped", R"({"id":"x","battery":12,"extra":{"a":1}})",
                  R"({"id":"x","name":"","ip":"","port":8090})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Device, ReaderFields)
{
    const Device d = Device::fromJson(
        Json::parse(R"({"id":"x","lastSeenAt":"2026-12-16T17:03:05.123","screenType":"square"})"));
    EXPECT_EQ(d.port, 8090);
    EXPECT_EQ(d.lastSeenAt, QDateTime(QDate(2026, 12, 16), QTime(17, 3, 5, 123), Qt::LocalTime));
    EXPECT_EQ(d.screenType, QStringLiteral("square"));
    EXPECT_EQ(screenTypeFromWire(d.screenType), std::nullopt);
    EXPECT_FALSE(d.screenTypePending);
}

TEST(Device, ZoneDesignatorIsHonoured)
{
    const Device d = Device::fromJson(Json::parse(R"({"id":"x","lastSeenAt":"2026-12-16T17:03:05Z"})"));
    const QDateTime utc(QDate(2026, 12, 16), QTime(17, 3, 5), Qt::UTC);
    ASSERT_TRUE(d.lastSeenAt);
    EXPECT_EQ(d.lastSeenAt->toMSecsSinceEpoch(), utc.toMSecsSinceEpoch());
    EXPECT_EQ(d.toJson()["lastSeenAt"], utc.toLocalTime().toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString());
}

TEST(Device, WritesChangedRecord)
{
    Device d;
    d.id = QStringLiteral("b0b");
    d.name = QStringLiteral("Accueil « Nord »");
    d.ip = QStringLiteral("192.168.0.7");
    d.lastSeenAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::LocalTime);
    d.screenType = QStringLiteral("double_face");
    d.screenTypePending = true;
    EXPECT_EQ(d.toJson().dump(),
              R"({"id":"b0b","name":"Accueil « Nord »","ip":"192.168.0.7","port":8090,"lastSeenAt":"2026-01-02T03:04:05.006","screenType":"double_face","screenTypePending":true})");
    EXPECT_EQ(Device::fromJson(d.toJson()), d);
}

TEST(Device, WrongKindsAreRejected)
{
    for (const char* text :
         {R"({})", R"({"id":null})", R"({"id":5})", R"({"id":"x","name":5})", R"({"id":"x","ip":[]})",
          R"({"id":"x","port":"8090"})", R"({"id":"x","port":true})", R"({"id":"x","lastSeenAt":5})",
          R"({"id":"x","screenType":1})", R"([])", R"("x")"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Device::fromJson(Json::parse(text)), nlohmann::json::type_error);
    }
}

struct InfoCase {
    const char* name;
    const char* answer;
    DeviceInfo expected;
};

DeviceInfo fullInfo()
{
    DeviceInfo i;
    i.id = QStringLiteral("p-9");
    i.width = 1920;
    i.height = 1080;
    i.currentPlaylistVersion = QStringLiteral("2026-12-16T10:00:00Z");
    i.currentPlaylistName = QStringLiteral("Accueil");
    i.batteryPercent = 87;
    i.appVersion = QStringLiteral("3.2.1");
    i.orientationMode = QStringLiteral("portrait");
    i.faceCount = 2;
    i.screenType = QStringLiteral("double_face");
    i.shortId = QStringLiteral("A7F");
    i.board = QStringLiteral("rk3588");
    i.vorlaneBoard = true;
    return i;
}

DeviceInfo withFaces(int faces)
{
    DeviceInfo i;
    i.faceCount = faces;
    return i;
}

DeviceInfo withSize(int w, int h)
{
    DeviceInfo i;
    i.width = w;
    i.height = h;
    return i;
}

class DeviceInfoRead : public testing::TestWithParam<InfoCase> {};

TEST_P(DeviceInfoRead, Reads)
{
    EXPECT_EQ(DeviceInfo::fromJson(Json::parse(GetParam().answer)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceInfoRead,
    testing::Values(
        InfoCase{"Full",
                 R"({"id":"p-9","name":"Hall","width":1920,"height":1080,"currentPlaylistVersion":"2026-12-16T10:00:00Z","currentPlaylistName":"Accueil","faceBPlaylistName":"Verso","batteryPercent":87,"appVersion":"3.2.1","orientationMode":"portrait","faceCount":2,"screenType":"double_face","shortId":"A7F","board":"rk3588","vorlaneBoard":true,"uptime":"3j"})",
                 fullInfo()},
        InfoCase{"Empty", "{}", DeviceInfo{}},
        InfoCase{"Nulls",
                 R"({"id":null,"name":null,"width":null,"height":null,"currentPlaylistVersion":null,"batteryPercent":null,"orientationMode":null,"faceCount":null,"screenType":null,"vorlaneBoard":null})",
                 DeviceInfo{}},
        InfoCase{"RealFaceCount", R"({"faceCount":2.0})", withFaces(2)},
        InfoCase{"RealsTruncated", R"({"width":1920.9,"height":-3.7})", withSize(1920, -3)},
        InfoCase{"HugeNumbersSaturate", R"({"width":1e20,"height":-1e20})", withSize(INT_MAX, INT_MIN)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceInfo, WrongKindsMakeTheAnswerUnreadable)
{
    for (const char* text :
         {R"({"width":"1920"})", R"({"id":42})", R"({"name":5})", R"({"faceBPlaylistName":1})",
          R"({"vorlaneBoard":"true"})", R"({"vorlaneBoard":1})", R"({"batteryPercent":true})",
          R"({"orientationMode":1})", R"({"faceCount":"2"})", R"({"screenType":[]})", R"({"shortId":{}})",
          R"({"board":2})", R"({"appVersion":3})", R"({"currentPlaylistName":false})", R"([1])"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(DeviceInfo::fromJson(Json::parse(text)), nlohmann::json::type_error);
    }
}

TEST(ScreenType, LabelsAndWireNamesInOrder)
{
    const std::vector<std::tuple<ScreenType, QString, QString>> table{
        {ScreenType::landscape, "landscape", "Paysage"},
        {ScreenType::portrait, "portrait", "Portrait"},
        {ScreenType::round, "round", "Rond"},
        {ScreenType::bannerHorizontal, "banner_horizontal", "Bandeau horizontal"},
        {ScreenType::bannerVertical, "banner_vertical", "Bandeau vertical"},
        {ScreenType::doubleFace, "double_face", "Double face"},
    };
    ASSERT_EQ(ScreenTypeInfo::values().size(), qsizetype(table.size()));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& [type, wire, label] = table[i];
        EXPECT_EQ(ScreenTypeInfo::values()[qsizetype(i)], type);
        EXPECT_EQ(ScreenTypeInfo::wire(type), wire);
        EXPECT_EQ(ScreenTypeInfo::label(type), label);
        EXPECT_EQ(screenTypeFromWire(wire), type);
    }
}

TEST(ScreenType, FromWireIsExact)
{
    const std::vector<std::pair<std::optional<QString>, std::optional<ScreenType>>> table{
        {QStringLiteral("banner_vertical"), ScreenType::bannerVertical},
        {QStringLiteral("Round"), std::nullopt},
        {QStringLiteral(" round"), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("square"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [wire, expected] : table)
        EXPECT_EQ(screenTypeFromWire(wire), expected) << wire.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(ScreenOrientationMode, WireNamesInOrder)
{
    QStringList wires;
    for (ScreenOrientationMode m : ScreenOrientationModeInfo::values())
        wires << ScreenOrientationModeInfo::wire(m);
    EXPECT_EQ(wires, (QStringList{"auto", "portrait", "landscape"}));
}

}  // namespace
