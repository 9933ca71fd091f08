// The layout and settings tabs of the legal board editor on real widgets:
// each setting's saved form, the long-lived fields, the weather city check
// against a loopback stand-in of the weather service.

#include "legal_board_fixture.h"

#include "config/app_config.h"
#include "editors/legal_board/legal_layout_tab.h"
#include "editors/legal_board/legal_mail_settings_screen.h"
#include "editors/legal_board/legal_settings_tab.h"
#include "models/legal_place.h"
#include "support/fake_http_server.h"
#include "ui/choice_chip.h"
#include "ui/switch_row.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

using namespace legaltest;

namespace {

// Adds a loopback weather service to the editor fixture. The configuration is pointed at it before
// a test opens the editor, and each test sets the replies it needs, then reads the recorded
// requests to see what the editor asked.
class LegalLayoutTest : public LegalEditorFixture {
protected:
    void SetUp() override
    {
        LegalEditorFixture::SetUp();
        // Listening comes before the override because the address is built from the port the
        // server obtained.
        ASSERT_TRUE(weather.listen());
        AppConfig::setOverride(QStringLiteral("openweathermap_base"),
                               QStringLiteral("http://127.0.0.1:%1").arg(weather.port()));
        AppConfig::setOverride(QStringLiteral("openweathermap_key"), QStringLiteral("owm-test-key"));
    }
    void TearDown() override
    {
        // The window and its editor go first, while the overrides still hold, so the editor never
        // outlives the test's configuration.
        LegalEditorFixture::TearDown();
        AppConfig::clearOverrides();
    }

    // Writes a real 64 by 32 picture, its format taken from the name's extension. The base's
    // makeFile would only give zero bytes, which do not decode as an image.
    QString makeImage(const QString& name)
    {
        QImage image(64, 32, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = files.filePath(name);
        image.save(path);
        return path;
    }

    // Text goes in at the caret and does not clear the field: " municipal" typed after "Affichage
    // légal" gives "Affichage légal municipal". Select the content first to replace it.
    static void typeInto(QWidget* field, const QString& text)
    {
        field->setFocus();
        typeText(field, text);
    }

    // Keeps the requests it receives, so a test can check the query text and not just what the
    // screen shows.
    FakeHttpServer weather;
};

// One entry of the city search reply. Without a state the key is absent rather than null, and the
// label loses its region: "Nîmes (BE)" against "Nîmes, Occitanie (FR)". The coordinates are the
// same for all cities, as the tests tell them apart by country.
Json city(const char* name, const char* country, const char* state = nullptr)
{
    Json c{{"name", name}, {"lat", 43.8}, {"lon", 4.36}, {"country", country}};
    if (state)
        c["state"] = state;
    return c;
}

}  // namespace

// Changes the settings of two tabs one after the other, checking the widgets on the way, then
// saves once and compares the whole stored form. A later step can therefore overwrite an earlier
// one, and the expected JSON holds the last value chosen.
TEST_F(LegalLayoutTest, EachSettingIsSavedInTheBoardsWireForm)
{
    open();
    screen->tabs()->setCurrentIndex(2);
    LegalLayoutTab* layout = screen->layoutTab();

    // Typing the commune rebuilds the screen (the feeds follow it); the field
    // keeps the focus and every letter.
    typeInto(screen->communeField(), QStringLiteral("Ville de Nîmes"));
    EXPECT_EQ(screen->window()->focusWidget(), screen->communeField());
    EXPECT_EQ(screen->communeField()->text(), QStringLiteral("Ville de Nîmes"));
    typeInto(screen->subtitleField(), QStringLiteral(" municipal"));

    // The picker's answer is queued before the click that asks for it.
    platform.filePicker().enqueuePaths({makeImage(QStringLiteral("logo.png"))});
    QTest::mouseClick(layout->logoButton(), Qt::LeftButton);
    // The logo reaches the board some time after the click, so the name is waited for before the
    // button and the preview are read.
    ASSERT_TRUE(waitUntil([&] { return screen->board().logoFileName.has_value(); }));
    EXPECT_EQ(layout->logoButton()->text(), QStringLiteral("Changer le logo"));
    EXPECT_TRUE(layout->logoPreview()->isVisible());
    const QString logo = *screen->board().logoFileName;
    // The stored name is generated, so only its prefix and extension can be checked. The full name
    // is kept for the comparison at the end.
    EXPECT_TRUE(logo.startsWith(QLatin1String("legal_logo_")) && logo.endsWith(QLatin1String(".png")));

    QTest::mouseClick(layout->clockSwitch(), Qt::LeftButton);
    EXPECT_FALSE(screen->board().showClock);
    QTest::mouseClick(layout->weatherSwitch(), Qt::LeftButton);
    EXPECT_TRUE(screen->board().weatherEnabled);
    // Nobody typed this city: it is derived from the commune, "Ville de Nîmes" losing its "Ville
    // de" and gaining the country code.
    EXPECT_EQ(screen->weatherCityField()->text(), QStringLiteral("Nîmes,FR"));

    QTest::mouseClick(layout->tickerChip(QStringLiteral("rss")), Qt::LeftButton);
    EXPECT_TRUE(layout->feedList()->isVisible());
    // Choosing the RSS mode selects no feed by itself. Index -1 is what makes the combo box show
    // its placeholder.
    EXPECT_EQ(layout->feedList()->currentIndex(), -1);
    EXPECT_EQ(layout->feedList()->placeholderText(), QStringLiteral("Choisir un flux"));
    const QString firstFeed = layout->feedList()->itemData(0).toString();
    // QComboBox emits activated only for a user's choice, so the test emits it by hand to stand
    // for one.
    layout->feedList()->activated(0);
    EXPECT_EQ(screen->feedField()->text(), firstFeed);
    EXPECT_EQ(layout->feedAddress()->text(), firstFeed);
    // Then the town hall's own text: the feed address stays but is not sent.
    QTest::mouseClick(layout->tickerChip(QStringLiteral("text")), Qt::LeftButton);
    EXPECT_FALSE(layout->feedList()->isVisibleTo(layout));
    typeInto(screen->tickerTextField(), QStringLiteral("Conseil municipal jeudi"));
    accessibleAction(layout->swatch(QStringLiteral("#2C5D8A")));
    // The accessibility action may finish after the call returns, so the board is polled, whereas
    // the mouse clicks around it are checked at once.
    ASSERT_TRUE(waitUntil([&] { return screen->board().backgroundColor == QStringLiteral("#2C5D8A"); }));
    EXPECT_TRUE(static_cast<QAbstractButton*>(layout->swatch(QStringLiteral("#2C5D8A")))->isChecked());
    EXPECT_FALSE(static_cast<QAbstractButton*>(layout->swatch(QStringLiteral("#163049")))->isChecked());
    // The last swatch clicked wins: this colour, not the one set by the accessibility action, is
    // in the saved form.
    QTest::mouseClick(layout->swatch(QStringLiteral("#1F5F43")), Qt::LeftButton);

    screen->tabs()->setCurrentIndex(3);
    LegalSettingsTab* settings = screen->settingsTab();
    // The starting state of a new board: a return after 90, and 0 for idle, which keeps the idle
    // controls hidden until another idle chip is chosen.
    EXPECT_TRUE(settings->returnChip(90)->isSelected());
    EXPECT_TRUE(settings->idleChip(0)->isSelected());
    EXPECT_FALSE(settings->idleControls()->isVisibleTo(settings));
    QTest::mouseClick(settings->returnChip(120), Qt::LeftButton);
    QTest::mouseClick(settings->idleChip(5), Qt::LeftButton);
    EXPECT_TRUE(settings->idleControls()->isVisibleTo(settings));
    QTest::mouseClick(settings->loopChip(true), Qt::LeftButton);
    EXPECT_EQ(settings->loopNote()->text(), QStringLiteral("Le contenu tourne sans s'arrêter : l'Affichage légal ne "
                                                           "revient que lorsque quelqu'un touche l'écran."));
    QLineEdit* message = screen->idleMessageField();
    // The field already holds a message, so it is selected for the typed text to replace it.
    message->selectAll();
    typeInto(message, QStringLiteral("  Touchez l'écran  "));
    EXPECT_EQ(screen->window()->focusWidget(), message);
    // The counter includes the outer spaces: 15 characters of text plus 2 spaces on either side
    // make 19. Saving trims them, so the stored message has 15.
    EXPECT_EQ(settings->idleCounter()->text(), QStringLiteral("19/80"));
    QTest::mouseClick(settings->expiryTile(true), Qt::LeftButton);
    // The two tiles exclude each other. The one for true stands for keepExpired, which is saved as
    // "manual".
    EXPECT_TRUE(settings->expiryTile(true)->isChecked());
    EXPECT_FALSE(settings->expiryTile(false)->isChecked());
    // The same choices by an assistive tool's action.
    accessibleAction(settings->expiryTile(false));
    ASSERT_TRUE(waitUntil([&] { return !screen->board().keepExpired; }));
    EXPECT_TRUE(settings->expiryTile(false)->isChecked());
    EXPECT_FALSE(settings->expiryTile(true)->isChecked());
    accessibleAction(settings->expiryTile(true));
    ASSERT_TRUE(waitUntil([&] { return screen->board().keepExpired; }));
    EXPECT_TRUE(settings->expiryTile(true)->isChecked());
    EXPECT_TRUE(settings->mailButton()->isVisibleTo(settings));
    // The mail button follows this switch, which starts on: one click turns the alerts off and
    // hides the button.
    QTest::mouseClick(settings->emailSwitch(), Qt::LeftButton);
    EXPECT_FALSE(settings->mailButton()->isVisibleTo(settings));

    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    ASSERT_TRUE(outcome->item);
    Json legal = outcome->item->extra().at("legal");
    // This test sets no rubrics, so they are taken out and the comparison covers the rest.
    legal.erase("rubrics");
    // Json keeps insertion order, so comparing the dumps also checks the order of the keys. The
    // ticker has no feedUrl although a feed was picked earlier, because the mode is now "text".
    // The API key comes from the override made in SetUp.
    const Json expected{{"communeName", "Ville de Nîmes"},
                        {"subtitle", "Affichage légal municipal"},
                        {"logoFileName", logo.toStdString()},
                        {"showClock", false},
                        {"ticker", {{"mode", "text"}, {"text", "Conseil municipal jeudi"}}},
                        {"background", {{"color", "#1F5F43"}}},
                        {"inactivitySec", 120},
                        {"emailEnabled", false},
                        {"weather", {{"city", "Nîmes,FR"}, {"apiKey", "owm-test-key"}}},
                        {"expiry", "manual"},
                        {"idleSwitchMin", 5},
                        {"idleLoop", true},
                        {"idleMessage", "Touchez l'écran"},
                        {"documents", Json::array()}};
    EXPECT_EQ(legal.dump(), expected.dump());
    // The logo is the one file this board refers to.
    EXPECT_EQ(outcome->item->extra().at("_legalFiles").size(), 1u);
}

TEST_F(LegalLayoutTest, TheWeatherCityIsCheckedAgainstTheWeatherService)
{
    // The stored city is deliberately not in query form, so that a successful check has something
    // to change.
    open(LegalBoardConfig{.communeName = QStringLiteral("Mairie de Nîmes"), .weatherEnabled = true,
                          .weatherCity = QStringLiteral("nimes")}
             .toItem(QStringLiteral("b")));
    screen->tabs()->setCurrentIndex(2);
    LegalLayoutTab* layout = screen->layoutTab();
    // A clean start matters here: it ties the dirty state asserted after the check to the check
    // itself.
    EXPECT_FALSE(screen->isDirty());

    // One city: the field takes its query form and the current weather shows.
    weather.setReply("GET", QStringLiteral("/geo/1.0/direct"), FakeHttpServer::Reply::json(Json::array({city("Nîmes", "FR", "Occitanie")})));
    weather.setReply("GET", QStringLiteral("/data/2.5/weather"),
                     FakeHttpServer::Reply::json(Json::parse(R"({"main": {"temp": 13.4},
                                                                 "weather": [{"description": "ciel dégagé"}]})")));
    QTest::mouseClick(layout->checkButton(), Qt::LeftButton);
    // Read straight after the click, before the event loop can deliver a reply, so the button is
    // still in its busy state.
    EXPECT_EQ(layout->checkButton()->text(), QStringLiteral("Recherche…"));
    EXPECT_FALSE(layout->checkButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !screen->isCheckingWeather(); }, 10s));
    EXPECT_EQ(screen->weatherCityField()->text(), QStringLiteral("Nîmes,FR"));
    // The name, region and country come from the city search and the rest from the weather reply,
    // with 13.4 shown as 13°.
    EXPECT_EQ(layout->weatherNote()->text(),
              QStringLiteral("✓ Nîmes, Occitanie (FR) : 13°, ciel dégagé en ce moment. Enregistrez puis renvoyez le "
                             "programme à la borne."));
    EXPECT_TRUE(screen->isDirty());
    // The first request is the city search, made with the text as it was stored. The query form
    // only exists once that search has answered.
    EXPECT_EQ(weather.requests().front().queryValue(QStringLiteral("q")), QStringLiteral("nimes"));

    // No city found.
    weather.setReply("GET", QStringLiteral("/geo/1.0/direct"), FakeHttpServer::Reply::json(Json::array()));
    QTest::mouseClick(layout->checkButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !screen->isCheckingWeather(); }, 10s));
    EXPECT_EQ(layout->weatherNote()->text(), QStringLiteral("Ville introuvable : vérifiez l'orthographe."));
    // A failed search leaves the city found before in place.
    EXPECT_EQ(screen->weatherCityField()->text(), QStringLiteral("Nîmes,FR"));

    // Two cities: the operator chooses; closing the choice leaves no note.
    weather.setReply("GET", QStringLiteral("/geo/1.0/direct"),
                     FakeHttpServer::Reply::json(Json::array({city("Nîmes", "FR"), city("Nîmes", "BE")})));
    // The answer must be waiting before the click, since the question is modal. The cities have no
    // state here, so only their countries differ.
    answer(QStringLiteral("Annuler"));
    QTest::mouseClick(layout->checkButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !screen->isCheckingWeather(); }, 10s));
    // Cancelling also removes the "Ville introuvable" note left by the previous check.
    EXPECT_FALSE(layout->weatherNote()->isVisibleTo(layout));

    // A typed city clears the note and marks the board.
    screen->weatherCityField()->setText(QString());
    // The commune is emptied too, because a city can be derived from it. With neither there is
    // nothing to look up, and the note is there right after the click, without waiting for a
    // reply.
    screen->communeField()->setText(QString());
    QTest::mouseClick(layout->checkButton(), Qt::LeftButton);
    EXPECT_EQ(layout->weatherNote()->text(), QStringLiteral("Indiquez une ville."));
}

TEST_F(LegalLayoutTest, OpeningThePlayersPagesDoesNotChangeTheBoard)
{
    // A stored idle message longer than the field's 80 characters is kept
    // whole: opening and saving the board changes nothing.
    LegalBoardConfig stored = LegalBoardConfig::withDefaults();
    // The idle switch is on, so the idle message is in use on this board.
    stored.idleSwitchMin = 5;
    stored.idleMessage = QString(90, u'x');
    open(stored.toItem(QStringLiteral("b")));
    // The field shows all 90 characters. Were it to cut the text to 80 on loading, the save below
    // would lose the last ten.
    EXPECT_EQ(screen->idleMessageField()->text(), stored.idleMessage);
    screen->tabs()->setCurrentIndex(3);
    QTest::mouseClick(screen->settingsTab()->mailButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LegalMailSettingsScreen*>(stack->top()) != nullptr; }));
    stack->back();
    // Going back is waited for as well, so that the dirty check and the save act on the board's
    // page once it is on top again.
    ASSERT_TRUE(waitUntil([&] { return stack->top() == screen.data(); }));
    EXPECT_FALSE(screen->isDirty());
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    ASSERT_TRUE(outcome->item);
    // Compares the written text itself, as an unchanged dirty flag would not reveal a message
    // shortened on saving.
    EXPECT_EQ(outcome->item->extra().at("legal").at("idleMessage"), stored.idleMessage.toStdString());
}

TEST_F(LegalLayoutTest, TheClosingNoteOfTheSettingsTabStandsSixteenPixelsBelowTheAlertsNote)
{
    open();
    screen->tabs()->setCurrentIndex(3);
    LegalSettingsTab* settings = screen->settingsTab();
    // Finds a label by the start of its text and gives nullptr if none matches, which the
    // assertion below catches before the pointers are used.
    const auto note = [settings](const QString& start) -> QLabel* {
        for (QLabel* label : settings->findChildren<QLabel*>()) {
            if (label->text().startsWith(start))
                return label;
        }
        return nullptr;
    };
    QLabel* alerts = note(QStringLiteral("Le site Vorlane prévient le service informatique"));
    QLabel* closing = note(QStringLiteral("La borne s'adapte toute seule au portrait et au paysage."));
    ASSERT_TRUE(alerts && closing);
    // Positions mean nothing until the layout has run, so the test waits for the label to be
    // visible with a real height.
    ASSERT_TRUE(waitUntil([&] { return closing->isVisible() && closing->height() > 0; }));
    // Both edges are mapped into the tab's coordinates, since the labels may sit in different
    // parents. With the alerts note ending at 500, for instance, the closing note has to start at
    // 516.
    const int alertsBottom = alerts->mapTo(settings, QPoint(0, alerts->height())).y();
    const int closingTop = closing->mapTo(settings, QPoint(0, 0)).y();
    EXPECT_EQ(closingTop - alertsBottom, 16);
}

TEST_F(LegalLayoutTest, AnotherFeedAddressIsKeptToEditAndAFeedOfTheOldCommuneNameBecomesOne)
{
    const QList<RssPreset> nimesFeeds = LegalPlace::feeds(QStringLiteral("Nîmes"));
    const QString communeFeed = nimesFeeds.first().url;  // built from the commune's name
    // The commune's name may stand in the address either percent-encoded, î being the UTF-8 bytes
    // C3 AE, or as plain text. Either proves that the address depends on the name, which the
    // renaming below relies on.
    ASSERT_TRUE(communeFeed.contains(QLatin1String("N%C3%AEmes")) || communeFeed.contains(QStringLiteral("Nîmes")));
    LegalBoardConfig stored = LegalBoardConfig::withDefaults();
    stored.communeName = QStringLiteral("Nîmes");
    stored.tickerMode = QStringLiteral("rss");
    stored.tickerFeedUrl = communeFeed;
    open(stored.toItem(QStringLiteral("b")));
    screen->tabs()->setCurrentIndex(2);
    LegalLayoutTab* layout = screen->layoutTab();
    QComboBox* list = layout->feedList();
    // The address field is visible only while the list stands on the free-address entry, so this
    // tells the two states apart.
    const auto customShown = [&] { return screen->feedField()->isVisibleTo(layout); };

    // The stored feed is one of those offered: selected, its address under the list.
    EXPECT_EQ(list->currentData().toString(), communeFeed);
    EXPECT_FALSE(customShown());
    EXPECT_EQ(layout->feedAddress()->text(), communeFeed);
    EXPECT_FALSE(screen->isDirty());

    // "Autre adresse…" keeps the address in the field, ready to edit.
    const int other = list->findText(QStringLiteral("Autre adresse…"));
    // The free-address entry comes last, after the offered feeds.
    ASSERT_EQ(other, list->count() - 1);
    // A real choice changes the index and then emits activated. The test has to do both, as
    // setCurrentIndex does not emit that signal.
    list->setCurrentIndex(other);
    list->activated(other);
    EXPECT_EQ(list->currentIndex(), other);
    EXPECT_TRUE(customShown());
    EXPECT_FALSE(layout->feedAddress()->isVisibleTo(layout));
    EXPECT_EQ(screen->feedField()->text(), communeFeed);
    // Moving to free entry already counts as a change, even though the address is still the same.
    EXPECT_TRUE(screen->isDirty());
    screen->feedField()->setFocus();
    screen->feedField()->selectAll();
    typeText(screen->feedField(), QStringLiteral("https://mairie.fr/rss"));
    EXPECT_EQ(screen->window()->focusWidget(), screen->feedField());
    // Typing an address must not move the list off its free entry, or the field being typed in
    // would be hidden.
    EXPECT_EQ(list->currentIndex(), other);
    EXPECT_EQ(screen->feedField()->text(), QStringLiteral("https://mairie.fr/rss"));

    // Back to the commune's feed, then the commune is renamed: its feed is no
    // longer offered, and the address shows as another address.
    list->setCurrentIndex(0);
    // Picking an offered feed overwrites the typed address with the feed's own.
    list->activated(0);
    EXPECT_EQ(screen->feedField()->text(), communeFeed);
    EXPECT_FALSE(customShown());
    screen->communeField()->setFocus();
    screen->communeField()->selectAll();
    typeText(screen->communeField(), QStringLiteral("Alès"));
    // The list is rebuilt from the new name, so the old address has no entry left. It is not
    // replaced by the feed for "Alès": it moves to the free-address field and is saved from there.
    EXPECT_EQ(list->findData(communeFeed), -1);
    EXPECT_EQ(list->currentIndex(), list->findText(QStringLiteral("Autre adresse…")));
    EXPECT_TRUE(customShown());
    EXPECT_EQ(screen->feedField()->text(), communeFeed);

    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    ASSERT_TRUE(outcome->item);
    EXPECT_EQ(outcome->item->extra().at("legal").at("ticker").at("feedUrl"), communeFeed.toStdString());
}

TEST_F(LegalLayoutTest, AChosenCityWhoseWeatherFailsIsKeptWithAWarning)
{
    open(LegalBoardConfig{.communeName = QStringLiteral("Mairie de Nîmes"), .weatherEnabled = true,
                          .weatherCity = QStringLiteral("nimes")}
             .toItem(QStringLiteral("b")));
    screen->tabs()->setCurrentIndex(2);
    LegalLayoutTab* layout = screen->layoutTab();
    // Two matches make the editor ask which city is meant.
    weather.setReply("GET", QStringLiteral("/geo/1.0/direct"),
                     FakeHttpServer::Reply::json(Json::array({city("Nîmes", "FR", "Occitanie"), city("Nîmes", "BE")})));
    // This body is not JSON, so the search succeeds while the weather reading fails.
    weather.setReply("GET", QStringLiteral("/data/2.5/weather"), FakeHttpServer::Reply::text("<html>panne</html>"));
    // Filled by the handler below, which runs later while the dialog is open, so it is declared
    // here to outlive that wait.
    QStringList offered;
    onDialog([&offered](MessageDialog* dialog) {
        EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Quelle ville ?"));
        // The button is remembered and clicked after the loop, so all the texts are collected
        // before the click closes the dialog.
        MaterialButton* chosen = nullptr;
        for (MaterialButton* button : dialog->findChildren<MaterialButton*>()) {
            offered << button->text();
            if (button->text() == QStringLiteral("Nîmes (BE)"))
                chosen = button;
        }
        ASSERT_TRUE(chosen);
        QTest::mouseClick(chosen, Qt::LeftButton);
    });
    QTest::mouseClick(layout->checkButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !screen->isCheckingWeather(); }, 10s));
    EXPECT_TRUE(offered.contains(QStringLiteral("Nîmes, Occitanie (FR)")));
    EXPECT_TRUE(offered.contains(QStringLiteral("Annuler")));
    // The choice is written to the field in query form even though its weather could not be read.
    EXPECT_EQ(screen->weatherCityField()->text(), QStringLiteral("Nîmes,BE"));
    EXPECT_EQ(layout->weatherNote()->text(),
              QStringLiteral("⚠ Nîmes (BE) : ville trouvée, mais la météo ne répond pas (Réponse météo illisible.). La "
                             "borne affichera « --° » tant que ce n'est pas réglé."));
    EXPECT_TRUE(layout->weatherNote()->isVisibleTo(layout));
    EXPECT_TRUE(screen->isDirty());
    const auto asked = weather.requests();
    ASSERT_FALSE(asked.empty());
    // The last request is the weather one, made for the city chosen in the dialog and not for the
    // stored "nimes".
    EXPECT_EQ(asked.back().queryValue(QStringLiteral("q")), QStringLiteral("Nîmes,BE"));

    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    ASSERT_TRUE(outcome->item);
    // The warning does not block saving: the chosen city is stored all the same.
    EXPECT_EQ(outcome->item->extra().at("legal").at("weather").at("city"), "Nîmes,BE");
}
