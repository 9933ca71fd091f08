/*
 * Drives the stock, train board, traffic and Google reviews editors through their widgets, and
 * checks what they send, show and save. A typical test sets the fake server's reply, opens an
 * editor, searches, clicks a result row, saves, and compares the resulting item with the expected
 * JSON. The reply has to be in place before the search that needs it, and setting it again for the
 * same path changes what the next search gets. Opening a dialog destroys the previous one, so
 * pointers to a dialog, its panel or its rows must not be used after the next open. Behaviour
 * common to the search panel is tested through the stock editor, and the other tests cover what
 * differs in each editor.
 */
#include "search_pick_editors_fixture.h"

#include "editors/google_reviews_item_dialog.h"
#include "editors/sncf_arrivals_item_dialog.h"
#include "editors/sncf_item_dialog.h"
#include "editors/stock_item_dialog.h"
#include "editors/traffic_item_dialog.h"
#include "services/stock_search_api.h"
#include "support/accessibility_probe.h"
#include "ui/choice_chip.h"
#include "ui/switch_row.h"
#include "widgets/color_picker_field.h"
#include "widgets/header_options.h"
#include "widgets/module_theme_picker.h"

#include <QAccessibleActionInterface>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <functional>

using namespace searchtest;

namespace {

const char* const kStockPath = "/symbol_search";
// Both train boards, departures and arrivals, search at this path.
const char* const kSncfPath = "/v1/coverage/sncf/places";
// The traffic and the reviews editors both search here, and by POST, so their replies must be
// registered under that method rather than GET.
const char* const kPlacesPath = "/v1/places:searchText";

// Three quotes, one for each way a result row builds its subtitle: with a country, with only an
// exchange, and with neither.
Json quotes()
{
    return Json::parse(R"({"status": "ok", "data": [
        {"symbol": "AIR", "instrument_name": "Airbus SE", "exchange": "Euronext", "country": "France"},
        {"symbol": "AIRI", "instrument_name": "Air Industries Group", "exchange": "NYSE"},
        {"symbol": "ZZ", "instrument_name": "Sans pays"}]})");
}

Json stations()
{
    // The raw string needs the delimiter j because the station names end in a parenthesis followed
    // by a quote, which would close a plain raw string.
    return Json::parse(R"j({"places": [
        {"id": "stop_area:SNCF:87471003", "name": "Rennes (Rennes)", "embedded_type": "stop_area"},
        {"id": "stop_area:SNCF:87686006", "name": "Paris Gare de Lyon (Paris)", "embedded_type": "stop_area"}]})j");
}

// Builds a reply with count places numbered from 1, so the result row at index r is "place-"
// followed by r + 1: a click on row 2 must give place-3, labelled "Lieu 3".
Json places(int count)
{
    // Starting from an explicit array keeps "places" an empty list when count is 0; a default Json
    // would be null.
    Json list = Json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back({{"id", "place-" + std::to_string(i)},
                        {"displayName", {{"text", "Lieu " + std::to_string(i)}}},
                        {"formattedAddress", std::to_string(i) + " place Bellecour, Lyon"}});
    return {{"places", list}};
}

// Makes a stored item for an editor to modify. A test that gives no id gets "item-7", which lets
// it check that saving keeps the id, whereas a newly added item is saved with an empty one.
PlaylistItem item(PlaylistItem::Fields fields)
{
    if (fields.id.isEmpty())
        fields.id = QStringLiteral("item-7");
    return PlaylistItem(std::move(fields));
}

// Extra fields of a stored item: "headerLogo", which the stock editor reads and writes back, and
// "note", which no editor tested with it keeps. The station and traffic editors drop both.
Json extraWithNote()
{
    return Json{{"headerLogo", true}, {"note", "gone"}};
}

class SearchEditors : public EditorTest {};

// ---- Shared search behaviour (shown through the stock editor) --------------------------

TEST_F(SearchEditors, StockNewItemSearchPickAndSave)
{
    server.setReply("GET", kStockPath, Reply::json(quotes()));
    // Passing no item opens the editor for adding; passing a stored item opens it for modifying,
    // which changes the title and the save button's text.
    auto* d = open<StockItemDialog>(std::nullopt);
    SearchPickPanel* panel = d->searchPanel();
    EXPECT_EQ(d->windowTitle(), "Ajouter un cours de bourse");
    EXPECT_EQ(d->saveButton()->text(), "Ajouter");
    EXPECT_FALSE(d->saveButton()->isEnabled());
    // Focus arrives through the event loop after the dialog is shown, so it is waited for instead
    // of being read at once.
    EXPECT_TRUE(waitUntil([panel] { return panel->field()->hasFocus(); }));
    EXPECT_EQ(panel->fieldLabel()->text(), "Entreprise ou titre");
    EXPECT_EQ(panel->field()->placeholderText(), "Ex. LVMH, Total, Apple");
    EXPECT_EQ(d->durationField()->text(), "10");
    EXPECT_TRUE(d->themePicker()->segment("dark")->isChecked());
    EXPECT_EQ(d->themePicker()->noteLabel()->font().pixelSize(), 11);
    EXPECT_FALSE(d->textField("Couleur de fond"));
    // The header switches line up with the other rows.
    EXPECT_EQ(d->headerOptions()->logoRow()->layout()->contentsMargins().left(), 0);
    EXPECT_EQ(d->headerOptions()->clockRow()->layout()->contentsMargins().left(), 0);

    // Typing alone never searches; a blank query does nothing.
    type(panel->field(), "Airbus");
    type(panel->field(), "   ");
    // The field now holds three spaces, because type() replaces the text. The click must leave the
    // panel idle and the request count at 0, which also proves that the earlier "Airbus" sent
    // nothing.
    QTest::mouseClick(panel->searchButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->isBusy());
    EXPECT_EQ(server.requestCount(), 0);

    // The spaces around the query are there on purpose: the server must receive the trimmed
    // "Airbus".
    search(panel, " Airbus ", true);
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests()[0].queryValue("symbol"), "Airbus");
    EXPECT_EQ(rowTitles(panel), (QStringList{"Airbus SE", "Air Industries Group", "Sans pays"}));
    // The country comes first, the exchange stands in when there is no country, and with neither
    // the separator stays with nothing after it, as in "ZZ — ".
    EXPECT_EQ(panel->resultRows()[0]->subtitle(), "AIR — France");
    EXPECT_EQ(panel->resultRows()[1]->subtitle(), "AIRI — NYSE");
    EXPECT_EQ(panel->resultRows()[2]->subtitle(), "ZZ — ");
    EXPECT_EQ(panel->resultRows()[0]->accessibleDescription(), "AIR — France");

    // Picking a row swaps the panel for the card and enables saving. The card shows the symbol
    // alone, without the country that the row had.
    QTest::mouseClick(panel->resultRows()[0], Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(d->pickedCard()->isVisible());
    EXPECT_EQ(d->pickedCard()->titleLabel()->text(), "Airbus SE");
    EXPECT_EQ(d->pickedCard()->subtitleLabel()->text(), "AIR");
    EXPECT_TRUE(d->saveButton()->isEnabled());

    const auto saved = save(d);
    ASSERT_TRUE(saved);
    // The two keys come from the overrides set in SetUp. No theme is written, since dark is the
    // default and is saved as an absent field. Json is an ordered_json, whose objects compare
    // member by member in sequence, so the order of the keys counts here too.
    const Json expected = Json::parse(R"({"id": "", "type": "stock", "durationSec": 10, "stockSymbol": "AIR",
        "stockLabel": "Airbus SE", "apiKey": "tdkey0123456789abcdef0123456789ab", "photoApiKey": "photokey-0123"})");
    EXPECT_EQ(saved->toJson(), expected) << saved->toJson().dump();
}

// Each editor's search button is a round magnifier beside its field, named
// "Rechercher" for the pointer's tooltip and for assistive technology, and
// searches on the accessible press as on a click.
TEST_F(SearchEditors, TheSearchButtonIsAMagnifierBesideItsField)
{
    server.setReply("GET", kStockPath, Reply::json(quotes()));
    // Functions rather than ready panels, because each open() destroys the dialog before it; four
    // panels collected in advance would leave three dangling pointers.
    const std::function<SearchPickPanel*()> editors[] = {
        [this] { return open<StockItemDialog>(std::nullopt)->searchPanel(); },
        [this] { return open<SncfItemDialog>(std::nullopt)->searchPanel(); },
        [this] { return open<TrafficItemDialog>(std::nullopt)->searchPanel(); },
        [this] { return open<GoogleReviewsItemDialog>(std::nullopt)->searchPanel(); },
    };
    for (const auto& openEditor : editors) {
        SearchPickPanel* panel = openEditor();
        SCOPED_TRACE(panel->fieldLabel()->text().toStdString());
        // The geometry checks below need a finished layout, so the window must be on screen before
        // any position is read.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->window()));
        QAbstractButton* button = panel->searchButton();
        EXPECT_TRUE(button->text().isEmpty());
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_EQ(button->toolTip(), "Rechercher");
        EXPECT_EQ(button->accessibleName(), "Rechercher");
        EXPECT_EQ(button->width(), button->height());
        // Both rectangles are mapped into the panel's coordinates, since the field and the button
        // may have different parents. QRect::right() is left + width - 1: a field at 0 with width
        // 200 ends at 199, so a button starting at 200 passes.
        const QRect field(panel->field()->mapTo(panel, QPoint(0, 0)), panel->field()->size());
        const QRect magnifier(button->mapTo(panel, QPoint(0, 0)), button->size());
        EXPECT_GE(magnifier.left(), field.right()) << "beside the field, on its right";
        EXPECT_NEAR(magnifier.center().y(), field.center().y(), 2) << "on the field's line";
    }
    // Nothing was searched in the loop above, so the single request counted below can only come
    // from the accessible press.
    SearchPickPanel* panel = open<StockItemDialog>(std::nullopt)->searchPanel();
    type(panel->field(), "Airbus");
    EXPECT_TRUE(a11y::doAction(panel->searchButton(), QAccessibleActionInterface::pressAction()));
    // Waits for the request to reach the server, not for its results to be shown.
    ASSERT_TRUE(waitUntil([this] { return server.requestCount() == 1; }));
}

TEST_F(SearchEditors, StockEditKeepsOnlyItsOwnFieldsAndFollowsTheSwitches)
{
    // "Light" with a capital is not a theme the editor recognises: it shows dark and saves no
    // theme. The missing label is covered as well, since the symbol "MC.PA" takes its place on the
    // card and in the saved item.
    const PlaylistItem stored = item({.type = PlaylistItemType::stock, .durationSec = 30, .bgColor = "#123456",
                                      .stockSymbol = "MC.PA", .theme = "Light", .extra = extraWithNote()});
    auto* d = open<StockItemDialog>(stored);
    EXPECT_EQ(d->windowTitle(), "Modifier le cours de bourse");
    EXPECT_EQ(d->saveButton()->text(), "Enregistrer");
    EXPECT_EQ(d->pickedCard()->titleLabel()->text(), "MC.PA");
    EXPECT_TRUE(d->themePicker()->segment("dark")->isChecked());
    EXPECT_TRUE(d->headerOptions()->logo());
    EXPECT_FALSE(d->headerOptions()->clock());

    auto saved = save(d);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->id(), "item-7");
    EXPECT_EQ(saved->stockLabel(), "MC.PA");
    EXPECT_EQ(saved->bgColor(), "#123456");
    EXPECT_EQ(saved->textColor(), std::nullopt);
    EXPECT_EQ(saved->theme(), std::nullopt);
    EXPECT_EQ(saved->durationSec(), 30);
    // The logo switch is kept because it is on. The clock switch is off and is left out rather
    // than written as false, and "note" is gone.
    EXPECT_EQ(saved->extra(), Json({{"headerLogo", true}}));

    // The background switch off: no colour, whatever the item had.
    d = open<StockItemDialog>(stored);
    auto* bgSwitch = uitest::buttonWithText<SwitchRow>(d, "Couleur de fond personnalisée");
    ASSERT_TRUE(bgSwitch);
    // toggle() flips the switch, so this turns the colour off only because the stored "#123456"
    // opened the editor with the switch on.
    bgSwitch->toggle();
    saved = save(d);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->bgColor(), std::nullopt);
}

TEST_F(SearchEditors, DurationRulesOfEachEditor)
{
    // Expected seconds for each text typed. Whole numbers from 1 up are accepted, with spaces
    // around them ignored; anything else gives the editor's own default of 10, 15 or 12. "12.5" is
    // refused rather than cut to 12, which the stock and station columns show with 10 and 15.
    const struct {
        const char* text;
        qint64 stock, station, place;
    } cases[] = {
        {" 12 ", 12, 12, 12}, {"1", 1, 1, 1}, {"0", 10, 15, 12}, {"-5", 10, 15, 12},
        {"abc", 10, 15, 12},  {"", 10, 15, 12}, {"12.5", 10, 15, 12},
    };
    // The stored items have what each editor needs to allow saving, and no duration, so a refused
    // text can only end in the editor's default.
    const PlaylistItem stock = item({.type = PlaylistItemType::stock, .stockSymbol = "AIR"});
    const PlaylistItem sncf = item({.type = PlaylistItemType::sncf, .stopAreaId = "stop"});
    const PlaylistItem reviews = item({.type = PlaylistItemType::googleReviews, .placeId = "p"});
    const PlaylistItem traffic = item({.type = PlaylistItemType::traffic, .trafficOriginPlaceId = "a",
                                       .trafficDestinationPlaceId = "b"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto durationOf = [&](ItemEditorDialog* d) {
            type(d->durationField(), c.text);
            const auto saved = save(d);
            // -1 stands for a save that gave no item or an item without a duration. No case
            // expects it, so both show up as a failed comparison.
            return saved ? saved->durationSec().value_or(-1) : -1;
        };
        EXPECT_EQ(durationOf(open<StockItemDialog>(stock)), c.stock);
        EXPECT_EQ(durationOf(open<SncfItemDialog>(sncf)), c.station);
        EXPECT_EQ(durationOf(open<GoogleReviewsItemDialog>(reviews)), c.place);
        EXPECT_EQ(durationOf(open<TrafficItemDialog>(traffic)), c.place);
    }
}

TEST_F(SearchEditors, EmptyAnswersFailuresAndOneSearchAtATime)
{
    auto* d = open<StockItemDialog>(std::nullopt);
    SearchPickPanel* panel = d->searchPanel();
    server.setReply("GET", kStockPath, Reply::json({{"status", "ok"}, {"data", Json::array()}}));
    search(panel, "rien");
    EXPECT_EQ(panel->errorLabel()->text(), "Aucun titre trouvé pour cette recherche.");
    EXPECT_TRUE(panel->errorLabel()->isVisible());
    EXPECT_EQ(panel->errorLabel()->accessibleName(), "Aucun titre trouvé pour cette recherche.");
    EXPECT_EQ(panel->errorLabel()->font().pixelSize(), 12);
    EXPECT_FALSE(panel->resultsArea()->isVisible());

    server.setReply("GET", kStockPath, Reply::json(quotes()));
    search(panel, "air");
    // The next successful search must hide the message left by the empty one.
    EXPECT_FALSE(panel->errorLabel()->isVisible());
    EXPECT_EQ(panel->resultRows().size(), 3);

    // A failure shows the client's French message and keeps the results.
    server.setReply("GET", kStockPath, Reply::text("oops", 500));
    search(panel, "panne");
    EXPECT_TRUE(panel->errorLabel()->text().startsWith("Recherche impossible (code 500)"))
        << panel->errorLabel()->text().toStdString();
    // The message is shown to the operator, so it must not contain any of the service keys.
    expectNoKey(panel->errorLabel()->text());
    EXPECT_EQ(panel->resultRows().size(), 3);
    // A reply that is no JSON at all: a French sentence, not the parser's.
    server.setReply("GET", kStockPath, Reply::text("<html>", 200));
    search(panel, "illisible");
    // The expected text comes from the client's own function, called without a status code,
    // because the reply itself was a 200 and only its content failed.
    EXPECT_EQ(panel->errorLabel()->text(), StockSearchApi::failureMessage(std::nullopt, "réponse illisible"));
    EXPECT_EQ(panel->resultRows().size(), 3);

    // While a search runs the button turns and is disabled; Enter starts no
    // second request, and the earlier results stay meanwhile.
    Reply slow = Reply::json(quotes());
    // The delay keeps the search running long enough for the checks below, which have to happen
    // before the answer arrives.
    slow.delay = std::chrono::milliseconds(400);
    server.setReply("GET", kStockPath, slow);
    // Earlier searches in this test have already been counted, so the check below compares with
    // this number rather than with 1.
    const int before = server.requestCount();
    type(panel->field(), "lent");
    // The button is clicked directly, because search() would wait for the end and the busy state
    // could no longer be observed.
    QTest::mouseClick(panel->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(panel->isBusy());
    EXPECT_FALSE(panel->searchButton()->isEnabled());
    EXPECT_FALSE(panel->errorLabel()->isVisible());
    EXPECT_EQ(panel->resultRows().size(), 3);
    QTest::keyClick(panel->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([panel] { return !panel->isBusy(); }));
    EXPECT_EQ(server.requestCount(), before + 1);
    EXPECT_TRUE(panel->searchButton()->isEnabled());

    // "Changer" brings the search back with the last query and no results.
    QTest::mouseClick(panel->resultRows()[1], Qt::LeftButton);
    QTest::mouseClick(qobject_cast<QPushButton*>(d->pickedCard()->changeButton()), Qt::LeftButton);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->field()->text(), "lent");
    EXPECT_TRUE(panel->resultRows().isEmpty());
    EXPECT_FALSE(d->saveButton()->isEnabled());
}

TEST_F(SearchEditors, ClosingDuringASearchGivesNothingAndShowsNothing)
{
    Reply slow = Reply::json(quotes());
    // The answer comes well after the click on cancel, so the dialog closes while its search is
    // still running.
    slow.delay = std::chrono::milliseconds(300);
    server.setReply("GET", kStockPath, slow);
    auto task = StockItemDialog::show(&window);
    // A QPointer turns null when its object is destroyed, which is how the last check sees that
    // the closed dialog is really gone.
    QPointer<StockItemDialog> d;
    ASSERT_TRUE(waitUntil([&] {
        // show() creates the dialog itself, outside the fixture's open(), so it has to be found
        // among the window's children once it is visible.
        d = window.findChild<StockItemDialog*>();
        return d && d->isVisible();
    }));
    type(d->searchPanel()->field(), "air");
    QTest::mouseClick(d->searchPanel()->searchButton(), Qt::LeftButton);
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    // A cancelled dialog ends its task with no item.
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    // Deferred deletions run here; before that the closed dialog may still exist and the pointer
    // need not be null.
    uitest::flushDeletes();
    EXPECT_FALSE(d);
}

// ---- Train boards ----------------------------------------------------------------------

TEST_F(SearchEditors, DeparturesAndArrivalsBoards)
{
    server.setReply("GET", kSncfPath, Reply::json(stations()));
    const struct {
        bool arrivals;
        const char* addTitle;
        const char* editTitle;
        PlaylistItemType type;
        const char* help;
    } boards[] = {
        {false, "Ajouter les départs SNCF", "Modifier les départs SNCF", PlaylistItemType::sncf,
         "Affiche les prochains départs de la gare, mis à jour automatiquement par l'écran — pas besoin de renvoyer "
         "le programme pour les garder à jour."},
        {true, "Ajouter les arrivées SNCF", "Modifier les arrivées SNCF", PlaylistItemType::sncfArrivals,
         "Affiche les prochaines arrivées de la gare, mises à jour automatiquement par l'écran — pas besoin de "
         "renvoyer le programme pour les garder à jour."},
    };
    for (const auto& b : boards) {
        SCOPED_TRACE(b.addTitle);
        // The explicit return type lets both branches give one pointer type: the arrivals dialog
        // is an SncfItemDialog, so the checks below serve both boards.
        const auto openBoard = [&](std::optional<PlaylistItem> initial) -> SncfItemDialog* {
            if (b.arrivals)
                return open<SncfArrivalsItemDialog>(std::move(initial));
            return open<SncfItemDialog>(std::move(initial));
        };
        SncfItemDialog* d = openBoard(std::nullopt);
        EXPECT_EQ(d->windowTitle(), b.addTitle);
        EXPECT_TRUE(uitest::showsText(d, b.help));
        EXPECT_EQ(d->durationField()->text(), "15");
        EXPECT_FALSE(d->saveButton()->isEnabled());
        search(d->searchPanel(), "Rennes");
        EXPECT_EQ(rowTitles(d->searchPanel()), (QStringList{"Rennes (Rennes)", "Paris Gare de Lyon (Paris)"}));
        QTest::mouseClick(d->searchPanel()->resultRows()[1], Qt::LeftButton);
        EXPECT_EQ(d->pickedCard()->titleLabel()->text(), "Paris Gare de Lyon (Paris)");
        // Light is written to the item as "theme", unlike the default dark, which leaves the field
        // out.
        QTest::mouseClick(d->themePicker()->segment("light"), Qt::LeftButton);
        auto saved = save(d);
        ASSERT_TRUE(saved);
        const Json expected{{"id", ""},
                            {"type", b.arrivals ? "sncf_arrivals" : "sncf"},
                            {"durationSec", 15},
                            {"stopAreaId", "stop_area:SNCF:87686006"},
                            {"stationLabel", "Paris Gare de Lyon (Paris)"},
                            {"apiKey", kKeys[1].toStdString()},
                            {"theme", "light"}};
        EXPECT_EQ(saved->toJson(), expected) << saved->toJson().dump();

        // A stored station without a name is "Gare"; other fields are gone.
        d = openBoard(item({.type = b.type, .stopAreaId = "stop_area:1", .theme = "sombre",
                            .extra = extraWithNote()}));
        EXPECT_EQ(d->windowTitle(), b.editTitle);
        EXPECT_EQ(d->pickedCard()->titleLabel()->text(), "Gare");
        EXPECT_TRUE(d->themePicker()->segment("dark")->isChecked());
        saved = save(d);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->id(), "item-7");
        EXPECT_EQ(saved->type(), b.type);
        EXPECT_EQ(saved->stationLabel(), "Gare");
        EXPECT_EQ(saved->theme(), std::nullopt);
        // Even "headerLogo" is dropped here, while the stock editor keeps it.
        EXPECT_EQ(saved->extra(), Json::object());

        // No station stored: the search shows and saving is off.
        d = openBoard(item({.type = b.type, .stopAreaId = ""}));
        EXPECT_TRUE(d->searchPanel()->isVisible());
        EXPECT_FALSE(d->saveButton()->isEnabled());
    }
    // Set after the loop, because both boards need the station list for their searches.
    server.setReply("GET", kSncfPath, Reply::json({{"places", Json::array()}}));
    auto* d = open<SncfItemDialog>(std::nullopt);
    search(d->searchPanel(), "nulle part");
    EXPECT_EQ(d->searchPanel()->errorLabel()->text(), "Aucune gare trouvée pour cette recherche.");
}

// ---- Traffic ---------------------------------------------------------------------------

TEST_F(SearchEditors, TrafficPicksTheStartThenTheArrival)
{
    server.setReply("POST", kPlacesPath, Reply::json(places(3)));
    // The start is missing and the arrival has an id but no label. The card therefore falls back
    // to "Arrivée" as its title, above the same word as its subtitle, and the panel asks for the
    // start.
    auto* d = open<TrafficItemDialog>(
        item({.type = PlaylistItemType::traffic, .trafficDestinationPlaceId = "dest", .extra = extraWithNote()}));
    SearchPickPanel* panel = d->searchPanel();
    EXPECT_EQ(d->windowTitle(), "Modifier le trafic routier");
    EXPECT_FALSE(d->originCard()->isVisible());
    EXPECT_TRUE(d->destinationCard()->isVisible());
    EXPECT_EQ(d->destinationCard()->titleLabel()->text(), "Arrivée");
    EXPECT_EQ(d->destinationCard()->subtitleLabel()->text(), "Arrivée");
    EXPECT_EQ(panel->fieldLabel()->text(), "Lieu de départ");
    EXPECT_FALSE(d->saveButton()->isEnabled());

    search(panel, "Part-Dieu");
    QTest::mouseClick(panel->resultRows()[0], Qt::LeftButton);
    EXPECT_EQ(d->origin()->id(), "place-1");
    // With both places set there is nothing left to search for, so the panel hides and saving is
    // allowed.
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(d->saveButton()->isEnabled());
    // Each "Changer" tells which place it changes.
    EXPECT_EQ(d->originCard()->changeButton()->accessibleDescription(), "Départ : Lieu 1");
    EXPECT_EQ(d->destinationCard()->changeButton()->accessibleDescription(), "Arrivée : Arrivée");

    // "Changer" on the start: its own text comes back, and the next pick is
    // the start again although the arrival is set.
    QTest::mouseClick(qobject_cast<QPushButton*>(d->originCard()->changeButton()), Qt::LeftButton);
    EXPECT_EQ(panel->fieldLabel()->text(), "Lieu de départ");
    EXPECT_EQ(panel->field()->text(), "Part-Dieu");
    // Both places are now being changed. The panel still fills the start first, so the pick from
    // "Perrache" becomes the origin, and only then does it ask for the arrival.
    QTest::mouseClick(qobject_cast<QPushButton*>(d->destinationCard()->changeButton()), Qt::LeftButton);
    search(panel, "Perrache");
    QTest::mouseClick(panel->resultRows()[2], Qt::LeftButton);
    EXPECT_EQ(d->origin()->id(), "place-3");
    EXPECT_EQ(panel->fieldLabel()->text(), "Lieu d'arrivée");
    // The arrival has had no search of its own yet, so its field starts empty instead of showing
    // "Perrache".
    EXPECT_EQ(panel->field()->text(), "");
    type(panel->field(), "Vaise");
    server.setReply("POST", kPlacesPath, Reply::json({{"places", Json::array()}}));
    search(panel, "Vaise");
    EXPECT_EQ(panel->errorLabel()->text(), "Aucun lieu trouvé pour cette recherche.");
    // Two places are enough here: row 1 gives place-2, distinct from the place-3 already chosen as
    // the start.
    server.setReply("POST", kPlacesPath, Reply::json(places(2)));
    search(panel, "Vaise");
    QTest::mouseClick(panel->resultRows()[1], Qt::LeftButton);
    EXPECT_FALSE(panel->error());

    const auto saved = save(d);
    ASSERT_TRUE(saved);
    // The duration is the default 12, since the stored item had none, and both extra fields are
    // gone.
    const Json expected{{"id", "item-7"},
                        {"type", "traffic"},
                        {"durationSec", 12},
                        {"trafficOriginPlaceId", "place-3"},
                        {"trafficOriginLabel", "Lieu 3"},
                        {"trafficDestinationPlaceId", "place-2"},
                        {"trafficDestinationLabel", "Lieu 2"},
                        {"apiKey", kKeys[0].toStdString()}};
    EXPECT_EQ(saved->toJson(), expected) << saved->toJson().dump();
}

TEST_F(SearchEditors, TrafficStoredPlacesWithoutLabels)
{
    auto* d = open<TrafficItemDialog>(item({.type = PlaylistItemType::traffic, .trafficOriginPlaceId = "a",
                                            .trafficDestinationPlaceId = "b", .theme = "light"}));
    // Both ids are stored, so the editor opens on its two cards and can be saved at once. The
    // default names shown for the missing labels are saved with the item.
    EXPECT_FALSE(d->searchPanel()->isVisible());
    EXPECT_TRUE(d->saveButton()->isEnabled());
    const auto saved = save(d);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->trafficOriginLabel(), "Départ");
    EXPECT_EQ(saved->trafficDestinationLabel(), "Arrivée");
    EXPECT_EQ(saved->theme(), "light");
}

// ---- Google reviews --------------------------------------------------------------------

TEST_F(SearchEditors, ReviewsPickChipsAndStoredValues)
{
    server.setReply("POST", kPlacesPath, Reply::json(places(2)));
    auto* d = open<GoogleReviewsItemDialog>(std::nullopt);
    EXPECT_EQ(d->windowTitle(), "Ajouter les avis Google");
    d->activateWindow();
    // A field has focus only in an active window, so without this wait the check below would pass
    // whatever the editor did. The short pause after it leaves time for a late focus change to
    // show.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(d->searchPanel()->field()->hasFocus());
    const auto headings = d->findChildren<QLabel*>();
    const auto heading = std::find_if(headings.begin(), headings.end(),
                                      [](QLabel* l) { return l->text() == "Avis affichés à la fois"; });
    // The iterator is dereferenced next, so a missing heading must stop the test here.
    ASSERT_NE(heading, headings.end());
    EXPECT_EQ((*heading)->font().pixelSize(), 13);
    EXPECT_EQ((*heading)->font().weight(), QFont::DemiBold);
    EXPECT_EQ(d->durationField()->text(), "12");
    const QList<ChoiceChip*> chips = d->perPageChips();
    ASSERT_EQ(chips.size(), 3);
    EXPECT_EQ(chips[0]->text(), "1 avis");
    EXPECT_EQ(chips[1]->text(), "2 avis côte à côte");
    EXPECT_EQ(chips[2]->text(), "4 avis côte à côte");
    // One review at a time is the choice when nothing is stored.
    EXPECT_TRUE(chips[0]->isSelected());
    EXPECT_FALSE(d->saveButton()->isEnabled());

    search(d->searchPanel(), "Boulangerie");
    QTest::mouseClick(d->searchPanel()->resultRows()[1], Qt::LeftButton);
    EXPECT_EQ(d->pickedCard()->subtitleLabel()->text(), "2 place Bellecour, Lyon");
    QTest::mouseClick(chips[2], Qt::LeftButton);
    QTest::mouseClick(chips[2], Qt::LeftButton);  // a second tap keeps it
    EXPECT_TRUE(chips[2]->isSelected());
    EXPECT_FALSE(chips[0]->isSelected());
    const auto saved = save(d);
    ASSERT_TRUE(saved);
    // The address on the card is not part of the saved item, which is why a reopened item has no
    // subtitle in the loop below.
    const Json expected{{"id", ""},           {"type", "google_reviews"}, {"durationSec", 12},
                        {"placeId", "place-2"}, {"businessName", "Lieu 2"}, {"reviewsPerPage", 4},
                        {"apiKey", kKeys[0].toStdString()}};
    EXPECT_EQ(saved->toJson(), expected) << saved->toJson().dump();

    // Pairs of a stored value and the index of the chip it selects: 2 gives chip 1 and 4 gives
    // chip 2, while 3 has no chip and falls back to the first, as does a missing value.
    for (const auto& [stored, chip] : {std::pair<std::optional<qint64>, int>{3, 0}, {std::nullopt, 0}, {4, 2}, {2, 1}}) {
        auto* e = open<GoogleReviewsItemDialog>(
            item({.type = PlaylistItemType::googleReviews, .placeId = "p", .reviewsPerPage = stored}));
        EXPECT_TRUE(e->perPageChips()[chip]->isSelected()) << chip;
        EXPECT_EQ(e->pickedCard()->titleLabel()->text(), "Entreprise");
        EXPECT_FALSE(e->pickedCard()->subtitleLabel()->isVisible());
    }
    server.setReply("POST", kPlacesPath, Reply::json({{"places", Json::array()}}));
    // The loop's open() calls destroyed the dialog d pointed to, so it is assigned again before
    // use.
    d = open<GoogleReviewsItemDialog>(std::nullopt);
    search(d->searchPanel(), "rien");
    EXPECT_EQ(d->searchPanel()->errorLabel()->text(), "Aucune entreprise trouvée pour cette recherche.");
}

}  // namespace
