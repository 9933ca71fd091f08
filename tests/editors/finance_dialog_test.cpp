/*
 * Drives the finance editor through its widgets and checks both what it shows and the item it
 * saves. Most tests open the editor on nothing or on an item built by finance(), click chips, rows
 * or fields, then save and read the settings back from the item's extra data under "finance".
 * Stored values are tested in two steps, first as the editor reads them and then as it writes
 * them, because some are corrected only on saving. The symbol search is answered by a fake server
 * whose reply has to be set before a query is typed. The last test reaches the editor through the
 * launcher and takes the item from its task.
 */
#include "search_pick_editors_fixture.h"

#include "editors/finance_dialog.h"
#include "editors/info_module_launcher.h"
#include "ui/choice_chip.h"
#include "ui/icon_button.h"
#include "ui/snack_bar.h"
#include "ui/switch_row.h"
#include "widgets/header_options.h"
#include "widgets/light_dark_picker.h"

#include <QApplication>
#include <QComboBox>
#include <QLayout>

using namespace searchtest;

namespace {

const char* const kStockPath = "/symbol_search";

// Builds a stored item the way the editor meets it: type unknown, with the raw type "finance"
// telling what it is. The "note" placed beside the settings is a key the editor has no use for, so
// a test can check that it comes through a save. The default of 25 seconds differs from the
// editor's own 20.
PlaylistItem finance(const Json& settings, std::optional<qint64> duration = 25, Json extra = Json::object())
{
    extra["finance"] = settings;
    extra["note"] = "kept";
    return PlaylistItem(PlaylistItem::Fields{.id = "fin-1", .type = PlaylistItemType::unknown, .rawType = "finance",
                                             .durationSec = duration, .extra = extra});
}

// Nine quotes, one more than the panel shows. The first has a name too long for a label, and the
// order matters because the tests pick results by row number.
Json quotes()
{
    return Json::parse(R"({"status": "ok", "data": [
        {"symbol": "MC", "instrument_name": "LVMH Moët Hennessy Louis Vuitton SE", "country": "France"},
        {"symbol": "AIR", "instrument_name": "Airbus SE", "country": "France"},
        {"symbol": "TTE", "instrument_name": "TotalEnergies SE", "country": "France"},
        {"symbol": "ORA", "instrument_name": "Orange", "country": "France"},
        {"symbol": "X24", "instrument_name": "Exactly twenty-four chr", "country": "France"},
        {"symbol": "S6", "instrument_name": "Six", "country": "France"},
        {"symbol": "S7", "instrument_name": "Seven", "country": "France"},
        {"symbol": "S8", "instrument_name": "Eight", "country": "France"},
        {"symbol": "S9", "instrument_name": "Nine", "country": "France"}]})");
}

QStringList visibleChips(const FinanceDialog* d, const QList<FinanceDialog::Choice>& choices, bool crypto)
{
    QStringList codes;
    for (const auto& c : choices) {
        ChoiceChip* chip = crypto ? d->cryptoChip(c.code) : d->currencyChip(c.code);
        if (chip && chip->isVisible())
            codes << c.code;
    }
    return codes;
}

class FinanceDialogTest : public EditorTest {
protected:
    FinanceDialog* openFinance(std::optional<PlaylistItem> item) { return open<FinanceDialog>(std::move(item)); }

    // Gives null JSON when nothing was saved, so that a comparison fails with a readable value
    // instead of reading an empty optional. An item saved without "finance" makes at() throw.
    static Json settingsOf(const std::optional<PlaylistItem>& saved)
    {
        return saved ? saved->extra().at("finance") : Json();
    }
};

TEST_F(FinanceDialogTest, NewItemDefaultsAndWireForm)
{
    FinanceDialog* d = openFinance(std::nullopt);
    EXPECT_EQ(d->windowTitle(), "Ajouter : Finance");
    EXPECT_EQ(d->saveButton()->text(), "Enregistrer");
    EXPECT_EQ(d->textField("Titre")->text(), "Marchés du jour");
    EXPECT_EQ(d->stocksHeading()->text(), "Bourse (0 sur 4)");
    EXPECT_FALSE(d->stockRows()->isVisible());  // no empty gap under the heading
    EXPECT_EQ(d->headerOptions()->logoRow()->layout()->contentsMargins().left(), 0);
    EXPECT_EQ(d->currenciesHeading()->text(), "Devises (4 sur 6)");
    EXPECT_EQ(d->cryptoHeading()->text(), "Cryptomonnaies (3 sur 6)");
    EXPECT_EQ(d->baseBox()->currentData().toString(), "EUR");
    EXPECT_EQ(d->baseNote()->text(), "Taux pour 1 € (ex. 1 € = 1,12 $) ; or, argent et cryptos en euros.");
    // The reference currency has no chip on show, as a rate of the euro against itself would say
    // nothing; EUR is the reference of a new item.
    EXPECT_FALSE(d->currencyChip("EUR")->isVisible());
    EXPECT_TRUE(d->currencyChip("USD")->isSelected());
    EXPECT_FALSE(d->currencyChip("CAD")->isSelected());
    // The chip shows a readable name, and the tooltip keeps the code it stands for.
    EXPECT_EQ(d->currencyChip("XAU")->text(), "Or (once)");
    EXPECT_EQ(d->currencyChip("XAU")->toolTip(), "XAU");
    EXPECT_TRUE(d->cryptoChip("SOL")->isSelected());
    EXPECT_TRUE(d->themePicker()->chip("dark")->isSelected());
    EXPECT_EQ(d->durationField()->text(), "20");
    EXPECT_FALSE(d->emptyNote()->isVisible());
    EXPECT_TRUE(d->saveButton()->isEnabled());

    const auto saved = save(d);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->id(), "");
    EXPECT_EQ(saved->rawType(), "finance");
    EXPECT_EQ(saved->durationSec(), 20);
    const Json expected = Json::parse(R"({"title": "Marchés du jour", "stocks": [],
        "currencies": ["USD", "GBP", "CHF", "JPY"], "crypto": ["BTC", "ETH", "SOL"], "theme": "dark",
        "apiKey": "tdkey0123456789abcdef0123456789ab"})");
    // Compares the whole of the extra data, so a default must not be written: no "base" for EUR,
    // no "bg" for the standard background and no header options.
    EXPECT_EQ(saved->extra(), Json({{"finance", expected}})) << saved->extra().dump();
}

TEST_F(FinanceDialogTest, StoredValuesAreReadWithTheirGuardsAndUnknownKeysSurvive)
{
    // Each list mixes usable and unusable entries. Of the stocks, an empty label becomes the
    // symbol, " MC " keeps its spaces, and the entries with an empty symbol, no symbol or a bare
    // string are dropped. Of the currencies, " gbp " is read as GBP, while the empty text and the
    // number are dropped. The crypto value is no array and gives an empty list, and "Light" with a
    // capital falls back to dark.
    const Json settings = Json::parse(R"({"note": 1, "title": "", "stocks": [{"symbol": "AIR", "label": ""},
        {"symbol": " MC ", "label": "LVMH"}, {"symbol": ""}, {"label": "x"}, "TTE"],
        "currencies": [" gbp ", "", "usd", "XYZ", 5], "base": "USD", "crypto": "BTC", "theme": "Light",
        "bg": "#0a1a2e"})");
    FinanceDialog* d = openFinance(finance(settings, 2, Json{{"headerClock", true}}));
    EXPECT_EQ(d->windowTitle(), "Finance");
    EXPECT_EQ(d->textField("Titre")->text(), "");
    // A Stock is written label first and symbol second, the reverse of the stored JSON above.
    EXPECT_EQ(d->stocks(), (QList<FinanceDialog::Stock>{{"AIR", "AIR"}, {"LVMH", " MC "}}));
    // The reference currency is dropped from the list; a code without a chip
    // of its own still shows, so that it can be taken out.
    EXPECT_EQ(d->currencies(), (QStringList{"GBP", "XYZ"}));
    EXPECT_TRUE(d->crypto().isEmpty());
    EXPECT_EQ(d->base(), "USD");
    EXPECT_EQ(d->baseNote()->text(), "Prix de chaque devise, de l’or et des cryptos dans cette monnaie.");
    EXPECT_FALSE(d->currencyChip("USD")->isVisible());
    EXPECT_TRUE(d->currencyChip("EUR")->isVisible());
    ASSERT_TRUE(d->currencyChip("XYZ"));
    EXPECT_TRUE(d->currencyChip("XYZ")->isVisible());
    EXPECT_TRUE(d->themePicker()->chip("dark")->isSelected());
    EXPECT_TRUE(d->headerOptions()->clock());
    // The stored 2 seconds is shown as it is and becomes 20 only on saving. The empty title
    // behaves alike: blank in the field, replaced by the default text in the saved item.
    EXPECT_EQ(d->durationField()->text(), "2");

    // A chip made just for an unknown code goes away once it is deselected, so XYZ cannot be
    // chosen again.
    QTest::mouseClick(d->currencyChip("XYZ"), Qt::LeftButton);
    EXPECT_EQ(d->currencies(), (QStringList{"GBP"}));
    EXPECT_FALSE(d->currencyChip("XYZ")->isVisible());

    const auto saved = save(d);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->id(), "fin-1");
    EXPECT_EQ(saved->durationSec(), 20);
    EXPECT_EQ(saved->extra().at("note"), "kept");
    EXPECT_EQ(saved->extra().at("headerClock"), true);
    // The clock option was stored and is kept; the logo option was not, and saving must not add
    // it.
    EXPECT_FALSE(saved->extra().contains("headerLogo"));
    // The unknown "note" inside the settings survives, the background is rewritten in capitals,
    // and "base" is present because USD is not the default.
    const Json expected = Json::parse(R"({"note": 1, "title": "Marchés du jour",
        "stocks": [{"symbol": "AIR", "label": "AIR"}, {"symbol": " MC ", "label": "LVMH"}],
        "currencies": ["GBP"], "base": "USD", "crypto": [], "theme": "dark", "bg": "#0A1A2E",
        "apiKey": "tdkey0123456789abcdef0123456789ab"})");
    EXPECT_EQ(settingsOf(saved), expected) << settingsOf(saved).dump();
}

TEST_F(FinanceDialogTest, BaseCurrencyAndBackgroundRules)
{
    // Unlike the currency list, the reference is not put into capitals: "usd" falls back to EUR,
    // as does the number 3, while XOF is accepted. The background counts as custom unless it is
    // missing or spelt exactly #0A1A2E, so the same colour in lower case turns the switch on.
    const struct {
        Json stored;
        const char* base;
        bool customBg;
    } cases[] = {
        {{{"base", "usd"}, {"bg", "#0A1A2E"}}, "EUR", false},
        {{{"base", "USD"}, {"bg", "#0a1a2e"}}, "USD", true},
        {{{"base", 3}, {"bg", "#112233"}}, "EUR", true},
        {{{"base", "XOF"}}, "XOF", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        FinanceDialog* d = openFinance(finance(c.stored));
        EXPECT_EQ(d->base(), c.base);
        EXPECT_EQ(uitest::buttonWithText<SwitchRow>(d, "Couleur de fond personnalisée")->isChecked(), c.customBg);
    }

    FinanceDialog* d = openFinance(finance({{"currencies", {"USD", "JPY"}}, {"bg", "#0A1A2E"}}));
    // Making USD the reference takes it out of the chosen currencies, so the count falls from 2 to
    // 1, and the EUR chip appears in its place.
    d->baseBox()->setCurrentIndex(d->baseBox()->findData("USD"));
    EXPECT_EQ(d->currencies(), (QStringList{"JPY"}));
    EXPECT_FALSE(d->currencyChip("USD")->isVisible());
    EXPECT_TRUE(d->currencyChip("EUR")->isVisible());
    EXPECT_EQ(d->currenciesHeading()->text(), "Devises (1 sur 6)");
    d->baseBox()->setCurrentIndex(d->baseBox()->findData("EUR"));
    // Going back to EUR does not choose USD again: the removal is final, not just hidden while USD
    // is the reference.
    EXPECT_EQ(d->currencies(), (QStringList{"JPY"}));
    const auto saved = save(d);
    // Both are back at their defaults, and a default is expressed by leaving the key out.
    EXPECT_FALSE(settingsOf(saved).contains("base"));
    EXPECT_FALSE(settingsOf(saved).contains("bg"));
}

TEST_F(FinanceDialogTest, SixPerColumnAndAtLeastOneEntry)
{
    FinanceDialog* d = openFinance(std::nullopt);
    // A new item starts with four currencies, so these two fill the column to its limit of six.
    for (const char* code : {"CAD", "AUD"})
        QTest::mouseClick(d->currencyChip(code), Qt::LeftButton);
    EXPECT_EQ(d->currencies().size(), 6);
    QTest::mouseClick(d->currencyChip("CNY"), Qt::LeftButton);
    // The seventh is refused and pushes none of the others out. The list also shows that the order
    // is that of choosing, with CAD and AUD at the end.
    EXPECT_EQ(d->currencies(), (QStringList{"USD", "GBP", "CHF", "JPY", "CAD", "AUD"}));
    ASSERT_TRUE(SnackBar::current(d));
    EXPECT_EQ(SnackBar::current(d)->text(), "6 au plus par colonne.");
    EXPECT_FALSE(d->currencyChip("CNY")->isSelected());

    // A copy of the list, because each click below removes an entry from the editor's own.
    const QStringList chosen = d->currencies();
    for (const QString& code : chosen)
        QTest::mouseClick(d->currencyChip(code), Qt::LeftButton);
    // These are the three a new item starts with. With the currencies gone and no stock chosen,
    // the editor is now empty and saving is blocked.
    for (const char* code : {"BTC", "ETH", "SOL"})
        QTest::mouseClick(d->cryptoChip(code), Qt::LeftButton);
    EXPECT_FALSE(d->saveButton()->isEnabled());
    EXPECT_TRUE(d->emptyNote()->isVisible());
    EXPECT_EQ(d->emptyNote()->text(), "Choisissez au moins un titre, une devise ou une cryptomonnaie.");
    // One entry in any of the three groups is enough; here a single cryptocurrency unlocks saving.
    QTest::mouseClick(d->cryptoChip("XRP"), Qt::LeftButton);
    EXPECT_TRUE(d->saveButton()->isEnabled());
    EXPECT_FALSE(d->emptyNote()->isVisible());

    // Three seconds is the shortest duration kept. A smaller one is not raised to 3 but replaced
    // by the default, so "2" gives 20 and " 3 " gives 3 once the spaces are ignored.
    const struct {
        const char* text;
        qint64 duration;
    } durations[] = {{"2", 20}, {"0", 20}, {"abc", 20}, {"", 20}, {" 3 ", 3}};
    for (const auto& c : durations) {
        d = openFinance(std::nullopt);
        type(d->durationField(), c.text);
        EXPECT_EQ(save(d)->durationSec(), c.duration) << c.text;
    }
}

TEST_F(FinanceDialogTest, QuotesFromTheSymbolSearch)
{
    server.setReply("GET", kStockPath, Reply::json(quotes()));
    FinanceDialog* d = openFinance(std::nullopt);
    SearchPickPanel* panel = d->searchPanel();
    EXPECT_EQ(panel->fieldLabel()->text(), "Ajouter un titre ou un indice");
    EXPECT_EQ(panel->field()->placeholderText(), "Ex. LVMH, TotalEnergies, Apple");
    search(panel, "fr", true);
    // The reply holds nine quotes, and the ninth is cut off.
    EXPECT_EQ(panel->resultRows().size(), 8);
    EXPECT_EQ(panel->resultRows()[0]->subtitle(), "MC — France");

    // A name over 24 characters gives way to the symbol; 24 is kept.
    QTest::mouseClick(panel->resultRows()[0], Qt::LeftButton);
    EXPECT_TRUE(panel->resultRows().isEmpty());
    EXPECT_EQ(panel->field()->text(), "");
    search(panel, "fr");
    // Row 4 is the fifth quote, X24, whose name is kept as its label, whereas the first pick shows
    // MC for both label and symbol.
    QTest::mouseClick(panel->resultRows()[4], Qt::LeftButton);
    EXPECT_EQ(d->stocks(), (QList<FinanceDialog::Stock>{{"MC", "MC"}, {"Exactly twenty-four chr", "X24"}}));

    // The same symbol again adds nothing but still clears the search.
    search(panel, "fr");
    QTest::mouseClick(panel->resultRows()[0], Qt::LeftButton);
    EXPECT_EQ(d->stocks().size(), 2);
    EXPECT_TRUE(panel->resultRows().isEmpty());
    EXPECT_EQ(panel->field()->text(), "");

    // Rows 1 and 2 are AIR and TTE, which take the list from two to four. Picking empties the
    // results, so each row needs a search of its own. At four the search panel hides, as nothing
    // more can be added.
    for (int row : {1, 2}) {
        search(panel, "fr");
        QTest::mouseClick(panel->resultRows()[row], Qt::LeftButton);
    }
    EXPECT_EQ(d->stocksHeading()->text(), "Bourse (4 sur 4)");
    EXPECT_FALSE(panel->isVisible());

    // "Retirer" brings the search back.
    uitest::flushDeletes();
    // findChildren also returns widgets still waiting to be deleted, so rows left over from
    // earlier rebuilds have to be gone before the buttons are counted.
    const QList<IconButton*> removes = d->stockRows()->findChildren<IconButton*>();
    ASSERT_EQ(removes.size(), 4);
    EXPECT_EQ(removes[0]->accessibleName(), "Retirer");
    EXPECT_EQ(removes[0]->accessibleDescription(), "MC");
    EXPECT_EQ(d->stockRows()->findChildren<ListRow*>()[1]->accessibleDescription(), "X24");
    // The order is MC, X24, AIR, TTE. Taking out the second moves AIR up to index 1, and with
    // three left the panel returns.
    QTest::mouseClick(removes[1], Qt::LeftButton);
    EXPECT_EQ(d->stocks().size(), 3);
    EXPECT_EQ(d->stocks()[1].symbol, "AIR");
    EXPECT_TRUE(panel->isVisible());

    // A successful reply with no rows must still tell the user that nothing was found.
    server.setReply("GET", kStockPath, Reply::json({{"status", "ok"}, {"data", Json::array()}}));
    search(panel, "rien");
    EXPECT_EQ(panel->errorLabel()->text(), "Aucun titre trouvé pour cette recherche.");
}

TEST_F(FinanceDialogTest, RenamingAQuote)
{
    FinanceDialog* d = openFinance(finance({{"stocks", {{{"symbol", "AIR"}, {"label", "Airbus"}}}}}));
    // Renames the only quote through the name dialog. The answer is arranged before the click,
    // because the dialog opens in response to it. The row is looked up afresh each time, and the
    // flush at the end keeps a replaced row from being found by the next call.
    const auto renameTo = [&](const QString& text) {
        uitest::whenModal([text](QWidget* modal) {
            auto* field = modal->findChild<QLineEdit*>();
            ASSERT_TRUE(field);
            EXPECT_EQ(modal->windowTitle(), "Nom affiché");
            EXPECT_EQ(field->maxLength(), 24);
            type(field, text);
            QTest::mouseClick(uitest::buttonWithText<QPushButton>(modal, "OK"), Qt::LeftButton);
        });
        QTest::mouseClick(d->stockRows()->findChildren<ListRow*>().first(), Qt::LeftButton);
        // Checks the title as well as the presence of a modal widget, since another modal window
        // may become the active one when the name dialog closes.
        ASSERT_TRUE(waitUntil([] { return !QApplication::activeModalWidget() ||
                                          QApplication::activeModalWidget()->windowTitle() != "Nom affiché"; }));
        uitest::flushDeletes();
    };
    // A blank name is ignored and the old label stays; the next call shows that spaces around a
    // real name are trimmed. The symbol AIR is untouched by either.
    renameTo("   ");
    EXPECT_EQ(d->stocks()[0].label, "Airbus");
    renameTo("  Airbus Group ");
    EXPECT_EQ(d->stocks(), (QList<FinanceDialog::Stock>{{"Airbus Group", "AIR"}}));
}

TEST_F(FinanceDialogTest, TheLauncherOpensItForFinanceOnly)
{
    EXPECT_TRUE(hasInfoModuleEditor("finance"));
    // A similar type name is not enough: the launcher matches "finance" alone and has no editor
    // for this one.
    EXPECT_FALSE(hasInfoModuleEditor("round_finance"));
    auto task = showInfoModuleDialog(&window, "finance", finance({{"crypto", {"BTC"}}}));
    // The test does not own this dialog, and a QPointer turns null if the dialog is deleted.
    QPointer<FinanceDialog> d;
    // The launcher hands back only a task, so the dialog is found among the window's children once
    // it is on show.
    ASSERT_TRUE(waitUntil([&] {
        d = window.findChild<FinanceDialog*>();
        return d && d->isVisible();
    }));
    EXPECT_EQ(d->crypto(), (QStringList{"BTC"}));
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    // The task ends with the item only after the dialog has been submitted, so the click has to
    // come first.
    const auto saved = runTask(std::move(task));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->id(), "fin-1");
    EXPECT_EQ(saved->extra().at("finance").at("crypto"), Json({"BTC"}));
}

}  // namespace
