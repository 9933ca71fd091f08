#include "models/module_items.h"

#include "models/model_test_support.h"

namespace {

using T = PlaylistItemType;

class ModuleItemsTest : public FakeKeysTest {};

PlaylistItem module(const char* rawType, const char* extra = "{}")
{
    return PlaylistItem(PlaylistItem::Fields{.id = "m", .type = T::unknown, .rawType = rawType, .extra = parse(extra)});
}

TEST(ModuleItems, TitlesFamiliesAndKeys)
{
    const char* titles[] = {"Horloge ronde", "Météo du jour (ronde)", "Compte à rebours rond", "Chiffre-clé en jauge",
                            "Avis Google en étoiles", "QR code rond", "Message court", "Écran de marque",
                            "Cadran Bourse", "Horloge mondiale ronde", "Le jour (rond)", "Anniversaires (rond)",
                            "Cours des monnaies (rond)", "Horoscope (rond)"};
    ASSERT_EQ(roundModuleTypes().size(), 14);
    EXPECT_EQ(roundModuleTypes().first(), "round_clock");
    EXPECT_EQ(roundModuleTypes().last(), "round_horoscope");
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(roundModuleTitle(roundModuleTypes().at(i)), QString::fromUtf8(titles[i]));
    EXPECT_EQ(roundModuleTitle("world_clock"), "Élément rond");

    struct Info {
        const char* rawType;
        std::optional<QString> family;
        const char* title;
    } infos[] = {
        {"world_clock", QString("world_clock"), "Horloge mondiale"},
        {"round_world_clock", QString("world_clock"), "Horloge mondiale ronde"},
        {"day_info", QString("day_info"), "Le jour"},
        {"round_day", QString("day_info"), "Le jour (rond)"},
        {"birthdays", QString("birthdays"), "Anniversaires"},
        {"round_birthdays", QString("birthdays"), "Anniversaires (rond)"},
        {"finance", QString("finance"), "Finance"},
        {"round_finance", std::nullopt, "Cours des monnaies (rond)"},
        {"queue", std::nullopt, "Élément rond"},
    };
    for (const Info& i : infos) {
        EXPECT_EQ(infoBaseType(i.rawType), i.family) << i.rawType;
        EXPECT_EQ(infoModuleTitle(i.rawType), QString::fromUtf8(i.title)) << i.rawType;
    }

    const std::pair<const char*, const char*> keys[] = {
        {"availability", "availability"}, {"door_sign", "door"}, {"queue_kiosk", "kiosk"}, {"canva", "canva"},
        {"social_feed", "social"},        {"queue", "queue"},    {"legal_board", "queue"}, {"", "queue"}};
    for (const auto& [rawType, key] : keys)
        EXPECT_EQ(serviceConfigKey(rawType), key) << rawType;
}

TEST(ModuleItems, RecognisesModulesAndReadsTheirSettings)
{
    struct Case {
        PlaylistItem item;
        bool round, info, tesmir, service, fitsRound;
    } cases[] = {
        {module("round_day"), true, false, true, false, true},
        {module("round_finance"), true, false, false, false, true},
        {module("world_clock"), false, true, true, false, false},
        {module("finance"), false, true, true, false, false},
        {module("availability"), false, false, false, true, false},
        {module("social_feed"), false, false, false, true, false},
        {module("legal_board"), false, false, false, false, false},
        {PlaylistItem("i", T::image), false, false, false, false, true},
        {PlaylistItem("v", T::video), false, false, false, false, true},
        {PlaylistItem("c", T::clock), false, false, false, false, false},
        {PlaylistItem("t", T::text), false, false, false, false, false},
        {PlaylistItem(PlaylistItem::Fields{.id = "x", .type = T::clock, .rawType = "round_clock"}), false, false,
         false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.toJson().dump());
        EXPECT_EQ(c.item.isRoundModule(), c.round);
        EXPECT_EQ(c.item.isInfoModule(), c.info);
        EXPECT_EQ(c.item.isTesmirModule(), c.tesmir);
        EXPECT_EQ(c.item.isServiceModule(), c.service);
        EXPECT_EQ(fitsRoundScreen(c.item), c.fitsRound);
    }
    EXPECT_TRUE(module("round_weather").isRoundWeather());
    EXPECT_FALSE(module("round_clock").isRoundWeather());
    EXPECT_TRUE(module("round_clock").isRoundClock());

    // Settings come back as new objects, empty when the entry is not an object.
    const PlaylistItem listed = module("round_clock", R"({"round":[1,2]})");
    EXPECT_EQ(listed.roundConfig().dump(), "{}");
    EXPECT_EQ(module("round_clock").roundConfig().dump(), "{}");

    const PlaylistItem clock = module("round_clock", R"({"round":{"style":"a"}})");
    Json config = clock.roundConfig();
    config["style"] = "b";
    EXPECT_EQ(clock.extra().dump(), R"({"round":{"style":"a"}})");

    EXPECT_EQ(module("availability", R"({"round":{"a":1},"availability":{"b":2}})").moduleConfig().dump(), R"({"a":1})");
    EXPECT_EQ(module("day_info", R"({"round":{"a":1},"day":{"b":2}})").moduleConfig().dump(), R"({"b":2})");
    EXPECT_EQ(module("legal_board", R"({"legal":{"a":1}})").serviceConfig().dump(), "{}");
    EXPECT_EQ(module("door_sign", R"({"door":{"a":1}})").serviceConfig().dump(), R"({"a":1})");
}

TEST_F(ModuleItemsTest, RoundAndInformationBuilders)
{
    struct Case {
        const char* name;
        PlaylistItem item;
        const char* local;
    } cases[] = {
        {"round weather key replaced",
         roundItem(parse(R"({"city":"Lyon,FR","apiKey":"editor"})"), 20, "r1", "round_weather"),
         R"({"id":"r1","type":"round_weather","round":{"city":"Lyon,FR","apiKey":"OWM-KEY"},"durationSec":20})"},
        {"round reviews", roundItem(parse("{}"), 20, "", "round_reviews"),
         R"({"id":"","type":"round_reviews","round":{"apiKey":"G-KEY"},"durationSec":20})"},
        {"round stock", roundItem(parse("{}"), 20, "", "round_stock"),
         R"({"id":"","type":"round_stock","round":{"apiKey":"TD-KEY"},"durationSec":20})"},
        {"round horoscope", roundItem(parse("{}"), 20, "", "round_horoscope"),
         R"({"id":"","type":"round_horoscope","round":{"apiKey":"HORO-KEY"},"durationSec":20})"},
        {"round clock takes no key", roundItem(parse(R"({"style":"x"})"), 10, "", "round_clock"),
         R"({"id":"","type":"round_clock","round":{"style":"x"},"durationSec":10})"},
        {"new finance", infoModuleItem(parse(R"({"pairs":["EUR/USD"]})"), 25, std::nullopt, "finance"),
         R"({"id":"","type":"finance","finance":{"pairs":["EUR/USD"],"apiKey":"TD-KEY"},"durationSec":25})"},
        {"new round world clock", infoModuleItem(parse(R"({"zones":["Europe/Paris"]})"), 25, std::nullopt, "round_world_clock"),
         R"({"id":"","type":"round_world_clock","round":{"zones":["Europe/Paris"]},"durationSec":25})"},
        {"new world clock", infoModuleItem(parse(R"({"zones":[]})"), 25, std::nullopt, "world_clock"),
         R"({"id":"","type":"world_clock","world":{"zones":[]},"durationSec":25})"},
        {"edited birthdays keep their files and other entries",
         infoModuleItem(parse(R"({"people":[1]})"), 40,
                        PlaylistItem::fromJson(parse(
                            R"({"id":"b1","type":"birthdays","durationSec":10,"transition":"fade","birthdays":{"people":[]},"headerLogo":true,"_legalFiles":{"p.jpg":"/m/p.jpg"}})")),
                        "birthdays"),
         R"({"id":"b1","type":"birthdays","birthdays":{"people":[1]},"headerLogo":true,"durationSec":40,"transition":"fade","_legalFiles":{"p.jpg":"/m/p.jpg"}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.item.toLocalJson().dump(), c.local);
        EXPECT_EQ(c.item.type(), T::unknown);
    }
}

TEST_F(ModuleItemsTest, ServiceBuilderAppliesCredentialsAndReplacesFiles)
{
    const Json rooms = parse(
        R"({"rooms":[{"name":"A","deviceId":"d1","calendarId":"a@x","email":"own","key":"own"},)"
        R"({"name":"B","calendarId":"b@x","email":"typed"},)"
        R"({"name":"C","calendarId":" ","provider":"ms365","email":"e","key":"k"},)"
        R"("not a room",)"
        R"({"name":"D","host":null,"calendarId":"d@x","provider":"ms365","email":"ms365site:org","key":"sk"}]})");
    const PlaylistItem availability = serviceModuleItem(rooms, 60, std::nullopt, "availability");
    EXPECT_EQ(availability.toLocalJson().dump(),
              R"({"id":"","type":"availability","availability":{"rooms":[)"
              R"({"name":"A","deviceId":"d1","calendarId":"a@x","email":"own","key":"own"},)"
              R"({"name":"B","calendarId":"b@x","email":"robot@calendars.test","key":"-----BEGIN PRIVATE KEY-----\nK\n-----END PRIVATE KEY-----"},)"
              R"({"name":"C"},)"
              R"({"name":"D","host":null,"calendarId":"d@x","provider":"ms365","email":"ms365site:org","key":"sk"}]},"durationSec":60})");

    const PlaylistItem canva = serviceModuleItem(parse(R"({"designId":"D1"})"), 30, std::nullopt, "canva",
                                                 parse(R"({"design.png":"/m/d.png"})"));
    EXPECT_EQ(canva.toLocalJson().dump(),
              R"({"id":"","type":"canva","canva":{"designId":"D1"},"durationSec":30,"_legalFiles":{"design.png":"/m/d.png"}})");
    EXPECT_EQ(canva.toJson().dump(), R"({"id":"","type":"canva","canva":{"designId":"D1"},"durationSec":30})");

    const PlaylistItem door = PlaylistItem::fromJson(parse(
        R"({"id":"d9","type":"door_sign","durationSec":30,"door":{"old":true},"note":"n","_legalFiles":{"old.png":"/m/o.png"}})"));
    for (const std::optional<Json>& files : {std::optional<Json>(), std::optional<Json>(Json::object())}) {
        const PlaylistItem edited = serviceModuleItem(parse(R"({"room":"B12"})"), 45, door, "door_sign", files);
        EXPECT_EQ(edited.toLocalJson().dump(),
                  R"({"id":"d9","type":"door_sign","door":{"room":"B12"},"note":"n","durationSec":45})");
    }
    const PlaylistItem withNew = serviceModuleItem(parse("{}"), 45, door, "door_sign", parse(R"({"new.png":"/m/n.png"})"));
    EXPECT_EQ(withNew.toLocalJson().dump(),
              R"({"id":"d9","type":"door_sign","door":{},"note":"n","durationSec":45,"_legalFiles":{"new.png":"/m/n.png"}})");
}

TEST_F(ModuleItemsTest, CalendarCredentials)
{
    const std::string pem = R"("-----BEGIN PRIVATE KEY-----\nK\n-----END PRIVATE KEY-----")";
    const std::pair<const char*, std::string> cases[] = {
        {R"({"calendarId":"c@x","email":"e","key":"k"})",
         R"({"calendarId":"c@x","email":"robot@calendars.test","key":)" + pem + "}"},
        {R"({"calendarId":"c","provider":"google"})",
         R"({"calendarId":"c","provider":"google","email":"robot@calendars.test","key":)" + pem + "}"},
        {R"({"calendarId":"c","provider":"ms365","email":"ms365site:org","key":"sk"})",
         R"({"calendarId":"c","provider":"ms365","email":"ms365site:org","key":"sk"})"},
        {R"({"calendarId":"c","provider":"ms365","email":"ms365site:org","key":""})",
         R"({"calendarId":"c","provider":"ms365"})"},
        {R"({"calendarId":"c","provider":"ms365","email":"ms365:org","key":"sk"})",
         R"({"calendarId":"c","provider":"ms365"})"},
        {R"({"name":"A","calendarId":"  ","provider":"ms365","email":"x","key":"y"})", R"({"name":"A"})"},
        {R"({"calendarId":5,"email":"x"})", R"({})"},
        {R"({"name":"A"})", R"({"name":"A"})"},
    };
    for (const auto& [input, expected] : cases) {
        Json config = parse(input);
        applyCalendarCredentials(config);
        EXPECT_EQ(config.dump(), expected) << input;
    }
}

} // namespace
