// A programme holding one item of each everyday kind, each made in its own
// editor, sent to a fake player: the manifest carries every item in the
// player's wire form, key for key and in order, and the background photos
// travel with it.

#include "editors/calendar_item_dialog.h"
#include "editors/countdown_item_dialog.h"
#include "editors/horoscope_item_dialog.h"
#include "editors/html_item_dialog.h"
#include "editors/kpi_item_dialog.h"
#include "editors/menu_item_dialog.h"
#include "editors/qr_code_item_dialog.h"
#include "editors/rss_item_dialog.h"
#include "editors/text_item_dialog.h"
#include "editors/weather_city_field.h"
#include "editors/weather_item_dialog.h"
#include "editors/youtube_item_dialog.h"
#include "models/rss_presets.h"
#include "models/saved_playlist.h"
#include "services/device_api.h"
#include "services/manifest_builder.h"
#include "support/fake_player.h"
#include "ui/segmented_choice.h"
#include "everyday_dialog_test_support.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using namespace everydaytest;

// Fixture for a test that opens many kinds of editor, so unlike DialogTest it is not bound to one
// dialog class: make is a template on the editor it is handed. The same window is the parent of
// each editor, and one fake platform serves as their image picker.
class EverydayItemsSendingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before an editor is opened, because the expected manifest quotes all four keys:
        // weather carries the weather and photo keys, youtube and calendar share the Google key,
        // and horoscope has its own.
        AppConfig::setOverride("google_api_key", kGoogleKey);
        AppConfig::setOverride("openweathermap_key", kWeatherKey);
        AppConfig::setOverride("photo_service_key", kPhotoKey);
        AppConfig::setOverride("horoscope_key", kHoroscopeKey);
        window.resize(800, 900);
        window.show();
    }

    void TearDown() override
    {
        uitest::flushDeletes();
        AppConfig::clearOverrides();
    }

    // Shows the editor, lets `fill` work its widgets, submits and gives the
    // item with the id the programme editor would give it.
    template<class Dialog, class Fill>
    PlaylistItem make(Dialog* d, const QString& id, Fill fill)
    {
        // The editor also has the window as its Qt parent. Deleting it here takes it off the
        // parent's child list, so it is not deleted twice, and the editors do not pile up while
        // the programme is being filled.
        std::unique_ptr<Dialog> owner(d);
        d->show();
        fill(d);
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        // A gtest ASSERT needs a void function, so a failed submit is only recorded here. The
        // unknown item returned in its place lets the test go on, and it then differs from the
        // expected entry at the same position.
        EXPECT_TRUE(d->savedItem()) << id.toStdString();
        return d->savedItem() ? d->savedItem()->copyWith({.id = id}) : PlaylistItem(id, PlaylistItemType::unknown);
    }

    // Picks `source` as the editor's background photo.
    void pickPhoto(ItemEditorDialog* d, const QString& source)
    {
        // The path is queued before the click, so that it is there when the button asks for an
        // image. The photo may be set only after the click returns, hence the wait. A failed wait
        // leaves just this helper: the fill that called it carries on and the editor is still
        // submitted.
        platform.filePicker().enqueueImagePath(source);
        QTest::mouseClick(d->photoRow()->chooseButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([d] { return d->photoPath().has_value(); }));
    }

    // Writes the picture inside the fake platform's documents folder; the image format follows
    // from the extension in the name, so the name needs one.
    QString picture(const QString& name)
    {
        const QString path = platform.documentsDir() + "/" + name;
        QImage image(24, 24, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Declared before the window so that it is destroyed after it: widgets still alive in the
    // window never outlast the platform.
    TestPlatform platform;
    QWidget window;
};

// Fills eleven editors, builds one manifest from their items and compares what the player received
// entry by entry. The comparison goes by position, so the order of the make calls must match the
// order of the expected array.
TEST_F(EverydayItemsSendingTest, EveryKindReachesThePlayerInItsWireForm)
{
    // One picture serves both the text and the QR code item, yet two file parts are expected:
    // media_0.png for the text item and media_1.png for the QR code, numbered in programme order
    // and not merged.
    const QString photo = picture("fond.png");
    QList<PlaylistItem> items;
    items << make(new TextItemDialog(std::nullopt, &window), "i-text", [&](TextItemDialog* d) {
        d->textEdit()->setPlainText("Bonjour");
        // Chosen by position: entry 6 has to be the one that is sent as "serif", so reordering the
        // font list changes the outcome here.
        d->fontBox()->setCurrentIndex(6);
        pickPhoto(d, photo);
    });
    // Only the mode is touched. The label "Happy Hour" and the target "17:00" in the expected
    // entry are what the editor fills in by itself.
    items << make(new CountdownItemDialog(std::nullopt, &window), "i-countdown", [](CountdownItemDialog* d) {
        QTest::mouseClick(d->modeChoice()->segment("daily"), Qt::LeftButton);
    });
    items << make(new WeatherItemDialog(std::nullopt, &window), "i-weather", [](WeatherItemDialog* d) {
        type(d->cityField()->queryField(), "Nîmes,FR");
    });
    items << make(new RssItemDialog(std::nullopt, &window), "i-rss",
                  [](RssItemDialog* d) { d->choiceRows().first()->setChecked(true); });
    items << make(new QrCodeItemDialog(std::nullopt, &window), "i-qr", [&](QrCodeItemDialog* d) {
        type(d->urlField(), "https://exemple.fr/carte");
        pickPhoto(d, photo);
    });
    items << make(new KpiItemDialog(std::nullopt, &window), "i-kpi",
                  [](KpiItemDialog* d) { d->urlField()->setPlainText("https://exemple.fr/kpi.csv"); });
    items << make(new MenuItemDialog(std::nullopt, &window), "i-menu", [](MenuItemDialog* d) {
        d->urlField()->setPlainText("https://exemple.fr/menu.csv");
        type(d->labelField(), "Menu");
    });
    items << make(new YoutubeItemDialog(std::nullopt, &window), "i-youtube",
                  [](YoutubeItemDialog* d) { type(d->channelIdField(), "UCabc"); });
    items << make(new CalendarItemDialog(std::nullopt, &window), "i-calendar",
                  [](CalendarItemDialog* d) { type(d->calendarIdField(), "resto@gmail.com"); });
    items << make(new HtmlItemDialog(std::nullopt, &window), "i-html", [](HtmlItemDialog* d) {
        type(d->urlField(), "exemple.fr");
        d->setInteractive(true);
    });
    // This editor is given an item instead of nullopt, and no widget is worked. The 15 seconds and
    // the key in the expected entry therefore come without any input.
    items << make(new HoroscopeItemDialog(PlaylistItem::horoscope({.id = "i-horoscope"}), &window), "i-horoscope",
                  [](HoroscopeItemDialog*) {});

    const SavedPlaylist programme(SavedPlaylist::Fields{.localId = "p-1", .name = "Tout", .items = items});
    const ManifestBuildResult built = ManifestBuilder::build(programme, QStringLiteral("v-1"));
    FakePlayer player;
    DeviceApi api;
    // Runs the sending task to its end, so the player's record can be read straight afterwards
    // without another wait. The manifest and the files come from the same build, which keeps the
    // file names in the items in step with the parts sent.
    runTask(api.sendManifest(FakePlayer::address(), player.playerPort(), built.playlist.toJson(), built.files));

    // Must hold before front() is called, which needs a list that is not empty. It also shows that
    // the manifest and the photos travel in a single request.
    ASSERT_EQ(player.requestCount(), 1);
    const FakeHttpServer::Request upload = player.requests().front();
    EXPECT_EQ(upload.path, "/playlist");
    Json manifest;
    QStringList fileParts;
    // Each part not named "manifest" counts as a file, so an unexpected extra part makes the file
    // list differ. Without a manifest part the JSON stays null, and the later check for "items"
    // stops the test.
    for (const FakeHttpServer::Part& part : upload.parts) {
        if (part.name == "manifest")
            manifest = Json::parse(part.data.toStdString());
        else
            fileParts << QString::fromUtf8(part.fileName);
    }
    EXPECT_EQ(fileParts, (QStringList{"media_0.png", "media_1.png"}));

    // The ordered JSON type keeps the keys as written here, so their order is part of the
    // expectation. PRESET_URL and PRESET_LABEL are replaced in the loop below, since the RSS
    // editor takes its first preset.
    const Json expected = Json::parse(R"([
      {"id":"i-text","type":"text","durationSec":6,"text":"Bonjour","bgColor":"#0B3D5C","textColor":"#FFFFFF",
       "fontSize":48.0,"textAlign":"center","fontFamily":"serif","fileName":"media_0.png"},
      {"id":"i-countdown","type":"countdown","durationSec":10,"countdownLabel":"Happy Hour","countdownMode":"daily",
       "countdownTarget":"17:00","bgColor":"#000000","textColor":"#FFFFFF"},
      {"id":"i-weather","type":"weather","durationSec":10,"city":"Nîmes,FR","units":"metric",
       "apiKey":"owmkey0123456789abcdef0123456789ab","photoApiKey":"photokey0123456789"},
      {"id":"i-rss","type":"rss","durationSec":15,"feedUrl":"PRESET_URL","feedLabel":"PRESET_LABEL"},
      {"id":"i-qr","type":"qr_code","durationSec":12,"qrLabel":"Découvrez notre carte",
       "qrUrl":"https://exemple.fr/carte","bgColor":"#000000","textColor":"#FFFFFF","fileName":"media_1.png"},
      {"id":"i-kpi","type":"kpi","durationSec":10,"kpiSheetCsvUrl":"https://exemple.fr/kpi.csv","kpiLabel":"",
       "bgColor":"#000000","textColor":"#FFFFFF"},
      {"id":"i-menu","type":"menu","durationSec":15,"menuSheetCsvUrl":"https://exemple.fr/menu.csv",
       "menuLabel":"Menu","bgColor":"#000000","textColor":"#FFFFFF"},
      {"id":"i-youtube","type":"youtube","durationSec":20,"youtubeChannelId":"UCabc","youtubeChannelLabel":"",
       "youtubeVideoCount":1,"apiKey":"AIzaFakeGoogleKey0123456789abcdefghijk"},
      {"id":"i-calendar","type":"calendar","durationSec":15,"calendarId":"resto@gmail.com","calendarLabel":"",
       "maxEvents":5,"apiKey":"AIzaFakeGoogleKey0123456789abcdefghijk"},
      {"id":"i-html","type":"html","durationSec":300,"url":"https://exemple.fr","htmlInteractive":true},
      {"id":"i-horoscope","type":"horoscope","durationSec":15,"apiKey":"horokey0123456789"}
    ])");
    ASSERT_TRUE(manifest.contains("items"));
    ASSERT_EQ(manifest["items"].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // A copy, because the RSS entry is altered. Assigning to a key that exists keeps its
        // place, so the key order of the entry is unchanged.
        Json want = expected[i];
        if (want["type"] == "rss") {
            want["feedUrl"] = rssPresets().first().url.toStdString();
            want["feedLabel"] = rssPresets().first().label.toStdString();
        }
        // Comparing the text also tells 48.0 from 48, which an equality test on JSON numbers would
        // treat as the same.
        EXPECT_EQ(manifest["items"][i].dump(), want.dump());
    }
}

#ifdef VT_SCREENSHOT_TOOL
// Pictures of the editors for a person to look at (scripts/screenshot.sh
// everyday).
TEST_F(EverydayItemsSendingTest, Screenshots)
{
    // The folder has to exist already: saving an image does not create directories.
    const QString folder = qEnvironmentVariable("VT_SCREENSHOT_DIR");
    // Takes ownership and deletes the editor on return, so any field must be filled before the
    // call, as is done for the QR code and the web page.
    auto shoot = [&](ItemEditorDialog* d, const QString& name) {
        std::unique_ptr<ItemEditorDialog> owner(d);
        d->show();
        d->resize(d->sizeHint().width(), 1000);
        // Lets the event loop run so that the new size is laid out before the picture is taken.
        processEventsFor(std::chrono::milliseconds(100));
        EXPECT_TRUE(d->grab().save(folder + "/" + name + ".png"));
    };
    shoot(new TextItemDialog(std::nullopt, &window), "text");
    shoot(new CountdownItemDialog(std::nullopt, &window), "countdown");
    shoot(new WeatherItemDialog(std::nullopt, &window), "weather");
    shoot(new RssItemDialog(std::nullopt, &window), "rss");
    auto* qr = new QrCodeItemDialog(std::nullopt, &window);
    type(qr->urlField(), "https://exemple.fr/carte");
    shoot(qr, "qr_code");
    shoot(new KpiItemDialog(std::nullopt, &window), "kpi");
    shoot(new MenuItemDialog(std::nullopt, &window), "menu");
    shoot(new YoutubeItemDialog(std::nullopt, &window), "youtube");
    shoot(new CalendarItemDialog(std::nullopt, &window), "calendar");
    auto* html = new HtmlItemDialog(std::nullopt, &window);
    type(html->urlField(), "exemple.fr");
    shoot(html, "html");
    shoot(new HoroscopeItemDialog(PlaylistItem::horoscope({.id = "h"}), &window), "horoscope");
}
#endif

} // namespace
