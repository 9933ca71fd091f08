/*
 * Drives RoundItemDialog through real clicks and key presses and compares what it shows, the
 * PlaylistItem it saves and the requests it sends with expected values. The fixture starts a local
 * HTTP server and points the weather settings at it before a dialog is opened, so the city check
 * gets its answers from the test. A test sets the replies it needs, opens a clock or weather
 * dialog, edits it, then saves it or runs the check. Opening another dialog destroys the previous
 * one, so a pointer from an earlier open() must not be used again.
 */
#include "config/app_config.h"
#include "models/module_items.h"
#include "support/coro_test_helpers.h"
#include "support/fake_http_server.h"
#include "ui/choice_chip.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/switch_row.h"
#include "ui/ui_test_helpers.h"
#include "widgets/color_picker_field.h"
#include "widgets/dial_numerals_picker.h"
#include "editors/round_item_dialog.h"
#include "editors/round_preview_frame.h"
#include "round_dialog_test_support.h"

#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Json = nlohmann::ordered_json;
using Reply = FakeHttpServer::Reply;

// These raw types both choose the form the dialog builds and end up as "type" in the saved JSON,
// while the item's enum type stays unknown.
const QString kClock = QStringLiteral("round_clock");
const QString kWeather = QStringLiteral("round_weather");
// Installed as the configured key: saved weather items must carry it in "apiKey", and a failure
// note must not show it.
const char* const kWeatherKey = "owmkey0123456789abcdef0123456789ab";

// A stored item whose settings are `settings`.
PlaylistItem stored(const QString& rawType, const Json& settings, std::optional<qint64> duration = 20)
{
    // The qualified name is needed: a plain stored() would find this function first and recurse
    // without end. The default duration of 20 differs from the dialog's own 15, so a test can tell
    // a stored duration from a default one.
    return roundtest::stored(rawType, settings, duration);
}

using roundtest::type;

// The server belongs to the fixture, so each test starts with a new one. The base TearDown
// destroys the dialog and clears the overrides while the server still exists.
class RoundItemDialogTest : public roundtest::DialogTest<RoundItemDialog> {
protected:
    void SetUp() override
    {
        // Listening comes first because the port put into the base address below is read from the
        // running server. If it fails, the fatal assertion leaves SetUp and the test body does not
        // run.
        ASSERT_TRUE(server.listen());
        AppConfig::setOverride("openweathermap_base", QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
        AppConfig::setOverride("openweathermap_key", kWeatherKey);
        DialogTest::SetUp();
    }

    // Presses "Vérifier" and waits until the check ends.
    static void check(RoundItemDialog* d)
    {
        // An ASSERT needs a function returning void, and its failure leaves only this helper, not
        // the calling test. The replies must be set before the call, since the check has ended
        // when it returns.
        QTest::mouseClick(d->checkButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([d] { return !d->isChecking(); }));
    }

    void cities(const Json& list) { server.setReply("GET", "/geo/1.0/direct", Reply::json(list)); }
    void weather(const Json& reply, int status = 200)
    {
        // The status is separate from the body, so a case can refuse the weather request while the
        // city search still succeeds.
        server.setReply("GET", "/data/2.5/weather", Reply::json(reply, status));
    }

    FakeHttpServer server;
};

TEST_F(RoundItemDialogTest, OpensFromTheStoredSettingsOrTheDefaults)
{
    // One row holds the stored item, or none for a new one, and everything the form must then
    // show. `label` is compared for clocks only and `city` for weather items only, as each form
    // has just one of these fields.
    struct Case {
        const char* name;
        QString rawType;
        std::optional<PlaylistItem> item;
        QString title, duration, style, numerals;
        QRgb bg, ink, accent;
        bool showDate, showSeconds, autoBg;
        QString label, city;
    };
    // QRgb values are written alpha first, so 0xFF0E2740 is opaque with red 0E, green 27 and blue
    // 40.
    const QRgb navy = 0xFF0E2740, white = 0xFFFFFFFF, amber = 0xFFF4B331;
    // Unusable settings fall back one by one. "#12" as ink gives white, "ROMAN" gives "all"
    // because case counts, and a missing duration gives 15. "abcdef" is accepted without its hash,
    // and "#80FF0000" keeps its alpha of 80. An empty "bg" text still turns the automatic
    // background off although the default colour is shown, while the number 12 counts as no
    // background at all.
    const Case cases[] = {
        {"a new clock", kClock, std::nullopt, "Ajouter : Horloge ronde", "15", "analog", "all", navy, white, amber,
         true, true, true, "", ""},
        {"a new weather item", kWeather, std::nullopt, "Ajouter : Météo du jour (ronde)", "15", "analog", "all",
         0xFF1B4F86, white, amber, true, true, true, "", ""},
        {"a clock whose background is an empty text", kClock, stored(kClock, {{"bg", ""}}), "Horloge ronde", "20",
         "analog", "all", navy, white, amber, true, true, false, "", ""},
        {"a clock with every setting", kClock,
         stored(kClock, {{"style", "digital"}, {"numerals", "roman"}, {"bg", "#112233"}, {"ink", "abcdef"},
                         {"accent", "#80FF0000"}, {"showDate", false}, {"showSeconds", false}, {"label", " Chez Paul "}},
                45),
         "Horloge ronde", "45", "digital", "roman", 0xFF112233, 0xFFABCDEF, 0x80FF0000, false, false, false,
         " Chez Paul ", ""},
        {"settings of the wrong kinds", kClock,
         stored(kClock, {{"style", 3}, {"numerals", "ROMAN"}, {"bg", 12}, {"ink", "#12"}, {"showDate", "non"},
                         {"showSeconds", 0}, {"label", 5}},
                std::nullopt),
         "Horloge ronde", "15", "analog", "all", navy, white, amber, true, true, true, "", ""},
        {"a stored weather item", kWeather, stored(kWeather, {{"city", "Nîmes,FR"}, {"bg", "#223344"}}),
         "Météo du jour (ronde)", "20", "analog", "all", 0xFF223344, white, amber, true, true, false, "", "Nîmes,FR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoundItemDialog* d = open(c.rawType, c.item);
        EXPECT_EQ(d->windowTitle(), c.title);
        EXPECT_EQ(d->durationField()->text(), c.duration);
        EXPECT_EQ(d->style(), c.style);
        EXPECT_EQ(d->numerals(), c.numerals);
        // rgba() includes the alpha channel, which rgb() would force to opaque; the accent of
        // 0x80FF0000 depends on this.
        EXPECT_EQ(d->background().rgba(), c.bg);
        EXPECT_EQ(d->ink().rgba(), c.ink);
        EXPECT_EQ(d->accent().rgba(), c.accent);
        EXPECT_EQ(d->showDate(), c.showDate);
        EXPECT_EQ(d->showSeconds(), c.showSeconds);
        EXPECT_EQ(d->autoBackground(), c.autoBg);
        EXPECT_EQ(d->checkNote(), std::nullopt);
        EXPECT_FALSE(d->isChecking());
        // The two forms have different controls, so the widgets of one may only be asked for in
        // its own branch.
        if (d->isClock()) {
            EXPECT_EQ(d->labelField()->text(), c.label);
            EXPECT_TRUE(d->styleChip(c.style)->isSelected());
            // isVisible() is true only if the parents are shown as well, which is why the fixture
            // shows the window and open() shows the dialog.
            EXPECT_EQ(d->numeralsPicker()->isVisible(), c.style == QLatin1String("analog"));
            EXPECT_EQ(d->colorRow("bg")->hexLabel()->text(), QColor::fromRgba(c.bg).name().toUpper());
            EXPECT_EQ(d->dateSwitch()->isChecked(), c.showDate);
            EXPECT_EQ(d->secondsSwitch()->isChecked(), c.showSeconds);
        } else {
            EXPECT_EQ(d->cityField()->text(), c.city);
            EXPECT_EQ(d->autoBackgroundSwitch()->isChecked(), c.autoBg);
            // The background colour can be picked only while it does not follow the weather, so
            // the row and the switch are opposites.
            EXPECT_EQ(d->colorRow("bg")->isVisible(), !c.autoBg);
        }
    }
}

TEST_F(RoundItemDialogTest, TheClockFormFollowsTheStyle)
{
    RoundItemDialog* d = open(kClock);
    EXPECT_TRUE(uitest::buttonWithText(d, "Aiguilles, chiffres et textes")->isVisible());
    EXPECT_EQ(d->colorRow("accent")->label(), "Trotteuse");
    EXPECT_EQ(d->secondsSwitch()->title(), "Trotteuse");
    // The preview draws a fixed time, not the current one, which lets its texts be compared
    // exactly. An analogue dial reports itself as a single text.
    EXPECT_EQ(d->preview()->face().texts(), QStringList{"Cadran 10:08:32"});

    QTest::mouseClick(d->styleChip("digital"), Qt::LeftButton);
    EXPECT_EQ(d->style(), "digital");
    EXPECT_FALSE(d->numeralsPicker()->isVisible());
    EXPECT_EQ(d->colorRow("accent")->label(), "Anneau des secondes");
    EXPECT_TRUE(d->colorRow("accent")->isVisible());
    EXPECT_EQ(d->secondsSwitch()->title(), "Anneau des secondes");
    EXPECT_TRUE(d->secondsSwitch()->isVisible());
    // The result is dereferenced, so the button must still exist after the style change: it is
    // hidden, not deleted.
    EXPECT_FALSE(uitest::buttonWithText(d, "Trotteuse")->isVisible());
    EXPECT_EQ(d->preview()->face().texts(), (QStringList{"10:08", "Vendredi 6 novembre"}));

    // The preview trims and capitalises the label, so " Chez Paul " becomes "CHEZ PAUL" above the
    // time, and turning the date off removes the last text.
    type(d->labelField(), " Chez Paul ");
    QTest::mouseClick(d->dateSwitch(), Qt::LeftButton);
    EXPECT_EQ(d->preview()->face().texts(), (QStringList{"CHEZ PAUL", "10:08"}));
    EXPECT_TRUE(d->saveButton()->isEnabled()) << "a clock can always be saved";
}

TEST_F(RoundItemDialogTest, SavesTheClockSettings)
{
    RoundItemDialog* d = open(kClock);
    QTest::mouseClick(d->numeralsPicker()->chip("quarters"), Qt::LeftButton);
    QTest::mouseClick(d->styleChip("digital"), Qt::LeftButton);  // hides the numerals, keeps the choice
    QTest::mouseClick(d->secondsSwitch(), Qt::LeftButton);
    type(d->labelField(), "  Chez Paul ");
    // 3 is saved as typed, whereas the editing test below types 2 and gets 15.
    type(d->durationField(), "3");

    // A colour chosen in the colour dialog.
    uitest::whenModal([](QWidget* dialog) {
        // This callback has to be registered before the click on the colour row, because it
        // answers the dialog which that click opens.
        dialog->findChild<QColorDialog*>()->setCurrentColor(QColor(0x12, 0x34, 0x56));
        uitest::buttonWithText(dialog, "Valider")->click();
    });
    QTest::mouseClick(d->colorRow("bg"), Qt::LeftButton);
    // The colour reaches the form only once the modal dialog has been answered, so events must run
    // before the form is read or saved.
    ASSERT_TRUE(waitUntil([d] { return d->background() == QColor(0x12, 0x34, 0x56); }));
    EXPECT_EQ(d->colorRow("bg")->hexLabel()->text(), "#123456");

    const std::optional<PlaylistItem> item = save(d);
    // Stops here if nothing was saved, since the lines below dereference the optional.
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id(), "");
    EXPECT_EQ(item->type(), PlaylistItemType::unknown);
    EXPECT_EQ(item->rawType(), kClock);
    EXPECT_EQ(item->durationSec(), 3);
    // Comparing the dumps of ordered JSON checks the order of the keys as well as their values.
    // The numerals chosen before the switch to digital are still saved, and the label "  Chez Paul
    // " is saved trimmed.
    EXPECT_EQ(item->extra().dump(), Json({{"round",
                                           {{"style", "digital"},
                                            {"numerals", "quarters"},
                                            {"bg", "#123456"},
                                            {"ink", "#FFFFFF"},
                                            {"accent", "#F4B331"},
                                            {"showDate", true},
                                            {"showSeconds", false},
                                            {"showLogo", false},
                                            {"label", "Chez Paul"}}}})
                                         .dump());
    // In the item's own JSON the raw type is written as "type", and the "round" entry kept in
    // extra() appears at the top level.
    EXPECT_EQ(item->toJson().dump(),
              Json({{"id", ""}, {"type", "round_clock"}, {"round", item->extra()["round"]}, {"durationSec", 3}})
                  .dump());
}

TEST_F(RoundItemDialogTest, EditingKeepsTheItemAndTheSettingsItDoesNotHandle)
{
    // Each case applies `edit` to a dialog opened on `settings`, then saves. `expected` is the
    // whole "round" object, so a lost or unexpected key fails as well.
    struct Case {
        const char* name;
        QString rawType;
        Json settings;
        std::function<void(RoundItemDialog*)> edit;
        Json expected;  // the round settings saved
        qint64 duration;
    };
    // A clock writes out all its settings, drops a blank label, sets "showLogo" to false and
    // leaves the unknown "zone" alone; its typed duration of 2 becomes the default 15, not the
    // stored 20. A weather item replaces "apiKey" with the configured key. A town without a
    // country gets ",FR", so "  Nîmes " is saved as "Nîmes,FR", while "Genève, CH" stays as typed.
    // Its "bg" key exists only while the automatic background is off.
    const Case cases[] = {
        {"a clock whose label is cleared", kClock,
         {{"label", "Chez Paul"}, {"showLogo", true}, {"zone", "Europe/Paris"}},
         [](RoundItemDialog* d) {
             type(d->labelField(), "   ");
             type(d->durationField(), "2");
         },
         {{"showLogo", false},
          {"zone", "Europe/Paris"},
          {"style", "analog"},
          {"numerals", "all"},
          {"bg", "#0E2740"},
          {"ink", "#FFFFFF"},
          {"accent", "#F4B331"},
          {"showDate", true},
          {"showSeconds", true}},
         15},
        {"a weather item typed without a country", kWeather, {{"label", "Entrée"}, {"apiKey", "old"}},
         [](RoundItemDialog* d) { type(d->cityField(), "  Nîmes "); },
         {{"label", "Entrée"}, {"apiKey", kWeatherKey}, {"city", "Nîmes,FR"}}, 20},
        {"a weather item typed with a country", kWeather, {{"city", "Paris,FR"}},
         [](RoundItemDialog* d) { type(d->cityField(), "Genève, CH"); }, {{"city", "Genève, CH"}, {"apiKey", kWeatherKey}},
         20},
        {"a weather item whose background no longer follows the weather", kWeather, {{"city", "Nîmes,FR"}},
         [](RoundItemDialog* d) { QTest::mouseClick(d->autoBackgroundSwitch(), Qt::LeftButton); },
         {{"city", "Nîmes,FR"}, {"bg", "#1B4F86"}, {"apiKey", kWeatherKey}}, 20},
        {"a weather item whose background follows the weather again", kWeather,
         {{"city", "Nîmes,FR"}, {"bg", "#223344"}},
         [](RoundItemDialog* d) { QTest::mouseClick(d->autoBackgroundSwitch(), Qt::LeftButton); },
         {{"city", "Nîmes,FR"}, {"apiKey", kWeatherKey}}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoundItemDialog* d = open(c.rawType, stored(c.rawType, c.settings));
        c.edit(d);
        const std::optional<PlaylistItem> item = save(d);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->roundConfig(), c.expected) << item->roundConfig().dump();
        // These values come from the shared stored() helper and none of the edits touches them, so
        // saving must carry over the id, the transition and the extra note.
        EXPECT_EQ(item->id(), "item-9");
        EXPECT_EQ(item->transition(), "iris");
        EXPECT_EQ(item->durationSec(), c.duration);
        EXPECT_EQ(item->extra()["note"], "kept");
    }
}

TEST_F(RoundItemDialogTest, AWeatherItemNeedsATown)
{
    RoundItemDialog* d = open(kWeather);
    EXPECT_FALSE(d->saveButton()->isEnabled());
    // With no town typed, the preview shows the placeholder "Ville" with sample weather.
    EXPECT_EQ(d->preview()->face().texts(), (QStringList{"Ville", "☀ 14°", "Peu nuageux"}));
    type(d->cityField(), "   ");
    EXPECT_FALSE(d->saveButton()->isEnabled());
    type(d->cityField(), "Uzès, FR");
    EXPECT_TRUE(d->saveButton()->isEnabled());
    // The preview shows only the part before the comma, so "Uzès, FR" reads "Uzès".
    EXPECT_EQ(d->preview()->face().texts().first(), "Uzès");
}

TEST_F(RoundItemDialogTest, TheOpenerGivesTheItemOrNothing)
{
    // The answer is registered first because runTask gives back control only with the task's
    // result, which needs the dialog to be closed.
    uitest::whenModal([](QWidget* modal) { uitest::buttonWithText(modal, "Enregistrer")->click(); });
    const std::optional<PlaylistItem> added = runTask(RoundItemDialog::show(&window, kClock));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->rawType(), kClock);
    EXPECT_EQ(added->durationSec(), 15);

    uitest::whenModal([](QWidget* modal) {
        // Passing an item removes the "Ajouter : " prefix that a new item's title has.
        EXPECT_EQ(modal->windowTitle(), "Météo du jour (ronde)");
        uitest::buttonWithText(modal, "Annuler")->click();
    });
    EXPECT_EQ(runTask(RoundItemDialog::show(&window, kWeather, stored(kWeather, {{"city", "Nîmes,FR"}}))),
              std::nullopt);

    // Escape must give the same empty result as "Annuler".
    uitest::whenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(runTask(RoundItemDialog::show(&window, kClock)), std::nullopt);
    uitest::flushDeletes();
}

// ---- The city check ----------------------------------------------------------------

const Json kNimes = {{"name", "Nîmes"}, {"state", "Occitania"}, {"country", "FR"}};
// A second town whose name differs from the first only by its accent, so the region and the
// country are what tell them apart in the list.
const Json kNimesUs = {{"name", "Nimes"}, {"state", "Texas"}, {"country", "US"}};
// The temperature lies halfway on purpose for the rounding: 12.5 must appear as 13° in the notes.
const Json kSunny = {{"main", {{"temp", 12.5}}}, {"weather", {{{"description", "ciel dégagé"}}}}};

TEST_F(RoundItemDialogTest, CityCheck)
{
    // `requests` tells how far the check went: 1 if it stopped after the city search, 2 if it also
    // asked for the weather.
    struct Case {
        const char* name;
        QString typed;
        Json found;
        int searchStatus;
        int weatherStatus;
        std::optional<int> choose;  // the town tapped in "Quelle ville ?"; none: dismissed
        QString field;               // the field's text afterwards
        std::optional<QString> note;
        int requests;
    };
    // Once a town is settled, the field is rewritten as name and country, even if the weather then
    // refuses the key. Typing "nimes, fr" and choosing the second row gives "Nimes,US", since the
    // country typed does not limit the choice. With no town found, or the choice dismissed, the
    // text stays as typed. The region "Occitania" is shown in French as "Occitanie", while "Texas"
    // is unchanged.
    const Case cases[] = {
        {"one town", "Nîmes", Json::array({kNimes}), 200, 200, std::nullopt, "Nîmes,FR",
         "✓ Nîmes, Occitanie (FR) : 13°, ciel dégagé en ce moment.", 2},
        {"several towns, the second chosen", "nimes, fr", Json::array({kNimes, kNimesUs}), 200, 200, 1, "Nimes,US",
         "✓ Nimes, Texas (US) : 13°, ciel dégagé en ce moment.", 2},
        {"several towns, the choice dismissed", "nimes", Json::array({kNimes, kNimesUs}), 200, 200, std::nullopt,
         "nimes", std::nullopt, 1},
        {"no town", "Nîmmes", Json::array(), 200, 200, std::nullopt, "Nîmmes",
         "Ville introuvable : vérifiez l'orthographe.", 1},
        {"the weather refuses the key", "Nîmes", Json::array({kNimes}), 200, 401, std::nullopt, "Nîmes,FR",
         "⚠ Nîmes, Occitanie (FR) : ville trouvée, mais la météo ne répond pas (la clé OpenWeatherMap est refusée "
         "(code 401)).",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one server, so earlier requests must be forgotten for the count below to
        // hold.
        server.clearRequests();
        cities(c.found);
        weather(kSunny, c.weatherStatus);
        RoundItemDialog* d = open(kWeather);
        type(d->cityField(), c.typed);

        QStringList offered;
        // A single town is taken without asking, so a modal answer is registered only when a
        // choice will be shown.
        if (c.found.size() > 1) {
            // `offered` is captured by reference: the callback fills it during check(), and it is
            // compared afterwards to prove that the list opened with both towns in the order of
            // the reply.
            uitest::whenModal([&offered, choose = c.choose](QWidget* modal) {
                EXPECT_EQ(modal->windowTitle(), "Quelle ville ?");
                const auto rows = modal->findChildren<ListRow*>();
                for (ListRow* row : rows)
                    offered.append(row->title());
                if (choose)
                    rows.at(*choose)->click();
                else
                    QTest::keyClick(modal, Qt::Key_Escape);
            });
        }
        check(d);
        if (c.found.size() > 1)
            EXPECT_EQ(offered, (QStringList{"Nîmes, Occitanie (FR)", "Nimes, Texas (US)"}));
        EXPECT_EQ(d->cityField()->text(), c.field);
        EXPECT_EQ(d->checkNote(), c.note);
        EXPECT_EQ(d->checkNoteLabel()->isVisible(), c.note.has_value());
        if (c.note)
            EXPECT_EQ(d->checkNoteLabel()->text(), *c.note);
        EXPECT_EQ(d->checkButton()->text(), "Vérifier");
        EXPECT_TRUE(d->checkButton()->isEnabled());

        const auto requests = server.requests();
        // The count is asserted, not just expected, so that the indexing below cannot run past the
        // end of the list.
        ASSERT_EQ(int(requests.size()), c.requests);
        // For "nimes, fr" this gives "nimes": the country is left out of the search.
        const QString town = c.typed.section(QLatin1Char(','), 0, 0);
        EXPECT_EQ(requests[0].queryValue("q"), town) << "the text before the comma is searched";
        if (c.requests == 2)
            EXPECT_EQ(requests[1].queryValue("q"), c.field) << "the weather of the town chosen";
    }
}

TEST_F(RoundItemDialogTest, CityCheckFailuresAndBlanks)
{
    RoundItemDialog* d = open(kWeather);
    type(d->cityField(), "   ");
    // A blank town ends the check at once with a note, and no request reaches the server.
    check(d);
    EXPECT_EQ(d->checkNote(), "Indiquez une ville.");
    EXPECT_EQ(server.requestCount(), 0);

    // Typing clears the note.
    QTest::keyClicks(d->cityField(), "N");
    EXPECT_EQ(d->checkNote(), std::nullopt);
    EXPECT_FALSE(d->checkNoteLabel()->isVisible());

    // A failed search: its message after the check's own words.
    server.setReply("GET", "/geo/1.0/direct", Reply::text("oups", 500));
    type(d->cityField(), "Nîmes");
    check(d);
    ASSERT_TRUE(d->checkNote());
    // Only the start is compared, as more advice follows it; the next expectation looks for the
    // part about the key.
    EXPECT_TRUE(d->checkNote()->startsWith("Vérification impossible (Internet ?) : Recherche impossible (code 500) : "))
        << d->checkNote()->toStdString();
    EXPECT_TRUE(d->checkNote()->contains("Vérifiez la clé OpenWeatherMap"))
        << d->checkNote()->toStdString();
    EXPECT_FALSE(d->checkNote()->contains(QLatin1String(kWeatherKey)));
    EXPECT_EQ(d->cityField()->text(), "Nîmes");

    // While a check runs the button reads "Recherche…" and is disabled.
    Reply slow = Reply::json(Json::array({kNimes}));
    // The delay keeps the check running long enough to look at the button before the reply
    // arrives.
    slow.delay = std::chrono::milliseconds(300);
    server.setReply("GET", "/geo/1.0/direct", slow);
    weather({{"cod", 404}}, 404);
    // Clicks directly instead of calling check(), which would return only after the running state
    // is over.
    QTest::mouseClick(d->checkButton(), Qt::LeftButton);
    EXPECT_TRUE(d->isChecking());
    EXPECT_EQ(d->checkButton()->text(), "Recherche…");
    EXPECT_FALSE(d->checkButton()->isEnabled());
    // Starting a check clears the note left by the failed one before it.
    EXPECT_EQ(d->checkNote(), std::nullopt);
    ASSERT_TRUE(waitUntil([d] { return !d->isChecking(); }));
    EXPECT_EQ(d->checkNote(), "⚠ Nîmes, Occitanie (FR) : ville trouvée, mais la météo ne répond pas (ville inconnue du "
                              "service météo (code 404)).");
    // The search succeeded, so the field gets its country although the weather request failed.
    EXPECT_EQ(d->cityField()->text(), "Nîmes,FR");
    EXPECT_TRUE(d->saveButton()->isEnabled()) << "the check never blocks saving";
}

TEST_F(RoundItemDialogTest, ACheckStillRunningWhenTheDialogClosesIsDropped)
{
    Reply slow = Reply::json(Json::array({kNimes}));
    // The reply comes after 200 ms and the waits below last 400 ms, so a late answer has time to
    // arrive and do damage if the dialog still listened to it.
    slow.delay = std::chrono::milliseconds(200);
    server.setReply("GET", "/geo/1.0/direct", slow);
    RoundItemDialog* d = open(kWeather);
    type(d->cityField(), "Nîmes");
    QTest::mouseClick(d->checkButton(), Qt::LeftButton);
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    // The search had already been started, so its request still reaches the server; what must not
    // follow is the weather request.
    ASSERT_TRUE(server.waitForRequests(1));
    processEventsFor(std::chrono::milliseconds(400));
    EXPECT_EQ(server.requestCount(), 1) << "no weather asked for a closed dialog";
    // `d` is still valid because cancelling only closes the dialog and dialog_ owns it. A search
    // result that was not dropped would have changed this text to "Nîmes,FR".
    EXPECT_EQ(d->cityField()->text(), "Nîmes");
    EXPECT_EQ(d->savedItem(), std::nullopt);

    // Deleted while the search runs: nothing is touched afterwards.
    RoundItemDialog* again = open(kWeather);
    type(again->cityField(), "Nîmes");
    QTest::mouseClick(again->checkButton(), Qt::LeftButton);
    // From here `again` points to a destroyed dialog and must not be used. The wait below has no
    // expectation of its own: it lets the reply arrive with its receiver gone, and the test passes
    // if nothing crashes.
    dialog_.reset();
    processEventsFor(std::chrono::milliseconds(400));
}

TEST_F(RoundItemDialogTest, PreviewImages)
{
    // The analogue clock: the dial on the stored background inside the bezel.
    RoundItemDialog* d = open(kClock, stored(kClock, {{"bg", "#204060"}, {"accent", "#FF0000"}}));
    QImage image = d->preview()->grab().toImage();
    // The middle of the square preview, used as the centre of the dial and as the column or row
    // for the samples.
    const int c = RoundPreviewFrame::kOuter / 2;
    EXPECT_EQ(image.pixelColor(1 + 1, c).rgb(), RoundPreviewFrame::kBezel.rgb()) << "the bezel";
    // This point lies to the lower left of the centre, clear of the hands: at 10:08:32 they point
    // to the upper left, the upper right and just past the six.
    EXPECT_EQ(image.pixelColor(c - 30, c + 30).rgb(), QColor(0x20, 0x40, 0x60).rgb()) << "the dial";
    // The hub is drawn in the accent colour, stored here as pure red.
    EXPECT_EQ(image.pixelColor(c, c).rgb(), QColor(Qt::red).rgb()) << "the hub";

    // The weather follows the sky: light blue at the top, the default blue at the bottom.
    d = open(kWeather);
    image = d->preview()->grab().toImage();
    // Twelve pixels in from the edge, so that the sample falls inside the bezel on the sky itself.
    const QColor top = image.pixelColor(c, 12);
    const QColor bottom = image.pixelColor(c, RoundPreviewFrame::kOuter - 12);
    EXPECT_GT(top.blue(), bottom.blue());
    // The samples are not at the very ends of the gradient, hence the tolerance. Red may be 62 to
    // 86 at the top and 15 to 39 at the bottom, ranges that do not overlap.
    EXPECT_NEAR(top.red(), 0x4A, 12);
    EXPECT_NEAR(bottom.red(), 0x1B, 12);
    QTest::mouseClick(d->autoBackgroundSwitch(), Qt::LeftButton);
    image = d->preview()->grab().toImage();
    // Without the automatic background the face has one flat colour, so the top must now match the
    // default blue exactly.
    EXPECT_EQ(image.pixelColor(c, 12).rgb(), QColor::fromRgba(0xFF1B4F86).rgb());
}

} // namespace

namespace {

#ifdef VT_SCREENSHOT_TOOL
// Pictures of the two dialogs for a person to look at, written only when
// VT_SCREENSHOT_DIR names a folder.
TEST_F(RoundItemDialogTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VT_SCREENSHOT_DIR");
    for (const QString& rawType : {kClock, kWeather}) {
        RoundItemDialog* d = open(rawType);
        d->resize(d->sizeHint().width(), 900);
        // Lets the new size be laid out and painted before the picture is taken.
        processEventsFor(std::chrono::milliseconds(100));
        // save() returns false if the file cannot be written, and it does not create the folder,
        // so that must exist beforehand. The raw type names the file, giving one picture per
        // dialog.
        EXPECT_TRUE(d->grab().save(folder + "/" + rawType + ".png"));
    }
}
#endif

} // namespace
