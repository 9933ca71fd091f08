#include "models/playlist_item.h"

#include "models/model_test_support.h"

#include <limits>

namespace {

using T = PlaylistItemType;
using F = PlaylistItem::Fields;

class PlaylistItemTest : public FakeKeysTest {};

// ---- Kinds ----------------------------------------------------------------------

TEST(PlaylistItemType, WireNamesInIndexOrderAndExactReading)
{
    const char* names[] = {"image", "video", "text", "clock", "html", "weather", "google_reviews", "rss",
                           "sncf", "sncf_arrivals", "stock", "calendar", "youtube", "funeral", "countdown",
                           "qr_code", "kpi", "menu", "traffic", "horoscope", "meeting_room", "unknown"};
    for (int i = 0; i < playlistItemTypeCount; ++i) {
        const auto type = static_cast<PlaylistItemType>(i);
        EXPECT_EQ(playlistItemTypeWireName(type), QString::fromLatin1(names[i]));
        EXPECT_EQ(playlistItemTypeFromWire(QString::fromLatin1(names[i])), type);
    }
    for (const char* other : {"Image", "image ", "", "qr-code", "round_clock"})
        EXPECT_EQ(playlistItemTypeFromWire(QString::fromLatin1(other)), T::unknown) << other;
    EXPECT_EQ(playlistItemTypeText(T::googleReviews), "PlaylistItemType.googleReviews");
}

// ---- Wire and local forms ----------------------------------------------------------

struct FormCase {
    const char* name;
    F fields;
    const char* wire;
    const char* local;  // nullptr: same as the wire form
    bool sameTextAfterReading = true;
};

std::vector<FormCase> formCases()
{
    return {
        // Nothing set: each kind writes its defaults.
        {"image", {.id = "i", .type = T::image},
         R"({"id":"i","type":"image","fileName":null,"durationSec":null,"fit":"cover","transition":"fade"})", nullptr},
        {"video", {.id = "i", .type = T::video},
         R"({"id":"i","type":"video","fileName":null,"durationSec":null,"mute":false,"fit":"cover","transition":"none"})",
         nullptr},
        {"text", {.id = "i", .type = T::text},
         R"({"id":"i","type":"text","durationSec":null,"text":"","bgColor":"#000000","textColor":"#FFFFFF","fontSize":48.0,"textAlign":"center"})",
         nullptr},
        {"clock", {.id = "i", .type = T::clock},
         R"({"id":"i","type":"clock","durationSec":null,"format":"HH:mm","bgColor":"#000000","textColor":"#FFFFFF"})",
         nullptr},
        {"html", {.id = "i", .type = T::html}, R"({"id":"i","type":"html","durationSec":null,"url":""})", nullptr},
        {"weather", {.id = "i", .type = T::weather},
         R"({"id":"i","type":"weather","durationSec":null,"city":"","units":"metric","apiKey":""})", nullptr},
        {"google_reviews", {.id = "i", .type = T::googleReviews},
         R"({"id":"i","type":"google_reviews","durationSec":null,"placeId":"","businessName":"","reviewsPerPage":1,"apiKey":""})",
         nullptr},
        {"rss", {.id = "i", .type = T::rss},
         R"({"id":"i","type":"rss","durationSec":null,"feedUrl":"","feedLabel":""})", nullptr},
        {"sncf", {.id = "i", .type = T::sncf},
         R"({"id":"i","type":"sncf","durationSec":null,"stopAreaId":"","stationLabel":"","apiKey":""})", nullptr},
        {"sncf_arrivals", {.id = "i", .type = T::sncfArrivals},
         R"({"id":"i","type":"sncf_arrivals","durationSec":null,"stopAreaId":"","stationLabel":"","apiKey":""})",
         nullptr},
        {"stock", {.id = "i", .type = T::stock},
         R"({"id":"i","type":"stock","durationSec":null,"stockSymbol":"","stockLabel":"","apiKey":""})", nullptr},
        {"calendar", {.id = "i", .type = T::calendar},
         R"({"id":"i","type":"calendar","durationSec":null,"calendarId":"","calendarLabel":"","maxEvents":5,"apiKey":""})",
         nullptr},
        {"youtube", {.id = "i", .type = T::youtube},
         R"({"id":"i","type":"youtube","durationSec":null,"youtubeChannelId":"","youtubeChannelLabel":"","youtubeVideoCount":1,"apiKey":""})",
         nullptr},
        {"funeral", {.id = "i", .type = T::funeral},
         R"({"id":"i","type":"funeral","fileName":null,"durationSec":null,"funeralFirstName":"","funeralLastName":"","funeralBirthDate":"","funeralDeathDate":"","funeralHeaderText":"","funeralSecondaryText":"","funeralCeremonyEnabled":false,"funeralQrEnabled":false})",
         nullptr},
        {"countdown", {.id = "i", .type = T::countdown},
         R"({"id":"i","type":"countdown","durationSec":null,"countdownLabel":"","countdownMode":"once","countdownTarget":"","bgColor":"#000000","textColor":"#FFFFFF"})",
         nullptr},
        {"qr_code", {.id = "i", .type = T::qrCode},
         R"({"id":"i","type":"qr_code","durationSec":null,"qrLabel":"","qrUrl":"","bgColor":"#000000","textColor":"#FFFFFF"})",
         nullptr},
        {"kpi", {.id = "i", .type = T::kpi},
         R"({"id":"i","type":"kpi","durationSec":null,"kpiSheetCsvUrl":"","kpiLabel":"","bgColor":"#000000","textColor":"#FFFFFF"})",
         nullptr},
        {"menu", {.id = "i", .type = T::menu},
         R"({"id":"i","type":"menu","durationSec":null,"menuSheetCsvUrl":"","menuLabel":"","bgColor":"#000000","textColor":"#FFFFFF"})",
         nullptr},
        {"traffic", {.id = "i", .type = T::traffic},
         R"({"id":"i","type":"traffic","durationSec":null,"trafficOriginPlaceId":"","trafficOriginLabel":"","trafficDestinationPlaceId":"","trafficDestinationLabel":"","apiKey":"G-KEY"})",
         nullptr},
        {"horoscope", {.id = "i", .type = T::horoscope},
         R"({"id":"i","type":"horoscope","durationSec":null,"apiKey":"HORO-KEY"})", nullptr},
        {"meeting_room", {.id = "i", .type = T::meetingRoom},
         R"({"id":"i","type":"meeting_room","durationSec":null,"meetingRoomCalendarId":"","meetingRoomLabel":"","bgColor":"#0B1D3A","meetingRoomServiceAccountEmail":"","meetingRoomServiceAccountKey":""})",
         nullptr},
        {"module without rawType", {.id = "i", .type = T::unknown},
         R"({"id":"i","type":"unknown","durationSec":null})", nullptr},

        // Values set; local-only keys; themes; conditional keys.
        {"image in a batch",
         {.id = "p", .type = T::image, .durationSec = 8, .fileName = "media_0.jpg", .fit = "contain",
          .transition = "iris", .localFilePath = "/m/p.jpg", .batchGroupId = "b1", .theme = "light"},
         R"({"id":"p","type":"image","fileName":"media_0.jpg","durationSec":8,"fit":"contain","transition":"iris"})",
         R"({"id":"p","type":"image","fileName":"media_0.jpg","durationSec":8,"fit":"contain","transition":"iris","_localFilePath":"/m/p.jpg","_batchGroupId":"b1"})"},
        {"muted video", {.id = "v", .type = T::video, .mute = true},
         R"({"id":"v","type":"video","fileName":null,"durationSec":null,"mute":true,"fit":"cover","transition":"none"})",
         nullptr},
        {"text with font and picture",
         {.id = "t", .type = T::text, .durationSec = 10, .fileName = "media_1.png", .text = "Bonjour",
          .bgColor = "#112233", .textColor = "#445566", .fontSize = 36.5, .fontFamily = "Inter", .textAlign = "left"},
         R"({"id":"t","type":"text","durationSec":10,"text":"Bonjour","bgColor":"#112233","textColor":"#445566","fontSize":36.5,"textAlign":"left","fontFamily":"Inter","fileName":"media_1.png"})",
         nullptr},
        {"text with empty font and file name", {.id = "t", .type = T::text, .fileName = "", .fontSize = 40, .fontFamily = ""},
         R"({"id":"t","type":"text","durationSec":null,"text":"","bgColor":"#000000","textColor":"#FFFFFF","fontSize":40.0,"textAlign":"center"})",
         nullptr},
        {"analog clock", {.id = "c", .type = T::clock, .fileName = "bg.jpg", .clockStyle = "analog"},
         R"({"id":"c","type":"clock","durationSec":null,"format":"HH:mm","bgColor":"#000000","textColor":"#FFFFFF","clockStyle":"analog","fileName":"bg.jpg"})",
         nullptr},
        {"digital clock", {.id = "c", .type = T::clock, .clockStyle = "digital"},
         R"({"id":"c","type":"clock","durationSec":null,"format":"HH:mm","bgColor":"#000000","textColor":"#FFFFFF"})",
         nullptr},
        {"interactive page", {.id = "h", .type = T::html, .url = "https://a.test", .htmlInteractive = true},
         R"({"id":"h","type":"html","durationSec":null,"url":"https://a.test","htmlInteractive":true})", nullptr},
        {"page not interactive", {.id = "h", .type = T::html, .htmlInteractive = false},
         R"({"id":"h","type":"html","durationSec":null,"url":""})", nullptr},
        {"light weather with photo key",
         {.id = "w", .type = T::weather, .bgColor = "#000011", .city = "Lyon,FR", .units = "imperial", .apiKey = "k",
          .photoApiKey = "pk", .theme = "light"},
         R"({"id":"w","type":"weather","durationSec":null,"city":"Lyon,FR","units":"imperial","apiKey":"k","photoApiKey":"pk","bgColor":"#000011","theme":"light"})",
         nullptr},
        {"dark weather, empty photo key", {.id = "w", .type = T::weather, .photoApiKey = "", .theme = "dark"},
         R"({"id":"w","type":"weather","durationSec":null,"city":"","units":"metric","apiKey":""})", nullptr},
        {"stock with colours",
         {.id = "s", .type = T::stock, .bgColor = "#010101", .textColor = "#020202", .stockSymbol = "AIR.PA",
          .apiKey = "k", .photoApiKey = "pk"},
         R"({"id":"s","type":"stock","durationSec":null,"stockSymbol":"AIR.PA","stockLabel":"","apiKey":"k","photoApiKey":"pk","bgColor":"#010101","textColor":"#020202"})",
         nullptr},
        {"traffic ignores its own key", {.id = "r", .type = T::traffic, .apiKey = "", .theme = "light"},
         R"({"id":"r","type":"traffic","durationSec":null,"trafficOriginPlaceId":"","trafficOriginLabel":"","trafficDestinationPlaceId":"","trafficDestinationLabel":"","apiKey":"G-KEY","theme":"light"})",
         nullptr},
        {"youtube never themed", {.id = "y", .type = T::youtube, .youtubeVideoCount = 3, .theme = "light"},
         R"({"id":"y","type":"youtube","durationSec":null,"youtubeChannelId":"","youtubeChannelLabel":"","youtubeVideoCount":3,"apiKey":""})",
         nullptr},
        {"funeral with everything on",
         {.id = "f", .type = T::funeral, .durationSec = 30, .funeralFirstName = "Jean", .funeralLastName = "Dupont",
          .funeralCeremonyEnabled = true, .funeralCeremonyDateTime = "2024-05-02T10:30",
          .funeralCeremonyLocation = "Église", .funeralQrEnabled = true, .funeralQrUrl = "https://q.test",
          .funeralOccupancyEnabled = true, .funeralOccupiedMessage = "  Salon occupé  ",
          .localFilePath = "/m/f.jpg"},
         R"({"id":"f","type":"funeral","fileName":null,"durationSec":30,"funeralFirstName":"Jean","funeralLastName":"Dupont","funeralBirthDate":"","funeralDeathDate":"","funeralHeaderText":"","funeralSecondaryText":"","funeralCeremonyEnabled":true,"funeralCeremonyDateTime":"2024-05-02T10:30","funeralCeremonyLocation":"Église","funeralQrEnabled":true,"funeralQrLabel":"","funeralQrUrl":"https://q.test","funeralOccupancyEnabled":true,"funeralOccupiedMessage":"Salon occupé"})",
         R"({"id":"f","type":"funeral","fileName":null,"durationSec":30,"funeralFirstName":"Jean","funeralLastName":"Dupont","funeralBirthDate":"","funeralDeathDate":"","funeralHeaderText":"","funeralSecondaryText":"","funeralCeremonyEnabled":true,"funeralCeremonyDateTime":"2024-05-02T10:30","funeralCeremonyLocation":"Église","funeralQrEnabled":true,"funeralQrLabel":"","funeralQrUrl":"https://q.test","funeralOccupancyEnabled":true,"funeralOccupiedMessage":"Salon occupé","_localFilePath":"/m/f.jpg"})"},
        {"funeral with options off but filled",
         {.id = "f", .type = T::funeral, .funeralCeremonyEnabled = false, .funeralCeremonyDateTime = "x",
          .funeralCeremonyLocation = "y", .funeralQrLabel = "z", .funeralOccupancyEnabled = false,
          .funeralOccupiedMessage = "m"},
         R"({"id":"f","type":"funeral","fileName":null,"durationSec":null,"funeralFirstName":"","funeralLastName":"","funeralBirthDate":"","funeralDeathDate":"","funeralHeaderText":"","funeralSecondaryText":"","funeralCeremonyEnabled":false,"funeralQrEnabled":false})",
         nullptr},
        {"funeral occupied with a blank message",
         {.id = "f", .type = T::funeral, .funeralOccupancyEnabled = true, .funeralOccupiedMessage = "   "},
         R"({"id":"f","type":"funeral","fileName":null,"durationSec":null,"funeralFirstName":"","funeralLastName":"","funeralBirthDate":"","funeralDeathDate":"","funeralHeaderText":"","funeralSecondaryText":"","funeralCeremonyEnabled":false,"funeralQrEnabled":false,"funeralOccupancyEnabled":true})",
         nullptr},
        {"meeting room with pictures",
         {.id = "m", .type = T::meetingRoom, .durationSec = 3600, .fileName = "media_0.png",
          .meetingRoomServiceAccountEmail = "ms365site:org", .meetingRoomServiceAccountKey = "sk",
          .meetingRoomBgImagePath = "/m/bg.png", .meetingRoomBgImageFileName = "meeting_bg_0.png",
          .localFilePath = "/m/logo.png"},
         R"({"id":"m","type":"meeting_room","durationSec":3600,"meetingRoomCalendarId":"","meetingRoomLabel":"","bgColor":"#0B1D3A","meetingRoomServiceAccountEmail":"ms365site:org","meetingRoomServiceAccountKey":"sk","fileName":"media_0.png","meetingRoomBgImageFileName":"meeting_bg_0.png"})",
         R"({"id":"m","type":"meeting_room","durationSec":3600,"meetingRoomCalendarId":"","meetingRoomLabel":"","bgColor":"#0B1D3A","meetingRoomServiceAccountEmail":"ms365site:org","meetingRoomServiceAccountKey":"sk","fileName":"media_0.png","meetingRoomBgImageFileName":"meeting_bg_0.png","_localFilePath":"/m/logo.png","_meetingRoomBgImagePath":"/m/bg.png"})"},
        {"module with settings, files, transition and any theme",
         {.id = "r", .type = T::unknown, .rawType = "round_brand", .durationSec = 12, .transition = "fade",
          .theme = "dark",
          .extra = parse(R"({"round":{"text":"Hi","logo":"logo.png"},"_legalFiles":{"logo.png":"/m/l.png"},"headerClock":true})")},
         R"({"id":"r","type":"round_brand","round":{"text":"Hi","logo":"logo.png"},"headerClock":true,"durationSec":12,"transition":"fade","theme":"dark"})",
         R"({"id":"r","type":"round_brand","round":{"text":"Hi","logo":"logo.png"},"headerClock":true,"durationSec":12,"transition":"fade","theme":"dark","_legalFiles":{"logo.png":"/m/l.png"}})"},
        {"extra key of the kind keeps its place, takes the kind's value",
         {.id = "i", .type = T::image, .extra = parse(R"({"fit":"contain","note":1})")},
         R"({"id":"i","type":"image","fit":"cover","note":1,"fileName":null,"durationSec":null,"transition":"fade"})",
         nullptr, false},
    };
}

TEST_F(PlaylistItemTest, WritesWireAndLocalFormsAndReadsThemBack)
{
    for (const FormCase& c : formCases()) {
        SCOPED_TRACE(c.name);
        const PlaylistItem item(c.fields);
        EXPECT_EQ(item.toJson().dump(), c.wire);
        const std::string local = item.toLocalJson().dump();
        EXPECT_EQ(local, c.local ? c.local : c.wire);

        // Reading applies no default, so writing again gives the same text.
        const PlaylistItem back = PlaylistItem::fromJson(Json::parse(local));
        if (c.sameTextAfterReading) {
            EXPECT_EQ(back.toLocalJson().dump(), local);
        }
        EXPECT_EQ(back.id(), item.id());
        EXPECT_EQ(back.type(), item.type());
        EXPECT_EQ(back.localFilePath(), item.localFilePath());
        EXPECT_EQ(back.batchGroupId(), item.batchGroupId());
        EXPECT_EQ(back.meetingRoomBgImagePath(), item.meetingRoomBgImagePath());
    }
}

TEST_F(PlaylistItemTest, ReadingTakesNoDefaultsAndKeepsUnknownKeysInOrder)
{
    const PlaylistItem text = PlaylistItem::fromJson(parse(R"({"id":"t","type":"text"})"));
    EXPECT_EQ(text.fields(), (F{.id = "t", .type = T::text}));

    const Json source = parse(
        R"({"zeta":1,"id":"a","type":"round_clock","alpha":{"b":[1,2.5,null]},"durationSec":5,"_legalFiles":{"x.png":"/p"},"localFilePath":"/q","_localFilePath":"/m/a.jpg","rawType":"z","extra":{}})");
    const PlaylistItem module = PlaylistItem::fromJson(source);
    EXPECT_EQ(module.type(), T::unknown);
    EXPECT_EQ(module.rawType(), "round_clock");
    EXPECT_EQ(module.localFilePath(), "/m/a.jpg");
    EXPECT_EQ(module.extra().dump(),
              R"({"zeta":1,"alpha":{"b":[1,2.5,null]},"_legalFiles":{"x.png":"/p"},"localFilePath":"/q","rawType":"z","extra":{}})");
    EXPECT_EQ(module.toJson().dump(),
              R"({"id":"a","type":"round_clock","zeta":1,"alpha":{"b":[1,2.5,null]},"localFilePath":"/q","rawType":"z","extra":{},"durationSec":5})");
    EXPECT_EQ(module.toLocalJson().dump(),
              R"({"id":"a","type":"round_clock","zeta":1,"alpha":{"b":[1,2.5,null]},"localFilePath":"/q","rawType":"z","extra":{},"durationSec":5,"_localFilePath":"/m/a.jpg","_legalFiles":{"x.png":"/p"}})");

    // A known kind keeps "rawType" as an ordinary unknown key.
    const PlaylistItem image = PlaylistItem::fromJson(parse(R"({"id":"i","type":"image","rawType":"x"})"));
    EXPECT_EQ(image.type(), T::image);
    EXPECT_FALSE(image.rawType());
    EXPECT_EQ(image.toJson().dump(),
              R"({"id":"i","type":"image","rawType":"x","fileName":null,"durationSec":null,"fit":"cover","transition":"fade"})");
}

TEST_F(PlaylistItemTest, ReadsTypeIdAndNumbers)
{
    struct Case {
        const char* json;
        T type;
        std::optional<QString> rawType;
        const char* wireType;
    } cases[] = {
        {R"({})", T::unknown, QString(""), R"("")"},
        {R"({"type":null})", T::unknown, QString(""), R"("")"},
        {R"({"type":"unknown"})", T::unknown, QString("unknown"), R"("unknown")"},
        {R"({"type":"Image"})", T::unknown, QString("Image"), R"("Image")"},
        {R"({"type":"qr_code"})", T::qrCode, std::nullopt, R"("qr_code")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const PlaylistItem item = PlaylistItem::fromJson(parse(c.json));
        EXPECT_EQ(item.id(), "");
        EXPECT_EQ(item.type(), c.type);
        EXPECT_EQ(item.rawType(), c.rawType);
        EXPECT_EQ(item.toJson()["type"].dump(), c.wireType);
    }

    const PlaylistItem numbers = PlaylistItem::fromJson(parse(
        R"({"id":null,"type":"google_reviews","durationSec":12.9,"reviewsPerPage":3.0,"maxEvents":-2.7,"youtubeVideoCount":1e300,"fontSize":40})"));
    EXPECT_EQ(numbers.id(), "");
    EXPECT_EQ(numbers.durationSec(), 12);
    EXPECT_EQ(numbers.reviewsPerPage(), 3);
    EXPECT_EQ(numbers.maxEvents(), -2);
    EXPECT_EQ(numbers.youtubeVideoCount(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(numbers.fontSize(), 40.0);
    EXPECT_EQ(numbers.toJson().dump(),
              R"({"id":"","type":"google_reviews","durationSec":12,"placeId":"","businessName":"","reviewsPerPage":3,"apiKey":""})");

    const PlaylistItem nulls = PlaylistItem::fromJson(
        parse(R"({"type":"video","durationSec":null,"mute":null,"fit":null,"fontSize":null,"_localFilePath":null})"));
    EXPECT_EQ(nulls.fields(), (F{.id = "", .type = T::video}));
}

TEST(PlaylistItem, RejectsValuesOfTheWrongKind)
{
    for (const char* json : {
             R"({"type":3})", R"({"id":7})", R"({"durationSec":"12"})", R"({"durationSec":true})",
             R"({"fileName":1})", R"({"mute":"true"})", R"({"mute":0})", R"({"fontSize":true})",
             R"({"fontSize":"48"})", R"({"theme":{}})", R"({"_localFilePath":[]})", R"({"htmlInteractive":1})",
             R"({"reviewsPerPage":"1"})", R"({"funeralQrEnabled":"yes"})", R"([])", R"("item")"}) {
        EXPECT_THROW(PlaylistItem::fromJson(parse(json)), TypeError) << json;
    }
}

// ---- copyWith ---------------------------------------------------------------------

TEST(PlaylistItem, CopyWithChangesOnlyItsFieldsAndSharesExtra)
{
    const PlaylistItem item(F{.id = "a", .type = T::video, .rawType = std::nullopt, .durationSec = 20,
                              .fileName = "f.mp4", .fit = "contain", .transition = "fade", .mute = true,
                              .meetingRoomBgImageFileName = "bg", .localFilePath = "/v.mp4",
                              .extra = parse(R"({"k":1})")});

    const PlaylistItem same = item.copyWith({});
    EXPECT_EQ(same.fields(), item.fields());
    EXPECT_EQ(&same.extra(), &item.extra());

    const PlaylistItem cleared = item.copyWith({.durationSec = 5, .clearDurationSec = true});
    EXPECT_FALSE(cleared.durationSec());
    EXPECT_EQ(&cleared.extra(), &item.extra());

    const PlaylistItem kept = item.copyWith({.fileName = std::nullopt, .fit = std::nullopt});
    EXPECT_EQ(kept.fit(), "contain");
    EXPECT_EQ(kept.fileName(), "f.mp4");

    const PlaylistItem changed = item.copyWith({.id = "b", .durationSec = 7, .fileName = "g.mp4", .fit = "cover",
                                                .transition = "iris", .meetingRoomBgImageFileName = "bg2",
                                                .extra = parse(R"({"z":2})")});
    F expected = item.fields();
    expected.id = "b";
    expected.durationSec = 7;
    expected.fileName = "g.mp4";
    expected.fit = "cover";
    expected.transition = "iris";
    expected.meetingRoomBgImageFileName = "bg2";
    expected.extra = parse(R"({"z":2})");
    EXPECT_EQ(changed.fields(), expected);
    EXPECT_EQ(item.extra().dump(), R"({"k":1})");  // the original is untouched
}

// Each text field holds its own value whatever the others hold: alone, with
// every other one set, and through copyWith().
TEST(PlaylistItem, EveryTextFieldKeepsItsOwnValue)
{
    using Accessor = const std::optional<QString>& (PlaylistItem::*)() const;
    struct TextField {
        std::optional<QString> F::*member;
        Accessor accessor;
        const char* name;
    };
    const std::vector<TextField> textFields{
#define VT_TEXT_FIELD(name) {&F::name, &PlaylistItem::name, #name},
        VT_PLAYLIST_ITEM_TEXT_FIELDS(VT_TEXT_FIELD)
#undef VT_TEXT_FIELD
    };
    const auto check = [&](const F& fields, const std::string& what) {
        const PlaylistItem item(fields);
        EXPECT_EQ(item.fields(), fields) << what;
        for (const TextField& field : textFields)
            EXPECT_EQ((item.*field.accessor)(), fields.*field.member) << what << ": " << field.name;
        F changed = fields;
        changed.fit = QStringLiteral("autre");
        EXPECT_EQ(item.copyWith({.fit = QStringLiteral("autre")}).fields(), changed) << what;
        const PlaylistItem cleared = item.copyWith({.clearDurationSec = true});
        changed = fields;
        changed.durationSec.reset();
        EXPECT_EQ(cleared.fields(), changed) << what;
    };

    F every{.id = "i", .type = T::text, .durationSec = 9, .mute = false, .fontSize = 12.5, .reviewsPerPage = 3,
            .funeralQrEnabled = true};
    for (std::size_t i = 0; i < textFields.size(); ++i) {
        F one{.id = "i", .type = T::image, .durationSec = 4};
        one.*textFields[i].member = QStringLiteral("valeur %1").arg(i);
        check(one, textFields[i].name);
        // An empty text is a value too.
        one.*textFields[i].member = QString();
        check(one, std::string(textFields[i].name) + " (empty)");
        every.*textFields[i].member = QStringLiteral("valeur %1").arg(i);
    }
    check(every, "every field");
    check(F{.id = "i", .type = T::clock}, "no field");
}

// ---- Kind rules ---------------------------------------------------------------------

TEST(PlaylistItem, MediaThemeAndMicrosoft365Rules)
{
    for (int i = 0; i < playlistItemTypeCount; ++i) {
        const auto type = static_cast<T>(i);
        SCOPED_TRACE(playlistItemTypeText(type).toStdString());
        const bool alwaysMedia = type == T::image || type == T::video || type == T::funeral;
        const bool mediaWithPicture = type == T::text || type == T::countdown || type == T::qrCode
            || type == T::clock || type == T::menu || type == T::kpi || type == T::meetingRoom;
        EXPECT_EQ(PlaylistItem(F{.id = "x", .type = type}).isMedia(), alwaysMedia);
        EXPECT_EQ(PlaylistItem(F{.id = "x", .type = type, .localFilePath = ""}).isMedia(),
                  alwaysMedia || mediaWithPicture);

        const bool themable = type == T::weather || type == T::googleReviews || type == T::sncf
            || type == T::sncfArrivals || type == T::stock || type == T::calendar || type == T::traffic
            || type == T::horoscope;
        EXPECT_EQ(PlaylistItem(F{.id = "x", .type = type}).supportsTheme(), themable);
    }

    struct Case {
        std::optional<QString> email;
        bool ms365;
    } cases[] = {{std::nullopt, false}, {"", false},           {"ms365:abc", true},
                 {"ms365site:org", true}, {"MS365:abc", false}, {"robot@x.test", false}};
    for (const Case& c : cases) {
        const PlaylistItem room(F{.id = "m", .type = T::clock, .meetingRoomServiceAccountEmail = c.email});
        EXPECT_EQ(room.isMicrosoft365MeetingRoom(), c.ms365) << c.email.value_or("<none>").toStdString();
    }
}

} // namespace
