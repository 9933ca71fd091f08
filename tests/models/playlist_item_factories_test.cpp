#include "models/playlist_item.h"

#include "models/model_test_support.h"

#include <functional>

namespace {

class PlaylistItemFactoriesTest : public FakeKeysTest {};

struct FactoryCase {
    const char* name;
    std::function<PlaylistItem()> make;
    const char* local;  // the local form (the wire form plus local keys)
};

TEST_F(PlaylistItemFactoriesTest, BuildItemsWithTheirKeysAndRules)
{
    const std::vector<FactoryCase> cases = {
        {"image",
         [] { return PlaylistItem::image({.id = "i", .durationSec = 8, .localFilePath = "/m/a.jpg", .batchGroupId = "b"}); },
         R"({"id":"i","type":"image","fileName":null,"durationSec":8,"fit":"cover","transition":"fade","_localFilePath":"/m/a.jpg","_batchGroupId":"b"})"},
        {"text",
         [] {
             return PlaylistItem::text({.id = "t", .durationSec = 10, .text = "Salut", .bgColor = "#111111",
                                        .textColor = "#222222", .fontSize = 48, .fontFamily = std::nullopt,
                                        .textAlign = "right", .localFilePath = "/m/bg.png"});
         },
         R"({"id":"t","type":"text","durationSec":10,"text":"Salut","bgColor":"#111111","textColor":"#222222","fontSize":48.0,"textAlign":"right","_localFilePath":"/m/bg.png"})"},
        {"clock",
         [] {
             return PlaylistItem::clock({.id = "c", .durationSec = 15, .bgColor = "#000000", .textColor = "#FFFFFF",
                                         .format = "HH:mm:ss", .clockStyle = "analog"});
         },
         R"({"id":"c","type":"clock","durationSec":15,"format":"HH:mm:ss","bgColor":"#000000","textColor":"#FFFFFF","clockStyle":"analog"})"},
        {"countdown with a mode in capitals",
         [] {
             return PlaylistItem::countdown({.id = "d", .durationSec = 20, .countdownLabel = "Soldes",
                                             .countdownMode = "DAILY", .countdownTarget = "18:00"});
         },
         R"({"id":"d","type":"countdown","durationSec":20,"countdownLabel":"Soldes","countdownMode":"once","countdownTarget":"18:00","bgColor":"#000000","textColor":"#FFFFFF"})"},
        {"daily countdown",
         [] { return PlaylistItem::countdown({.id = "d", .durationSec = 20, .countdownMode = "daily"}); },
         R"({"id":"d","type":"countdown","durationSec":20,"countdownLabel":"","countdownMode":"daily","countdownTarget":"","bgColor":"#000000","textColor":"#FFFFFF"})"},
        {"qr code",
         [] { return PlaylistItem::qrCode({.id = "q", .durationSec = 9, .qrLabel = "Menu", .qrUrl = "https://m.test"}); },
         R"({"id":"q","type":"qr_code","durationSec":9,"qrLabel":"Menu","qrUrl":"https://m.test","bgColor":"#000000","textColor":"#FFFFFF"})"},
        {"kpi",
         [] { return PlaylistItem::kpi({.id = "k", .durationSec = 9, .kpiSheetCsvUrl = "https://s.test/k.csv"}); },
         R"({"id":"k","type":"kpi","durationSec":9,"kpiSheetCsvUrl":"https://s.test/k.csv","kpiLabel":"","bgColor":"#000000","textColor":"#FFFFFF"})"},
        {"menu",
         [] { return PlaylistItem::menu({.id = "n", .durationSec = 9, .menuLabel = "Midi"}); },
         R"({"id":"n","type":"menu","durationSec":9,"menuSheetCsvUrl":"","menuLabel":"Midi","bgColor":"#000000","textColor":"#FFFFFF"})"},
        {"page not interactive",
         [] { return PlaylistItem::html({.id = "h", .durationSec = 30, .url = "https://a.test", .htmlInteractive = false}); },
         R"({"id":"h","type":"html","durationSec":30,"url":"https://a.test"})"},
        {"interactive page",
         [] { return PlaylistItem::html({.id = "h", .durationSec = 30, .url = "https://a.test", .htmlInteractive = true}); },
         R"({"id":"h","type":"html","durationSec":30,"url":"https://a.test","htmlInteractive":true})"},
        {"rss",
         [] { return PlaylistItem::rss({.id = "r", .durationSec = 20, .feedUrl = "https://f.test/rss", .feedLabel = "Info"}); },
         R"({"id":"r","type":"rss","durationSec":20,"feedUrl":"https://f.test/rss","feedLabel":"Info"})"},
        {"weather, light, units in capitals",
         [] {
             return PlaylistItem::weather({.id = "w", .durationSec = 15, .bgColor = std::nullopt, .city = "Paris,FR",
                                           .units = "Imperial", .theme = "light"});
         },
         R"({"id":"w","type":"weather","durationSec":15,"city":"Paris,FR","units":"metric","apiKey":"OWM-KEY","photoApiKey":"PHOTO-KEY","theme":"light"})"},
        {"weather, dark, imperial",
         [] {
             return PlaylistItem::weather({.id = "w", .durationSec = 15, .bgColor = "#123456", .city = "Nice,FR",
                                           .units = "imperial", .theme = "dark"});
         },
         R"({"id":"w","type":"weather","durationSec":15,"city":"Nice,FR","units":"imperial","apiKey":"OWM-KEY","photoApiKey":"PHOTO-KEY","bgColor":"#123456"})"},
        {"google reviews",
         [] {
             return PlaylistItem::googleReviews({.id = "g", .durationSec = 20, .placeId = "P1", .businessName = "Café",
                                                 .reviewsPerPage = 2, .theme = "light"});
         },
         R"({"id":"g","type":"google_reviews","durationSec":20,"placeId":"P1","businessName":"Café","reviewsPerPage":2,"apiKey":"G-KEY","theme":"light"})"},
        {"departures",
         [] { return PlaylistItem::sncf({.id = "s", .durationSec = 30, .stopAreaId = "SA:1", .stationLabel = "Lyon"}); },
         R"({"id":"s","type":"sncf","durationSec":30,"stopAreaId":"SA:1","stationLabel":"Lyon","apiKey":"SNCF-TOKEN"})"},
        {"arrivals",
         [] {
             return PlaylistItem::sncfArrivals({.id = "s", .durationSec = 30, .stopAreaId = "SA:1",
                                                .stationLabel = "Lyon", .theme = "light"});
         },
         R"({"id":"s","type":"sncf_arrivals","durationSec":30,"stopAreaId":"SA:1","stationLabel":"Lyon","apiKey":"SNCF-TOKEN","theme":"light"})"},
        {"stock",
         [] {
             return PlaylistItem::stock({.id = "k", .durationSec = 20, .bgColor = "#000001", .textColor = std::nullopt,
                                         .stockSymbol = "AIR.PA", .stockLabel = "Airbus"});
         },
         R"({"id":"k","type":"stock","durationSec":20,"stockSymbol":"AIR.PA","stockLabel":"Airbus","apiKey":"TD-KEY","photoApiKey":"PHOTO-KEY","bgColor":"#000001"})"},
        {"calendar",
         [] {
             return PlaylistItem::calendar({.id = "a", .durationSec = 20, .calendarId = "c@group.test",
                                            .calendarLabel = std::nullopt, .maxEvents = 8, .theme = "Light"});
         },
         R"({"id":"a","type":"calendar","durationSec":20,"calendarId":"c@group.test","calendarLabel":"","maxEvents":8,"apiKey":"G-KEY"})"},
        {"traffic",
         [] {
             return PlaylistItem::traffic({.id = "t", .durationSec = 20, .trafficOriginPlaceId = "O",
                                           .trafficOriginLabel = "Gare", .trafficDestinationPlaceId = "D",
                                           .trafficDestinationLabel = "Port", .theme = "light"});
         },
         R"({"id":"t","type":"traffic","durationSec":20,"trafficOriginPlaceId":"O","trafficOriginLabel":"Gare","trafficDestinationPlaceId":"D","trafficDestinationLabel":"Port","apiKey":"G-KEY","theme":"light"})"},
        {"youtube",
         [] {
             return PlaylistItem::youtube({.id = "y", .durationSec = 60, .youtubeChannelId = "UC1",
                                           .youtubeChannelLabel = "Chaîne", .youtubeVideoCount = 3});
         },
         R"({"id":"y","type":"youtube","durationSec":60,"youtubeChannelId":"UC1","youtubeChannelLabel":"Chaîne","youtubeVideoCount":3,"apiKey":"G-KEY"})"},
        {"horoscope from its id alone",
         [] { return PlaylistItem::horoscope({.id = "h"}); },
         R"({"id":"h","type":"horoscope","durationSec":15,"apiKey":"HORO-KEY"})"},
        {"light horoscope",
         [] { return PlaylistItem::horoscope({.id = "h", .durationSec = 40, .theme = "light"}); },
         R"({"id":"h","type":"horoscope","durationSec":40,"apiKey":"HORO-KEY","theme":"light"})"},
        {"funeral with the options off but filled",
         [] {
             return PlaylistItem::funeral({.id = "f", .durationSec = 30, .funeralFirstName = "Jean",
                                           .funeralLastName = "Dupont", .funeralBirthDate = "1940-01-02",
                                           .funeralDeathDate = "2024-05-01", .funeralHeaderText = "Hommage",
                                           .funeralSecondaryText = "", .localFilePath = std::nullopt,
                                           .funeralCeremonyEnabled = false, .funeralCeremonyDateTime = "2024-05-04T10:00",
                                           .funeralCeremonyLocation = "Église", .funeralQrEnabled = false,
                                           .funeralQrLabel = "Registre", .funeralQrUrl = "https://r.test",
                                           .funeralOccupancyEnabled = false, .funeralOccupiedMessage = "Occupé"});
         },
         R"({"id":"f","type":"funeral","fileName":null,"durationSec":30,"funeralFirstName":"Jean","funeralLastName":"Dupont","funeralBirthDate":"1940-01-02","funeralDeathDate":"2024-05-01","funeralHeaderText":"Hommage","funeralSecondaryText":"","funeralCeremonyEnabled":false,"funeralQrEnabled":false})"},
        {"funeral with the options on",
         [] {
             return PlaylistItem::funeral({.id = "f", .durationSec = 30, .localFilePath = "/m/p.jpg",
                                           .funeralCeremonyEnabled = true, .funeralCeremonyDateTime = "2024-05-04T10:00",
                                           .funeralCeremonyLocation = "Église", .funeralQrEnabled = true,
                                           .funeralQrLabel = "Registre", .funeralQrUrl = "https://r.test",
                                           .funeralOccupancyEnabled = true, .funeralOccupiedMessage = "Occupé"});
         },
         R"({"id":"f","type":"funeral","fileName":null,"durationSec":30,"funeralFirstName":"","funeralLastName":"","funeralBirthDate":"","funeralDeathDate":"","funeralHeaderText":"","funeralSecondaryText":"","funeralCeremonyEnabled":true,"funeralCeremonyDateTime":"2024-05-04T10:00","funeralCeremonyLocation":"Église","funeralQrEnabled":true,"funeralQrLabel":"Registre","funeralQrUrl":"https://r.test","funeralOccupancyEnabled":true,"funeralOccupiedMessage":"Occupé","_localFilePath":"/m/p.jpg"})"},
        {"meeting room read by the service account",
         [] {
             return PlaylistItem::meetingRoom({.id = "m", .bgColor = "#0B1D3A", .meetingRoomCalendarId = "room@x.test",
                                               .meetingRoomLabel = "Salle A", .meetingRoomBgImagePath = "/m/bg.jpg",
                                               .localFilePath = "/m/logo.png", .useMicrosoft365 = false,
                                               .meetingRoomServiceAccountEmail = "typed@x.test",
                                               .meetingRoomServiceAccountKey = "typed"});
         },
         R"({"id":"m","type":"meeting_room","durationSec":3600,"meetingRoomCalendarId":"room@x.test","meetingRoomLabel":"Salle A","bgColor":"#0B1D3A","meetingRoomServiceAccountEmail":"robot@calendars.test","meetingRoomServiceAccountKey":"-----BEGIN PRIVATE KEY-----\nK\n-----END PRIVATE KEY-----","_localFilePath":"/m/logo.png","_meetingRoomBgImagePath":"/m/bg.jpg"})"},
        {"Microsoft 365 meeting room with empty credentials",
         [] {
             return PlaylistItem::meetingRoom({.id = "m", .bgColor = "#101010", .meetingRoomCalendarId = "r",
                                               .useMicrosoft365 = true, .meetingRoomServiceAccountEmail = "",
                                               .meetingRoomServiceAccountKey = ""});
         },
         R"({"id":"m","type":"meeting_room","durationSec":3600,"meetingRoomCalendarId":"r","meetingRoomLabel":"","bgColor":"#101010","meetingRoomServiceAccountEmail":"","meetingRoomServiceAccountKey":""})"},
    };

    for (const FactoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PlaylistItem item = c.make();
        EXPECT_EQ(item.toLocalJson().dump(), c.local);
        EXPECT_FALSE(item.rawType());
        EXPECT_EQ(item.extra().dump(), "{}");
    }
}

TEST_F(PlaylistItemFactoriesTest, StoreOnlyWhatTheRulesKeep)
{
    // Fields the wire form does not show.
    EXPECT_FALSE(PlaylistItem::weather({.id = "w", .theme = "dark"}).theme());
    EXPECT_FALSE(PlaylistItem::youtube({.id = "y"}).theme());
    EXPECT_FALSE(PlaylistItem::html({.id = "h", .htmlInteractive = false}).htmlInteractive());
    EXPECT_FALSE(PlaylistItem::horoscope({.id = "h"}).theme());

    const PlaylistItem off = PlaylistItem::funeral({.id = "f", .funeralCeremonyDateTime = "x",
                                                    .funeralCeremonyLocation = "y", .funeralQrLabel = "l",
                                                    .funeralQrUrl = "u", .funeralOccupiedMessage = "m"});
    EXPECT_EQ(off.funeralCeremonyEnabled(), false);
    EXPECT_EQ(off.funeralQrEnabled(), false);
    EXPECT_FALSE(off.funeralCeremonyDateTime() || off.funeralCeremonyLocation() || off.funeralQrLabel()
                 || off.funeralQrUrl() || off.funeralOccupancyEnabled() || off.funeralOccupiedMessage());

    const PlaylistItem room = PlaylistItem::meetingRoom({.id = "m", .useMicrosoft365 = true,
                                                         .meetingRoomServiceAccountEmail = "ms365site:org",
                                                         .meetingRoomServiceAccountKey = "screen-key"});
    EXPECT_TRUE(room.isMicrosoft365MeetingRoom());
    EXPECT_EQ(room.meetingRoomServiceAccountKey(), "screen-key");
    EXPECT_EQ(room.durationSec(), 3600);
    EXPECT_FALSE(room.meetingRoomBgImageFileName());
}

} // namespace
