#include "models/saved_playlist.h"

#include "models/model_test_support.h"

#include <QTimeZone>

namespace {

using T = PlaylistItemType;

const QDateTime kStamp(QDate(2024, 3, 5), QTime(14, 7, 9, 123));

SavedPlaylist sample(bool roundScreen = false)
{
    return SavedPlaylist({.localId = "p1",
                          .name = "Accueil",
                          .loop = false,
                          .items = {PlaylistItem::image({.id = "i1", .durationSec = 8, .localFilePath = "/m/a.jpg"}),
                                    PlaylistItem(PlaylistItem::Fields{.id = "m1", .type = T::unknown,
                                                                      .rawType = "round_clock", .durationSec = 10})},
                          .overlay = ProgramOverlay{.enabled = true, .logoLocalPath = "/m/logo.png"},
                          .updatedAt = kStamp,
                          .roundScreen = roundScreen});
}

TEST(SavedPlaylist, WritesItsStoredFormAndReadsItBack)
{
    const char* expected =
        R"({"localId":"p1","name":"Accueil","loop":false,"items":[)"
        R"({"id":"i1","type":"image","fileName":null,"durationSec":8,"fit":"cover","transition":"fade","_localFilePath":"/m/a.jpg"},)"
        R"({"id":"m1","type":"round_clock","durationSec":10}],)"
        R"("overlay":{"enabled":true,"logoLocalPath":"/m/logo.png","showClock":true,"clockFormat":"HH:mm","newsTickerEnabled":false},)"
        R"("theme":"noir","updatedAt":"2024-03-05T14:07:09.123"})";
    const SavedPlaylist playlist = sample();
    EXPECT_EQ(playlist.toJson().dump(), expected);

    const SavedPlaylist back = SavedPlaylist::fromJson(Json::parse(expected));
    EXPECT_EQ(back.toJson().dump(), expected);
    EXPECT_EQ(back.updatedAt(), kStamp);
    EXPECT_FALSE(back.roundScreen());
    EXPECT_FALSE(back.lastSentToDeviceId());

    const SavedPlaylist sent = sample(true).copyWith({.lastSentToDeviceId = "dev", .lastSentVersion = "2024-03-05T13:07:09Z"});
    const std::string sentText = sent.toJson().dump();
    EXPECT_TRUE(sentText.ends_with(
        R"("updatedAt":"2024-03-05T14:07:09.123","lastSentToDeviceId":"dev","lastSentVersion":"2024-03-05T13:07:09Z","roundScreen":true})"))
        << sentText;
    EXPECT_EQ(SavedPlaylist::fromJson(Json::parse(sentText)).toJson().dump(), sentText);
}

TEST(SavedPlaylist, ReaderDefaults)
{
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const SavedPlaylist minimal = SavedPlaylist::fromJson(parse(R"({"localId":"p"})"));
    EXPECT_EQ(minimal.name(), "");
    EXPECT_TRUE(minimal.loop());
    EXPECT_TRUE(minimal.items().isEmpty());
    EXPECT_EQ(minimal.overlay(), ProgramOverlay{});
    EXPECT_EQ(minimal.theme(), "noir");
    EXPECT_GE(minimal.updatedAt(), before);
    EXPECT_FALSE(minimal.roundScreen());

    const SavedPlaylist nulls = SavedPlaylist::fromJson(parse(
        R"({"localId":"p","name":null,"loop":null,"items":null,"overlay":null,"theme":null,"updatedAt":null,"lastSentToDeviceId":null,"lastSentVersion":null,"roundScreen":null})"));
    Json written = nulls.toJson();
    EXPECT_GE(*SavedPlaylist::parseStoredTime(QString::fromStdString(written["updatedAt"].get<std::string>())), before);
    written.erase("updatedAt");
    EXPECT_EQ(written.dump(),
              R"({"localId":"p","name":"","loop":true,"items":[],"overlay":{"enabled":false,"showClock":true,"clockFormat":"HH:mm","newsTickerEnabled":false},"theme":"noir"})");

    EXPECT_GE(SavedPlaylist::fromJson(parse(R"({"localId":"p","updatedAt":"hier"})")).updatedAt(), before);
}

TEST(SavedPlaylist, ReadsStoredTimes)
{
    const QDateTime micro = *SavedPlaylist::parseStoredTime("2024-03-05T14:07:09.123456");
    EXPECT_EQ(micro, kStamp);
    const QDateTime utc = *SavedPlaylist::parseStoredTime("2024-03-05T14:07:09.123Z");
    EXPECT_EQ(utc.timeSpec(), Qt::UTC);
    EXPECT_EQ(SavedPlaylist::formatStoredTime(utc), "2024-03-05T14:07:09.123Z");
    EXPECT_EQ(SavedPlaylist::formatStoredTime(*SavedPlaylist::parseStoredTime("2024-03-05T14:07:09")),
              "2024-03-05T14:07:09.000");
    EXPECT_FALSE(SavedPlaylist::parseStoredTime("2024-13-45T99:00:00"));
    EXPECT_FALSE(SavedPlaylist::parseStoredTime(""));

    // Whatever is read is written back in a form that reads again: the last
    // moment of 9999 is kept, "24:00" of its last day (the year 10000) is not
    // read at all.
    for (const char* text : {"9999-12-31T23:59:59.999", "9999-12-31T23:30:00.000-05:00", "0001-01-01T00:00:00.000",
                             "9999-12-31T24:00:00", "9999-12-31T24:00:00.000Z"}) {
        const std::optional<QDateTime> read = SavedPlaylist::parseStoredTime(QString::fromLatin1(text));
        if (!read)
            continue;
        const QString written = SavedPlaylist::formatStoredTime(*read);
        EXPECT_FALSE(written.isEmpty()) << text;
        EXPECT_EQ(SavedPlaylist::parseStoredTime(written), read) << text;
    }
    EXPECT_TRUE(SavedPlaylist::parseStoredTime("9999-12-31T23:59:59.999"));
    EXPECT_FALSE(SavedPlaylist::parseStoredTime("9999-12-31T24:00:00"));
}

TEST(SavedPlaylist, RejectsValuesOfTheWrongKind)
{
    for (const char* json :
         {R"({})", R"({"localId":null})", R"({"localId":3})", R"({"localId":"p","name":1})",
          R"({"localId":"p","loop":"yes"})", R"({"localId":"p","items":{}})", R"({"localId":"p","items":[1]})",
          R"({"localId":"p","items":[{"durationSec":"5"}]})", R"({"localId":"p","overlay":[]})",
          R"({"localId":"p","overlay":{"showClock":1}})", R"({"localId":"p","theme":false})",
          R"({"localId":"p","updatedAt":0})", R"({"localId":"p","lastSentVersion":2})",
          R"({"localId":"p","roundScreen":"true"})", R"([])"}) {
        EXPECT_THROW(SavedPlaylist::fromJson(parse(json)), TypeError) << json;
    }
}

TEST(SavedPlaylist, CopyWithKeepsWhatItIsNotGivenAndSharesTheList)
{
    const SavedPlaylist sent = sample().copyWith({.lastSentToDeviceId = "dev", .lastSentVersion = "v1"});
    const SavedPlaylist again = sent.copyWith({.name = "Hall", .lastSentToDeviceId = std::nullopt, .roundScreen = true});
    EXPECT_EQ(again.name(), "Hall");
    EXPECT_EQ(again.lastSentToDeviceId(), "dev");
    EXPECT_EQ(again.lastSentVersion(), "v1");
    EXPECT_TRUE(again.roundScreen());
    EXPECT_EQ(again.updatedAt(), kStamp);
    EXPECT_EQ(again.items().constData(), sent.items().constData());

    const QDateTime later = kStamp.addSecs(60);
    EXPECT_EQ(again.copyWith({.updatedAt = later}).updatedAt(), later);
    EXPECT_EQ(again.copyWith({.roundScreen = false}).roundScreen(), false);
}

TEST(SavedPlaylist, SameContentIgnoresOnlyTheTimeOfTheChange)
{
    const SavedPlaylist base = sample();
    EXPECT_TRUE(base.sameContentAs(base.copyWith({.updatedAt = kStamp.addDays(3)})));
    // Equal fields held apart compare as equal too.
    EXPECT_TRUE(base.sameContentAs(SavedPlaylist::fromJson(base.toJson())));

    const QList<PlaylistItem> items = base.items();
    QList<PlaylistItem> longer = items;
    longer.append(PlaylistItem::image({.id = "i2", .durationSec = 8}));
    QList<PlaylistItem> retimed = items;
    retimed[0] = items[0].copyWith({.durationSec = 9});
    QList<PlaylistItem> withExtra = items;
    withExtra[1] = items[1].copyWith({.extra = PlaylistItem::Json{{"size", 2}}});
    const auto with = [&](auto change) {
        SavedPlaylist::Fields fields{.localId = "p1", .name = "Accueil", .loop = false, .items = items,
                                     .overlay = base.overlay(), .updatedAt = kStamp};
        change(fields);
        return SavedPlaylist(std::move(fields));
    };
    EXPECT_TRUE(base.sameContentAs(with([](auto&) {})));
    const std::vector<std::pair<const char*, SavedPlaylist>> others{
        {"name", base.copyWith({.name = QStringLiteral("Hall")})},
        {"round", base.copyWith({.roundScreen = true})},
        {"last player", base.copyWith({.lastSentToDeviceId = QStringLiteral("d1")})},
        {"loop", with([](auto& f) { f.loop = true; })},
        {"theme", with([](auto& f) { f.theme = QStringLiteral("clair"); })},
        {"overlay", with([](auto& f) { f.overlay.enabled = false; })},
        {"one more item", with([&](auto& f) { f.items = longer; })},
        {"an item's duration", with([&](auto& f) { f.items = retimed; })},
        {"an item's settings", with([&](auto& f) { f.items = withExtra; })},
    };
    for (const auto& [what, other] : others)
        EXPECT_FALSE(base.sameContentAs(other)) << what;
}

TEST(ProgramOverlay, FormsAndGetters)
{
    struct Case {
        ProgramOverlay overlay;
        const char* json;
        bool logo, ticker;
    } cases[] = {
        {ProgramOverlay{}, R"({"enabled":false,"showClock":true,"clockFormat":"HH:mm","newsTickerEnabled":false})", false,
         false},
        {ProgramOverlay{.enabled = true, .logoLocalPath = "", .newsTickerEnabled = true, .newsTickerFeedUrl = ""},
         R"({"enabled":true,"logoLocalPath":"","showClock":true,"clockFormat":"HH:mm","newsTickerEnabled":true,"newsTickerFeedUrl":""})",
         false, false},
        {ProgramOverlay{.enabled = false, .showClock = false, .clockFormat = "HH:mm:ss", .newsTickerEnabled = true,
                        .newsTickerFeedUrl = "https://f.test/rss"},
         R"({"enabled":false,"showClock":false,"clockFormat":"HH:mm:ss","newsTickerEnabled":true,"newsTickerFeedUrl":"https://f.test/rss"})",
         false, true},
        {ProgramOverlay{.enabled = true, .logoLocalPath = "/m/l.png"},
         R"({"enabled":true,"logoLocalPath":"/m/l.png","showClock":true,"clockFormat":"HH:mm","newsTickerEnabled":false})",
         true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.overlay.toJson().dump(), c.json);
        EXPECT_EQ(ProgramOverlay::fromJson(parse(c.json)), c.overlay) << c.json;
        EXPECT_EQ(c.overlay.hasLogo(), c.logo) << c.json;
        EXPECT_EQ(c.overlay.hasNewsTicker(), c.ticker) << c.json;
    }
    EXPECT_EQ(ProgramOverlay::fromJson(Json()), ProgramOverlay{});
    EXPECT_EQ(ProgramOverlay::fromJson(parse("{}")), ProgramOverlay{});
    EXPECT_EQ(ProgramOverlay::fromJson(parse(R"({"enabled":null,"showClock":null,"clockFormat":null})")), ProgramOverlay{});
    EXPECT_THROW(ProgramOverlay::fromJson(parse(R"({"clockFormat":5})")), TypeError);
}

} // namespace
