#include "services/manifest_builder.h"

#include "services/device_api.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using Json = nlohmann::ordered_json;

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QString kStamp = QStringLiteral("2024-03-05T14:07:09Z");

PlaylistItem media(PlaylistItemType type, const QString& id, const QString& path)
{
    return PlaylistItem({.id = id, .type = type, .durationSec = 10, .localFilePath = path});
}

PlaylistItem image(const QString& id, const QString& path)
{
    return media(PlaylistItemType::image, id, path);
}

PlaylistItem meetingRoom(const QString& id, const QString& label, const std::optional<QString>& background,
                         const std::optional<QString>& logo = std::nullopt)
{
    return PlaylistItem({.id = id, .type = PlaylistItemType::meetingRoom, .durationSec = 3600,
                         .meetingRoomLabel = label, .meetingRoomBgImagePath = background, .localFilePath = logo});
}

// A legal board whose "_legalFiles" map is `files` (given as JSON text).
PlaylistItem legalBoard(const QString& id, const std::string& files)
{
    return PlaylistItem({.id = id, .type = PlaylistItemType::unknown, .rawType = QStringLiteral("legal_board"),
                         .extra = Json{{"legal", {{"commune", "Vorlane"}}}, {"_legalFiles", Json::parse(files)}}});
}

SavedPlaylist programme(const QString& id, QList<PlaylistItem> items, ProgramOverlay overlay = {},
                        bool roundScreen = false, bool loop = true)
{
    return SavedPlaylist({.localId = id, .name = QStringLiteral("Programme ") + id, .loop = loop,
                          .items = std::move(items), .overlay = std::move(overlay), .roundScreen = roundScreen});
}

// The JSON text, normalised (key order kept).
std::string json(const char* text)
{
    return Json::parse(text).dump();
}

// "name <- path" for each upload, in order.
std::vector<std::string> uploads(const QList<PlaylistUploadFile>& files)
{
    std::vector<std::string> out;
    for (const PlaylistUploadFile& file : files)
        out.push_back((file.name + QStringLiteral(" <- ") + file.localPath).toStdString());
    return out;
}

void expectUniqueNames(const QList<PlaylistUploadFile>& files)
{
    QSet<QString> names;
    for (const PlaylistUploadFile& file : files) {
        EXPECT_FALSE(names.contains(file.name)) << "upload name used twice: " << file.name.toStdString();
        names.insert(file.name);
    }
}

// The value under `key`, null when absent.
Json field(const Json& object, const char* key)
{
    return object.contains(key) ? object[key] : Json();
}

std::optional<QString> pathOf(const QList<PlaylistUploadFile>& files, const Json& name)
{
    for (const PlaylistUploadFile& file : files) {
        if (name.is_string() && file.name.toStdString() == name.get<std::string>())
            return file.localPath;
    }
    return std::nullopt;
}

// Every file an item or overlay of `programs` refers to is uploaded under that
// name from the path the programme holds.
void expectReferencesResolve(const QList<SavedPlaylist>& programmes, const Json& programs,
                             const QList<PlaylistUploadFile>& files)
{
    ASSERT_EQ(programs.size(), size_t(programmes.size()));
    for (qsizetype p = 0; p < programmes.size(); ++p) {
        const Json& object = programs[p];
        const QList<PlaylistItem>& items = programmes[p].items();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const Json& wire = object["items"][i];
            if (items[i].localFilePath() && !items[i].localFilePath()->isEmpty())
                EXPECT_EQ(pathOf(files, field(wire, "fileName")), items[i].localFilePath()) << wire.dump();
            if (items[i].meetingRoomBgImagePath() && !items[i].meetingRoomBgImagePath()->isEmpty())
                EXPECT_EQ(pathOf(files, field(wire, "meetingRoomBgImageFileName")), items[i].meetingRoomBgImagePath())
                    << wire.dump();
        }
        if (object.contains("overlay") && object["overlay"].contains("logoFileName"))
            EXPECT_EQ(pathOf(files, object["overlay"]["logoFileName"]), programmes[p].overlay().logoLocalPath);
    }
}

const DeviceSchedule kNoSchedule(QStringLiteral("dev"));

}  // namespace

// ---- One programme -------------------------------------------------------------

TEST(ManifestBuilderTest, BuildsTheWholeManifestOfAProgramme)
{
    const SavedPlaylist accueil = programme(
        QStringLiteral("p1"),
        {image("a", "/media/Photo.JPG"), media(PlaylistItemType::video, "b", "/media/clip"),
         image("c", "/media/Photo.JPG"),
         PlaylistItem({.id = "d", .type = PlaylistItemType::text, .durationSec = 5, .fileName = "old.png",
                       .text = "Bonjour"}),
         meetingRoom("e", "Salle A", "/media/Photo.JPG", "/home/jean.dupont/logo"),
         meetingRoom("f", "Salle B", "/media/salle.PNG"),
         legalBoard("g", R"({"arrete.pdf": "/media/legal/arrete.pdf", "bad": 3, "vide": "",
                             "copie.jpg": "/media/Photo.JPG"})")},
        ProgramOverlay{.enabled = true, .logoLocalPath = "/media/logo", .newsTickerEnabled = true,
                       .newsTickerFeedUrl = "https://actu.example/rss"});

    const ManifestBuildResult result = ManifestBuilder::build(accueil, kStamp);

    EXPECT_EQ(result.playlist.toJson().dump(), json(R"({
        "version": "2024-03-05T14:07:09Z", "name": "Programme p1", "loop": true,
        "items": [
          {"id": "a", "type": "image", "fileName": "media_0.jpg", "durationSec": 10, "fit": "cover", "transition": "fade"},
          {"id": "b", "type": "video", "fileName": "media_1.mp4", "durationSec": 10, "mute": false, "fit": "cover",
           "transition": "none"},
          {"id": "c", "type": "image", "fileName": "media_0.jpg", "durationSec": 10, "fit": "cover", "transition": "fade"},
          {"id": "d", "type": "text", "durationSec": 5, "text": "Bonjour", "bgColor": "#000000", "textColor": "#FFFFFF",
           "fontSize": 48.0, "textAlign": "center", "fileName": "old.png"},
          {"id": "e", "type": "meeting_room", "durationSec": 3600, "meetingRoomCalendarId": "",
           "meetingRoomLabel": "Salle A", "bgColor": "#0B1D3A", "meetingRoomServiceAccountEmail": "",
           "meetingRoomServiceAccountKey": "", "fileName": "media_2.jpg", "meetingRoomBgImageFileName": "media_0.jpg"},
          {"id": "f", "type": "meeting_room", "durationSec": 3600, "meetingRoomCalendarId": "",
           "meetingRoomLabel": "Salle B", "bgColor": "#0B1D3A", "meetingRoomServiceAccountEmail": "",
           "meetingRoomServiceAccountKey": "", "meetingRoomBgImageFileName": "meeting_bg_0.png"},
          {"id": "g", "type": "legal_board", "legal": {"commune": "Vorlane"}, "durationSec": null}
        ],
        "overlay": {"enabled": true, "logoFileName": "logo_0.png", "showClock": true, "clockFormat": "HH:mm",
                    "newsTickerEnabled": true, "newsTickerFeedUrl": "https://actu.example/rss"}
    })"));
    EXPECT_EQ(uploads(result.files), (std::vector<std::string>{
                                         "media_0.jpg <- /media/Photo.JPG",
                                         "media_1.mp4 <- /media/clip",
                                         "media_2.jpg <- /home/jean.dupont/logo",
                                         "meeting_bg_0.png <- /media/salle.PNG",
                                         "arrete.pdf <- /media/legal/arrete.pdf",
                                         "copie.jpg <- /media/Photo.JPG",
                                         "logo_0.png <- /media/logo",
                                     }));
    // Only the upload name changes; the local path stays for the next build.
    EXPECT_EQ(result.playlist.items()[0].localFilePath(), QStringLiteral("/media/Photo.JPG"));
    EXPECT_EQ(result.playlist.items()[4].meetingRoomBgImagePath(), QStringLiteral("/media/Photo.JPG"));
}

TEST(ManifestBuilderTest, ProgrammeWithoutMediaKeepsItsItems)
{
    const QList<PlaylistItem> items = {
        PlaylistItem({.id = "t", .type = PlaylistItemType::text, .durationSec = 5, .text = "Salut"}),
        PlaylistItem({.id = "c", .type = PlaylistItemType::clock, .fileName = "kept.png", .localFilePath = ""}),
        PlaylistItem({.id = "m", .type = PlaylistItemType::meetingRoom, .meetingRoomBgImagePath = ""}),
        legalBoard("l", R"({"x.pdf": "", "y.pdf": null, "z.pdf": ["/a"]})"),
        PlaylistItem({.id = "u", .type = PlaylistItemType::unknown, .rawType = "door_sign",
                      .extra = Json{{"_legalFiles", "/not/a/map.png"}}}),
    };
    const ManifestBuildResult result = ManifestBuilder::build(programme("p", items), kStamp);

    Json expected = Json::array();
    for (const PlaylistItem& item : items)
        expected.push_back(item.toJson());
    EXPECT_EQ(result.playlist.toJson()["items"].dump(), expected.dump());
    EXPECT_TRUE(result.files.isEmpty());
}

// The extension comes from the file name alone, in lower case; without one a
// video gets ".mp4", another item ".jpg", a logo or background ".png".
TEST(ManifestBuilderTest, UploadNameExtensions)
{
    enum class Use { Image, Video, Funeral, Logo, Background };
    struct Case {
        Use use;
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {Use::Image, "/m/a.JPG", "media_0.jpg"},
        {Use::Image, "/m/a.HEIC", "media_0.heic"},
        {Use::Image, "/m/a", "media_0.jpg"},
        {Use::Image, "/m/a.", "media_0.jpg"},
        {Use::Image, "photo.gif", "media_0.gif"},
        {Use::Image, "/home/jean.dupont/photo", "media_0.jpg"},
        {Use::Image, "/home/jean.dupont/photo.Png", "media_0.png"},
        {Use::Video, "/m/clip", "media_0.mp4"},
        {Use::Video, "/m/clip.", "media_0.mp4"},
        {Use::Video, "/m/Clip.MOV", "media_0.mov"},
        {Use::Video, "/srv/v1.2/clip", "media_0.mp4"},
        {Use::Funeral, "/m/portrait", "media_0.jpg"},
        {Use::Logo, "/m/logo", "logo_0.png"},
        {Use::Logo, "/m/logo.", "logo_0.png"},
        {Use::Logo, "/m/logo.SVG", "logo_0.svg"},
        {Use::Logo, "/home/jean.dupont/logo", "logo_0.png"},
        {Use::Background, "/m/bg", "meeting_bg_0.png"},
        {Use::Background, "/m/bg.JPEG", "meeting_bg_0.jpeg"},
        {Use::Background, "/srv/v1.2/bg", "meeting_bg_0.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromUtf8(c.path);
        QList<PlaylistItem> items;
        ProgramOverlay overlay;
        if (c.use == Use::Image)
            items = {image("i", path)};
        else if (c.use == Use::Video)
            items = {media(PlaylistItemType::video, "i", path)};
        else if (c.use == Use::Funeral)
            items = {media(PlaylistItemType::funeral, "i", path)};
        else if (c.use == Use::Background)
            items = {meetingRoom("i", "Salle", path)};
        else
            overlay = {.enabled = true, .logoLocalPath = path};

        const ManifestBuildResult result = ManifestBuilder::build(programme("p", items, overlay), kStamp);
        Json manifest = result.playlist.toJson();
        EXPECT_EQ(uploads(result.files), std::vector<std::string>{std::string(c.name) + " <- " + c.path});
        const Json reference = c.use == Use::Logo         ? manifest["overlay"]["logoFileName"]
                               : c.use == Use::Background ? manifest["items"][0]["meetingRoomBgImageFileName"]
                                                          : manifest["items"][0]["fileName"];
        EXPECT_EQ(reference.dump(), Json(c.name).dump());
    }
}

TEST(ManifestBuilderTest, Overlays)
{
    struct Case {
        const char* label;
        ProgramOverlay overlay;
        bool roundScreen;
        const char* expected;  // nullptr: no overlay key
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"round screen", {.enabled = true, .logoLocalPath = "/m/logo.png", .newsTickerEnabled = true,
                          .newsTickerFeedUrl = "https://f"}, true, nullptr, {}},
        {"off with a ticker", {.enabled = false, .logoLocalPath = "/m/logo.png", .clockFormat = "HH:mm:ss",
                               .newsTickerEnabled = true, .newsTickerFeedUrl = "https://f"}, false,
         R"({"enabled": false, "showClock": false, "clockFormat": "HH:mm:ss", "newsTickerEnabled": true,
             "newsTickerFeedUrl": "https://f"})", {}},
        {"off with an empty ticker address", {.enabled = false, .newsTickerEnabled = true, .newsTickerFeedUrl = ""},
         false, nullptr, {}},
        {"on, ticker without address, empty logo",
         {.enabled = true, .logoLocalPath = "", .showClock = false, .newsTickerEnabled = true}, false,
         R"({"enabled": true, "showClock": false, "clockFormat": "HH:mm", "newsTickerEnabled": false})", {}},
        {"on with a logo", {.enabled = true, .logoLocalPath = "/m/Logo.PNG"}, false,
         R"({"enabled": true, "logoFileName": "logo_0.png", "showClock": true, "clockFormat": "HH:mm",
             "newsTickerEnabled": false})", {"logo_0.png <- /m/Logo.PNG"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ManifestBuildResult result =
            ManifestBuilder::build(programme("p", {}, c.overlay, c.roundScreen), kStamp);
        const Json manifest = result.playlist.toJson();
        if (c.expected)
            EXPECT_EQ(manifest.value("overlay", Json()).dump(), json(c.expected));
        else
            EXPECT_FALSE(manifest.contains("overlay")) << manifest.dump();
        EXPECT_EQ(uploads(result.files), c.files);
    }
}

TEST(ManifestBuilderTest, VersionStampIsTheCurrentUtcSecond)
{
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const ManifestBuildResult single = ManifestBuilder::build(programme("p", {}));
    const BundleBuildResult bundle = ManifestBuilder::buildBundle({programme("p", {})}, kNoSchedule);
    const BundleBuildResult zones = ManifestBuilder::buildZones({std::nullopt}, QStringLiteral("single"));
    const QDateTime after = QDateTime::currentDateTimeUtc();

    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"));
    for (const QString& stamp : {single.playlist.version(), bundle.version, zones.version}) {
        EXPECT_TRUE(pattern.match(stamp).hasMatch()) << stamp.toStdString();
        const QDateTime time = QDateTime::fromString(stamp, Qt::ISODate);
        EXPECT_TRUE(time >= before && time <= after) << stamp.toStdString();
    }
    EXPECT_EQ(bundle.manifest.value("version", ""), bundle.version.toStdString());
    EXPECT_EQ(zones.manifest.value("version", ""), zones.version.toStdString());
}

// ---- Bundles and zones -------------------------------------------------------------

TEST(ManifestBuilderTest, BuildsTheWholeManifestOfABundle)
{
    const QList<SavedPlaylist> programmes = {
        programme("p1", {image("a", "/m/a.jpg"), media(PlaylistItemType::video, "b", "/m/b.mp4")},
                  {.enabled = true, .logoLocalPath = "/m/logo.png"}),
        programme("p2", {image("c", "/m/a.jpg"), image("d", "/m/d.jpg")},
                  {.enabled = true, .logoLocalPath = "/m/logo2.png", .showClock = false}, false, false),
    };
    const DeviceSchedule schedule(
        "dev", {"p1", "p2"},
        {ScheduleSlot("s1", "p2", {5, 1}, "08:00", "12:00", QDate(2024, 3, 1), std::nullopt, "Matinée", 2, true),
         ScheduleSlot("s2", "ailleurs", {1}, "00:00", "23:59", std::nullopt, std::nullopt, "", 0, true),
         ScheduleSlot("s3", "p1", {6, 7}, "10:00", "18:00", std::nullopt, std::nullopt, "Week-end", 0, false)},
        QStringLiteral("p1"));

    const BundleBuildResult result = ManifestBuilder::buildBundle(programmes, schedule, kStamp);

    EXPECT_EQ(result.manifest.dump(), json(R"({
        "version": "2024-03-05T14:07:09Z",
        "programs": [
          {"id": "p1", "name": "Programme p1", "loop": true, "items": [
             {"id": "a", "type": "image", "fileName": "media_0.jpg", "durationSec": 10, "fit": "cover",
              "transition": "fade"},
             {"id": "b", "type": "video", "fileName": "media_1.mp4", "durationSec": 10, "mute": false, "fit": "cover",
              "transition": "none"}],
           "overlay": {"enabled": true, "logoFileName": "logo_0.png", "showClock": true, "clockFormat": "HH:mm",
                       "newsTickerEnabled": false}},
          {"id": "p2", "name": "Programme p2", "loop": false, "items": [
             {"id": "c", "type": "image", "fileName": "media_0.jpg", "durationSec": 10, "fit": "cover",
              "transition": "fade"},
             {"id": "d", "type": "image", "fileName": "media_3.jpg", "durationSec": 10, "fit": "cover",
              "transition": "fade"}],
           "overlay": {"enabled": true, "logoFileName": "logo_1.png", "showClock": false, "clockFormat": "HH:mm",
                       "newsTickerEnabled": false}}
        ],
        "schedule": [
          {"id": "s1", "label": "Matinée", "programId": "p2", "days": [1, 5], "startTime": "08:00",
           "endTime": "12:00", "startDate": "2024-03-01", "priority": 2, "active": true},
          {"id": "s3", "label": "Week-end", "programId": "p1", "days": [6, 7], "startTime": "10:00",
           "endTime": "18:00", "priority": 0, "active": false}
        ],
        "defaultProgramId": "p1"
    })"));
    EXPECT_EQ(uploads(result.files), (std::vector<std::string>{
                                         "media_0.jpg <- /m/a.jpg",
                                         "media_1.mp4 <- /m/b.mp4",
                                         "logo_0.png <- /m/logo.png",
                                         "media_3.jpg <- /m/d.jpg",
                                         "logo_1.png <- /m/logo2.png",
                                     }));
    EXPECT_EQ(result.version, kStamp);

    DeviceSchedule elsewhere = schedule;
    elsewhere.defaultProgramId = QStringLiteral("ailleurs");
    EXPECT_FALSE(ManifestBuilder::buildBundle(programmes, elsewhere, kStamp).manifest.contains("defaultProgramId"));
    const Json empty = ManifestBuilder::buildBundle({}, kNoSchedule, kStamp).manifest;
    EXPECT_EQ(empty.dump(), json(R"({"version": "2024-03-05T14:07:09Z", "programs": [], "schedule": []})"));
}

// A file used by many programmes and roles travels once; every reference
// names the upload of its own path.
TEST(ManifestBuilderTest, EachFileTravelsOnceAcrossABundle)
{
    const QList<SavedPlaylist> programmes = {
        programme("p1", {image("a", "/m/shared.jpg"), meetingRoom("r", "Salle", "/m/bg.png", "/m/shared.jpg")},
                  {.enabled = true, .logoLocalPath = "/m/logo.png"}),
        programme("p2", {meetingRoom("r2", "Salle 2", "/m/shared.jpg", "/m/logo.png"), image("b", "/m/bg.png")},
                  {.enabled = true, .logoLocalPath = "/m/bg.png"}),
        programme("p3", {media(PlaylistItemType::video, "v", "/m/logo.png"), image("c", "/m/new.jpg")},
                  {.enabled = true, .logoLocalPath = "/m/shared.jpg"}),
    };
    const BundleBuildResult result = ManifestBuilder::buildBundle(programmes, kNoSchedule, kStamp);

    EXPECT_EQ(uploads(result.files), (std::vector<std::string>{
                                         "media_0.jpg <- /m/shared.jpg",
                                         "meeting_bg_0.png <- /m/bg.png",
                                         "logo_0.png <- /m/logo.png",
                                         "media_3.jpg <- /m/new.jpg",
                                     }));
    expectReferencesResolve(programmes, result.manifest["programs"], result.files);
}

// Files of module items travel under their own names, the first entry of a
// name winning; generated names never take a name such a file uses.
TEST(ManifestBuilderTest, LegalBoardFiles)
{
    struct Case {
        const char* label;
        QList<SavedPlaylist> programmes;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"same name twice in one programme",
         {programme("p", {legalBoard("l1", R"({"doc.pdf": "/m/one.pdf", "logo.png": "/m/l.png"})"),
                          legalBoard("l2", R"({"doc.pdf": "/m/two.pdf", "autre.pdf": "/m/one.pdf"})")})},
         {"doc.pdf <- /m/one.pdf", "logo.png <- /m/l.png", "autre.pdf <- /m/one.pdf"}},
        {"same name in two programmes",
         {programme("p1", {legalBoard("l1", R"({"doc.pdf": "/m/one.pdf"})")}),
          programme("p2", {legalBoard("l2", R"({"doc.pdf": "/m/two.pdf"})")})},
         {"doc.pdf <- /m/one.pdf"}},
        {"a file named like a generated media name",
         {programme("p", {image("a", "/m/a.jpg"), legalBoard("l", R"({"media_0.jpg": "/m/legal.jpg"})"),
                          image("b", "/m/b.jpg")})},
         {"media_1.jpg <- /m/a.jpg", "media_2.jpg <- /m/b.jpg", "media_0.jpg <- /m/legal.jpg"}},
        {"a later programme's file named like an earlier media name",
         {programme("p1", {image("a", "/m/a.jpg")}),
          programme("p2", {legalBoard("l", R"({"media_0.jpg": "/m/legal.jpg", "media_1.jpg": "/m/legal1.jpg"})"),
                           image("b", "/m/b.jpg")})},
         {"media_2.jpg <- /m/a.jpg", "media_3.jpg <- /m/b.jpg", "media_0.jpg <- /m/legal.jpg",
          "media_1.jpg <- /m/legal1.jpg"}},
        {"files named like a logo and a background",
         {programme("p1", {meetingRoom("r", "Salle", "/m/bg.png")}, {.enabled = true, .logoLocalPath = "/m/logo.png"}),
          programme("p2", {legalBoard("l", R"({"logo_0.png": "/m/l0.png", "meeting_bg_0.png": "/m/b0.png"})")})},
         {"meeting_bg_1.png <- /m/bg.png", "logo_1.png <- /m/logo.png", "logo_0.png <- /m/l0.png",
          "meeting_bg_0.png <- /m/b0.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const BundleBuildResult bundle = ManifestBuilder::buildBundle(c.programmes, kNoSchedule, kStamp);
        EXPECT_EQ(uploads(bundle.files), c.files);
        expectUniqueNames(bundle.files);
        expectReferencesResolve(c.programmes, bundle.manifest["programs"], bundle.files);
        if (c.programmes.size() == 1)
            EXPECT_EQ(uploads(ManifestBuilder::build(c.programmes.front(), kStamp).files), c.files);
    }
}

TEST(ManifestBuilderTest, BuildsTheWholeManifestOfZones)
{
    const QList<std::optional<SavedPlaylist>> zones = {
        programme("p1", {image("a", "/m/a.jpg")}),
        std::nullopt,
        programme("p3", {image("b", "/m/b.png"), image("c", "/m/a.jpg")}, {.enabled = false, .newsTickerEnabled = true,
                                                                            .newsTickerFeedUrl = "https://f"},
                  false, false),
        std::nullopt,
    };
    const BundleBuildResult result = ManifestBuilder::buildZones(zones, QStringLiteral("quad"), kStamp);

    EXPECT_EQ(result.manifest.dump(), json(R"({
        "version": "2024-03-05T14:07:09Z",
        "zones": {"template": "quad", "programs": [
          {"id": "p1", "name": "Programme p1", "loop": true, "items": [
             {"id": "a", "type": "image", "fileName": "media_0.jpg", "durationSec": 10, "fit": "cover",
              "transition": "fade"}]},
          {"id": "zone-1-vide", "name": "Zone 2", "loop": true, "items": []},
          {"id": "p3", "name": "Programme p3", "loop": false, "items": [
             {"id": "b", "type": "image", "fileName": "media_1.png", "durationSec": 10, "fit": "cover",
              "transition": "fade"},
             {"id": "c", "type": "image", "fileName": "media_0.jpg", "durationSec": 10, "fit": "cover",
              "transition": "fade"}],
           "overlay": {"enabled": false, "showClock": false, "clockFormat": "HH:mm", "newsTickerEnabled": true,
                       "newsTickerFeedUrl": "https://f"}},
          {"id": "zone-3-vide", "name": "Zone 4", "loop": true, "items": []}
        ]}
    })"));
    EXPECT_EQ(uploads(result.files), (std::vector<std::string>{"media_0.jpg <- /m/a.jpg", "media_1.png <- /m/b.png"}));

    const BundleBuildResult empty =
        ManifestBuilder::buildZones({std::nullopt, std::nullopt}, QStringLiteral("split_h2"), kStamp);
    EXPECT_EQ(empty.manifest.dump(), json(R"({"version": "2024-03-05T14:07:09Z", "zones": {"template": "split_h2",
        "programs": [{"id": "zone-0-vide", "name": "Zone 1", "loop": true, "items": []},
                     {"id": "zone-1-vide", "name": "Zone 2", "loop": true, "items": []}]}})"));
    EXPECT_TRUE(empty.files.isEmpty());
}

// What the player receives: the manifest part, then one part per upload, each
// file's bytes once under the name the manifest uses.
TEST(ManifestBuilderTest, BundleSentToAPlayerCarriesEachFileOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&dir](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString photo = write("photo.jpg", "photo bytes");
    const QString notice = write("avis.pdf", "notice bytes");
    const QList<SavedPlaylist> programmes = {
        programme("p1", {image("a", photo), legalBoard("l", Json{{"avis.pdf", notice.toStdString()}}.dump())}),
        programme("p2", {image("b", photo)}),
    };
    const BundleBuildResult bundle = ManifestBuilder::buildBundle(programmes, kNoSchedule, kStamp);

    FakePlayer player;
    DeviceApi api;
    runTask(api.sendManifest(FakePlayer::address(), player.playerPort(), bundle.manifest, bundle.files));

    const auto requests = player.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& parts = requests.front().parts;
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].name, "manifest");
    EXPECT_EQ(Json::parse(parts[0].data.toStdString()).dump(), bundle.manifest.dump());
    EXPECT_EQ(parts[1].name, "media_0.jpg");
    EXPECT_EQ(parts[1].fileName, "media_0.jpg");
    EXPECT_EQ(parts[1].data, "photo bytes");
    EXPECT_EQ(parts[2].name, "avis.pdf");
    EXPECT_EQ(parts[2].data, "notice bytes");
}
