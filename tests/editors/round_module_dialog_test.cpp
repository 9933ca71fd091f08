/*
 * Drives RoundModuleDialog through its own fields and buttons and checks what a user would get:
 * how it opens, when it may be saved, what it saves and what its round preview draws. The table
 * tests share one path: a row opens a new dialog, with a stored item when one is edited or nothing
 * for a new module, may make an edit, then compares getters, the saved item or the preview. The
 * shared fixture supplies open, save and the parent window, and has to be set up after the
 * configuration keys. Saving comes last in a row, since it reads whatever the edits left in the
 * dialog.
 */
#include "config/app_config.h"
#include "support/coro_test_helpers.h"
#include "support/test_platform.h"
#include "ui/choice_chip.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/switch_row.h"
#include "ui/ui_test_helpers.h"
#include "widgets/color_picker_field.h"
#include "editors/round_module_dialog.h"
#include "editors/round_preview_frame.h"
#include "round_dialog_test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using Json = nlohmann::ordered_json;
using Found = RoundModuleDialog::Found;

// Known keys, so that the saving tests can compare a module's "apiKey" exactly: the Google one
// goes to reviews, the second to the stock dial and the third to the horoscope.
const char* const kGoogleKey = "AIzaFakeGoogleKey0123456789abcdefghijk";
const char* const kTwelveKey = "tdkey0123456789abcdef0123456789ab";
const char* const kHoroscopeKey = "horoscope-key-0123";

using roundtest::stored;
using roundtest::type;

// Adds to the shared dialog fixture the configuration keys, a test platform and two helpers. The
// test framework builds a fresh fixture for each test, so nothing a test sets on these members
// reaches the next one.
class RoundModuleDialogTest : public roundtest::DialogTest<RoundModuleDialog> {
protected:
    void SetUp() override
    {
        // The overrides come before the base SetUp, so that whatever it prepares already sees
        // these keys.
        AppConfig::setOverride("google_api_key", kGoogleKey);
        AppConfig::setOverride("twelve_data_key", kTwelveKey);
        AppConfig::setOverride("horoscope_key", kHoroscopeKey);
        DialogTest::SetUp();
    }

    // Finds a button by its visible French label and clicks it, so a change of wording in the
    // dialog breaks the tests that use it. The ASSERT leaves only this helper: after a missing
    // button the calling test goes on and may report further failures.
    static void click(QWidget* root, const QString& text)
    {
        QAbstractButton* button = uitest::buttonWithText(root, text);
        ASSERT_NE(button, nullptr) << text.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // A small picture at `path`.
    static void picture(const QString& path, const QColor& color)
    {
        // Twice as wide as high and of one flat colour, so any pixel taken from inside the drawn
        // logo has that colour, however the picture was scaled.
        QImage image(QSize(20, 10), QImage::Format_RGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(path, "PNG"));
    }

    // Its documentsDir() is where the tests write their logo pictures.
    TestPlatform platform;
};

// ---- Opening ----------------------------------------------------------------------

TEST_F(RoundModuleDialogTest, TitlesDurationsAndColours)
{
    // One module type with what its dialog shows before any edit. Colours are written alpha first,
    // 0xFFRRGGBB, because the getters are compared through rgba(), which includes the alpha.
    struct Case {
        const char* rawType;
        const char* title;
        const char* duration;
        QRgb bg, ink, accent;
    };
    // The last row is a type without a title of its own: the dialog still opens, under a general
    // title and with default colours.
    const Case cases[] = {
        {"round_countdown", "Compte à rebours rond", "15", 0xFF5A1A2B, 0xFFFFFFFF, 0xFFF6C453},
        {"round_kpi", "Chiffre-clé en jauge", "15", 0xFF0C261C, 0xFFFFFFFF, 0xFF2FD08A},
        {"round_reviews", "Avis Google en étoiles", "15", 0xFFE9EEF3, 0xFF13324A, 0xFFF5B400},
        {"round_qr", "QR code rond", "15", 0xFFF0A71F, 0xFF13324A, 0xFF13324A},
        {"round_message", "Message court", "15", 0xFF050505, 0xFFFFFFFF, 0xFFF6C453},
        {"round_brand", "Écran de marque", "15", 0xFF143252, 0xFFFFFFFF, 0xFFFFFFFF},
        {"round_stock", "Cadran Bourse", "15", 0xFF0A1A2E, 0xFFFFFFFF, 0xFF2FD08A},
        {"round_finance", "Cours des monnaies (rond)", "20", 0xFF0A1A2E, 0xFFFFFFFF, 0xFF2FD08A},
        {"round_horoscope", "Horoscope (rond)", "36", 0xFF000C1A, 0xFFE7E9EC, 0xFFD8AE73},
        {"round_other", "Élément rond", "15", 0xFF0E2740, 0xFFFFFFFF, 0xFFF4B331},
    };
    for (const Case& c : cases) {
        // Names the row in each failure message below, which would otherwise give only the line
        // shared by all rows.
        SCOPED_TRACE(c.rawType);
        RoundModuleDialog* d = open(c.rawType);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Ajouter : ") + QString::fromUtf8(c.title));
        EXPECT_EQ(d->durationField()->text(), c.duration);
        EXPECT_EQ(d->background().rgba(), c.bg);
        EXPECT_EQ(d->ink().rgba(), c.ink);
        EXPECT_EQ(d->accent().rgba(), c.accent);
        // A new module starts on the automatic background; the second half of the loop shows that
        // a stored "bg" turns it off.
        EXPECT_TRUE(d->autoBackground());
        EXPECT_TRUE(d->rotate());
        // Each text key the dialog declares for a type must have a field, because the other tests
        // call field(key)-> without checking for null.
        for (const QString& key : RoundModuleDialog::textKeys(c.rawType))
            EXPECT_NE(d->field(key), nullptr) << key.toStdString();

        // An edited module keeps its duration and title without "Ajouter : ";
        // colours it stores win, unreadable ones fall back.
        d = open(c.rawType, stored(c.rawType, {{"bg", "#123456"}, {"ink", "zz"}, {"accent", 7}, {"rotate", false}}));
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8(c.title));
        // The duration stored() gives when the row passes none; it differs from the defaults 15,
        // 20 and 36, so a dialog that ignored the item would be noticed.
        EXPECT_EQ(d->durationField()->text(), "25");
        EXPECT_EQ(d->background().rgba(), 0xFF123456);
        // "zz" is not a colour and 7 is not even a string, so ink and accent return to the
        // defaults of the type, while the readable "#123456" becomes opaque 0xFF123456.
        EXPECT_EQ(d->ink().rgba(), c.ink);
        EXPECT_EQ(d->accent().rgba(), c.accent);
        EXPECT_FALSE(d->autoBackground());
        EXPECT_FALSE(d->rotate());
    }
}

// Separates a new module, which may start with a suggested text, from a stored one, which shows
// what was saved and never the suggestion.
TEST_F(RoundModuleDialogTest, StartingTexts)
{
    // Only the keys listed in texts are compared, so a row may leave out fields it is not about.
    struct Case {
        const char* name;
        const char* rawType;
        std::optional<PlaylistItem> item;
        QMap<QString, QString> texts;
    };
    // "Scannez-moi" appears only when there is no item: a stored QR code without "top" opens with
    // an empty field, just as one saved with "". Blanks around a text are kept on opening, blanks
    // alone become empty, and a number such as 12 is treated as no text.
    const Case cases[] = {
        {"a new QR code", "round_qr", std::nullopt, {{"url", ""}, {"top", "Scannez-moi"}, {"bottom", ""}}},
        {"a QR code saved with an empty top", "round_qr", stored("round_qr", {{"url", "https://a.fr"}, {"top", ""}}),
         {{"url", "https://a.fr"}, {"top", ""}, {"bottom", ""}}},
        {"a QR code saved without a top", "round_qr", stored("round_qr", {{"url", "https://a.fr"}}),
         {{"url", "https://a.fr"}, {"top", ""}, {"bottom", ""}}},
        {"texts with blanks, blanks only, and of the wrong kind", "round_message",
         stored("round_message", {{"big", " -30 % "}, {"subtitle", "   "}, {"small", 12}}),
         {{"big", " -30 % "}, {"subtitle", ""}, {"small", ""}, {"ring", ""}}},
        {"a brand screen", "round_brand", stored("round_brand", {{"ring", "Depuis 1998"}, {"label", "Chez Paul"}}),
         {{"ring", "Depuis 1998"}, {"label", "Chez Paul"}}},
        {"a stored text over the limit is not cut", "round_message",
         stored("round_message", {{"big", "-20 % sur tout"}, {"subtitle", "x"}}),
         {{"big", "-20 % sur tout"}, {"subtitle", "x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoundModuleDialog* d = open(c.rawType, c.item);
        for (auto it = c.texts.begin(); it != c.texts.end(); ++it)
            EXPECT_EQ(d->field(it.key())->text(), it.value()) << it.key().toStdString();
    }

    // Typing stops at the limit: 12 characters for the big text.
    RoundModuleDialog* d = open("round_message");
    // The phrase has 15 characters, so the last three, "SIN", are refused. The limit applies to
    // typing only: the table above opens a stored text of 14 characters whole.
    QTest::keyClicks(d->field("big"), "NOUVEAU MAGASIN");
    EXPECT_EQ(d->field("big")->text(), "NOUVEAU MAGA");
    const auto labels = d->findChildren<QLabel*>();
    // The counter is searched for by its text among all the labels, so this checks that one shows
    // 12 of 12, not where it stands.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "12/12"; }))
        << "the counter";
}

// Checks the choices other than free texts: base and currencies, countdown mode and time, theme,
// and the place or stock already picked.
TEST_F(RoundModuleDialogTest, StartingChoices)
{
    struct Case {
        const char* name;
        const char* rawType;
        std::optional<PlaylistItem> item;
        // Holds the checks themselves rather than expected values, since each module type is read
        // through different getters.
        std::function<void(RoundModuleDialog*)> expect;
    };
    const Case cases[] = {
        {"a new currency module", "round_finance", std::nullopt,
         [](RoundModuleDialog* d) {
             // The default base and the three currencies are for a new module only. A stored one
             // without a "currencies" list opens with none, as the row with the base CHF shows.
             EXPECT_EQ(d->base(), "EUR");
             EXPECT_EQ(d->chosenCurrencies(), (QStringList{"USD", "GBP", "CHF"}));
             EXPECT_TRUE(d->chosenCryptos().isEmpty());
         }},
        {"a currency module with an unknown base and odd lists", "round_finance",
         stored("round_finance", {{"base", "JPY"}, {"currencies", {"USD", 3, "SEK"}}, {"crypto", "BTC"}}),
         [](RoundModuleDialog* d) {
             // JPY is not a base the dialog offers, so it falls back to EUR.
             EXPECT_EQ(d->base(), "EUR");
             // The list is filtered entry by entry: 3 is skipped and the codes around it stay, in
             // order.
             EXPECT_EQ(d->chosenCurrencies(), (QStringList{"USD", "SEK"}));
             // "BTC" here is a bare string and not a list, so it counts as no choice instead of
             // being read as one crypto.
             EXPECT_TRUE(d->chosenCryptos().isEmpty());
         }},
        {"a currency module with a base of the list", "round_finance",
         stored("round_finance", {{"base", "CHF"}, {"crypto", {"ETH"}}}),
         [](RoundModuleDialog* d) {
             EXPECT_EQ(d->base(), "CHF");
             EXPECT_TRUE(d->chosenCurrencies().isEmpty());
             EXPECT_EQ(d->chosenCryptos(), QStringList{"ETH"});
         }},
        {"a daily countdown at 7:5", "round_countdown", stored("round_countdown", {{"mode", "daily"}, {"target", "7:5"}}),
         [](RoundModuleDialog* d) {
             EXPECT_EQ(d->mode(), "daily");
             // Hour and minute are read as numbers and padded to two digits, so "7:5" becomes
             // 07:05. In the rows below "9" gives 09:00, and a word gives the default 18:00.
             EXPECT_EQ(d->dailyLabel(), "07:05");
             // The daily time and the dated target are kept apart: in daily mode target() stays
             // empty even though the settings have a "target".
             EXPECT_EQ(d->target(), std::nullopt);
             EXPECT_EQ(d->targetButton()->text(), "Chaque jour à 07:05");
             EXPECT_EQ(d->field("footer")->placeholderText(), "Vide : « chaque jour à 07:05 »");
         }},
        {"a daily countdown whose target is a word", "round_countdown",
         stored("round_countdown", {{"mode", "daily"}, {"target", "midi"}}),
         [](RoundModuleDialog* d) { EXPECT_EQ(d->dailyLabel(), "18:00"); }},
        {"a daily countdown with an hour only", "round_countdown",
         stored("round_countdown", {{"mode", "daily"}, {"target", "9"}}),
         [](RoundModuleDialog* d) { EXPECT_EQ(d->dailyLabel(), "09:00"); }},
        {"a once countdown without a target", "round_countdown", stored("round_countdown", {{"mode", "once"}}),
         [](RoundModuleDialog* d) {
             EXPECT_EQ(d->mode(), "once");
             EXPECT_EQ(d->target(), std::nullopt);
             // The daily time has its default even in once mode, which is why a switch to every
             // day can be saved at once, at 18:00.
             EXPECT_EQ(d->dailyLabel(), "18:00");
             EXPECT_EQ(d->targetButton()->text(), "Choisir la date et l’heure");
             // Without a date the hint shows a sample one, while the daily hint above shows the
             // time really chosen.
             EXPECT_EQ(d->field("footer")->placeholderText(), "Vide : « jusqu’au 7 janvier »");
             EXPECT_FALSE(d->saveButton()->isEnabled());
         }},
        {"a countdown with a target and an odd mode", "round_countdown",
         stored("round_countdown", {{"mode", "weekly"}, {"target", "2031-01-07T09:30"}}),
         [](RoundModuleDialog* d) {
             // An unknown mode is read as "once", so the stored date remains usable.
             EXPECT_EQ(d->mode(), "once");
             EXPECT_EQ(d->target(), "2031-01-07T09:30");
             EXPECT_EQ(d->targetButton()->text(), "Jusqu’au 07/01/2031 09:30");
         }},
        {"a new horoscope", "round_horoscope", std::nullopt,
         [](RoundModuleDialog* d) {
             EXPECT_EQ(d->theme(), "dark");
             EXPECT_TRUE(uitest::buttonWithText<ChoiceChip>(d, "Fond sombre")->isSelected());
         }},
        {"a light horoscope", "round_horoscope", stored("round_horoscope", {{"theme", "light"}}),
         [](RoundModuleDialog* d) { EXPECT_EQ(d->theme(), "light"); }},
        {"a new reviews module", "round_reviews", std::nullopt,
         [](RoundModuleDialog* d) {
             EXPECT_EQ(d->theme(), "light");
             EXPECT_TRUE(uitest::buttonWithText<ChoiceChip>(d, "Fond clair")->isSelected());
             // Nothing is picked yet, and a reviews module needs a place, so saving is disabled.
             EXPECT_EQ(d->found(), std::nullopt);
             EXPECT_FALSE(d->saveButton()->isEnabled());
         }},
        {"a reviews module saved without a name", "round_reviews",
         stored("round_reviews", {{"placeId", "ChIJ42"}, {"theme", "dark"}}),
         [](RoundModuleDialog* d) {
             EXPECT_EQ(d->theme(), "dark");
             // A place saved without a name gets a general one, which is also what is written when
             // the module is saved again. A stock dial falls back on its symbol instead, and
             // counts a blank label as missing.
             EXPECT_EQ(d->found(), (Found{"ChIJ42", "Fiche Google", ""}));
             EXPECT_TRUE(d->foundCard()->isVisible());
             // The card of the picked place takes the turn of the search field: one is visible,
             // the other hidden.
             EXPECT_FALSE(d->searchField()->isVisible());
         }},
        {"a stock dial", "round_stock", stored("round_stock", {{"symbol", "MC"}, {"label", "LVMH"}}),
         [](RoundModuleDialog* d) { EXPECT_EQ(d->found(), (Found{"MC", "LVMH", "MC"})); }},
        {"a stock dial without a label", "round_stock", stored("round_stock", {{"symbol", "AAPL"}, {"label", " "}}),
         [](RoundModuleDialog* d) { EXPECT_EQ(d->found(), (Found{"AAPL", "AAPL", "AAPL"})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.expect(open(c.rawType, c.item));
    }
}

// A logo needs both its name in the item's files and a file on the disk at the path given there.
// If either is missing the dialog behaves as if no logo had been set.
TEST_F(RoundModuleDialogTest, TheBrandLogoIsTakenOnlyWhenItsFileIsThere)
{
    const QString logo = platform.documentsDir() + "/brand_1.png";
    // Written before any dialog opens, because the dialog looks for the file while reading the
    // item.
    picture(logo, Qt::red);
    // Maps the name kept in the settings to a path on the disk; the second entry points to a file
    // that does not exist.
    const Json files = {{"brand_1.png", logo.toStdString()}, {"ghost.png", "/nowhere/ghost.png"}};
    struct Case {
        const char* name;
        Json settings;
        // Sometimes deliberately not a map: one row passes an array and another null, and neither
        // may make the dialog fail.
        Json files;
        std::optional<QString> logo;
    };
    const Case cases[] = {
        {"a logo whose file is there", {{"logo", "brand_1.png"}}, files, "brand_1.png"},
        {"a logo whose file is gone", {{"logo", "ghost.png"}}, files, std::nullopt},
        {"a logo the files do not name", {{"logo", "other.png"}}, files, std::nullopt},
        {"files that are not a map", {{"logo", "brand_1.png"}}, Json::array({logo.toStdString()}), std::nullopt},
        {"no files", {{"logo", "brand_1.png"}}, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoundModuleDialog* d = open("round_brand", stored("round_brand", c.settings, 25, c.files));
        EXPECT_EQ(d->logo(), c.logo);
        // The path comes from the files map, since the settings hold only the name "brand_1.png".
        EXPECT_EQ(d->logoPath(), c.logo ? std::optional<QString>(logo) : std::nullopt);
        EXPECT_EQ(d->removeLogoButton()->isVisible(), c.logo.has_value());
        EXPECT_EQ(d->logoButton()->text(), c.logo ? "Changer" : "Choisir");
        EXPECT_EQ(d->logoRow()->subtitle(), c.logo ? "Touchez « Changer » pour en prendre un autre"
                                                   : "Sans logo, le texte ci-dessous");

        // Saving drops a logo that was not taken, with its files.
        const std::optional<PlaylistItem> item = save(d);
        ASSERT_TRUE(item);
        // The expected "_legalFiles" holds brand_1.png alone: the unused ghost.png entry is
        // dropped even when the logo was taken. Without a logo the whole key goes.
        EXPECT_EQ(item->roundConfig().contains("logo"), c.logo.has_value());
        if (c.logo)
            EXPECT_EQ(item->extra()["_legalFiles"], Json({{"brand_1.png", logo.toStdString()}}));
        else
            EXPECT_FALSE(item->extra().contains("_legalFiles"));
    }
}

// ---- Saving -----------------------------------------------------------------------

TEST_F(RoundModuleDialogTest, WhenItCanBeSaved)
{
    // canSave is what must hold after the edit, not when the dialog opens: the daily countdown can
    // be saved until it is switched to a date.
    struct Case {
        const char* name;
        const char* rawType;
        std::optional<PlaylistItem> item;
        std::function<void(RoundModuleDialog*)> edit;
        bool canSave;
    };
    const auto nothing = [](RoundModuleDialog*) {};
    // Makes an edit that types a link. The pointer is captured by value and stays valid because
    // the callers pass string literals.
    const auto url = [](const char* text) {
        return [text](RoundModuleDialog* d) { type(d->field("url"), text); };
    };
    const Case cases[] = {
        {"a new once countdown", "round_countdown", std::nullopt, nothing, false},
        {"a countdown switched to every day", "round_countdown", std::nullopt,
         [](RoundModuleDialog* d) { click(d, "Chaque jour"); }, true},
        {"a daily countdown switched to a date it never had", "round_countdown",
         stored("round_countdown", {{"mode", "daily"}, {"target", "08:00"}}),
         [](RoundModuleDialog* d) { click(d, "Une date"); }, false},
        {"a kpi without a link", "round_kpi", std::nullopt, nothing, false},
        {"a kpi with an https link", "round_kpi", std::nullopt, url("  https://docs.google.com/x/pub?output=csv "),
         true},
        {"a kpi with an http link", "round_kpi", std::nullopt, url("http://a.fr"), true},
        {"a kpi with a link in capitals", "round_kpi", std::nullopt, url("HTTPS://A.FR"), false},
        {"a QR code with a link without a scheme", "round_qr", std::nullopt, url("www.a.fr"), false},
        {"a QR code with a link", "round_qr", std::nullopt, url("https://a.fr/menu"), true},
        {"a message without its big text", "round_message", std::nullopt,
         [](RoundModuleDialog* d) { type(d->field("big"), "   "); }, false},
        {"a message with its big text", "round_message", std::nullopt,
         [](RoundModuleDialog* d) { type(d->field("big"), "OUVERT"); }, true},
        {"a new stock dial", "round_stock", std::nullopt, nothing, false},
        {"a stored stock dial", "round_stock", stored("round_stock", {{"symbol", "MC"}}), nothing, true},
        {"a stored stock dial whose pick is dropped", "round_stock", stored("round_stock", {{"symbol", "MC"}}),
         [](RoundModuleDialog* d) { QTest::mouseClick(d->changeButton(), Qt::LeftButton); }, false},
        {"currencies holding the base only", "round_finance",
         stored("round_finance", {{"base", "USD"}, {"currencies", {"USD"}}, {"crypto", Json::array()}}), nothing,
         false},
        {"a crypto only", "round_finance", stored("round_finance", {{"currencies", Json::array()}, {"crypto", {"BTC"}}}),
         nothing, true},
        {"a new brand screen", "round_brand", std::nullopt, nothing, true},
        {"a new horoscope", "round_horoscope", std::nullopt, nothing, true},
        {"another module", "round_other", std::nullopt, nothing, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoundModuleDialog* d = open(c.rawType, c.item);
        c.edit(d);
        EXPECT_EQ(d->canSave(), c.canSave);
        EXPECT_EQ(d->saveButton()->isEnabled(), c.canSave);
        // The note exists for some types only, hence the test for null. Where it exists it is
        // visible exactly while saving is impossible.
        if (QLabel* note = d->missingCodeNote()) {
            EXPECT_EQ(note->isVisible(), !c.canSave);
            EXPECT_EQ(note->text(), "Choisissez au moins une monnaie ou une cryptomonnaie.");
        }
        // The click is sent even when the button should be disabled. A disabled button ignores it,
        // so savedItem() must then stay empty.
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        EXPECT_EQ(d->savedItem().has_value(), c.canSave);
    }
}

// Compares the whole settings object, so a key too many fails as surely as a missing or wrong one.
TEST_F(RoundModuleDialogTest, SettingsSavedForEachModule)
{
    struct Case {
        const char* name;
        const char* rawType;
        std::optional<PlaylistItem> item;
        std::function<void(RoundModuleDialog*)> edit;
        // Json keeps keys in the order they were added, and two of its objects are equal only if
        // that order matches too: stored keys come first in their place, and new ones follow.
        Json expected;  // the round settings saved, "start" apart
        qint64 duration;
    };
    // A background is saved only when it is not automatic. The new currency module has no "bg";
    // the one in francs gets "#0A1A2E" because the click turns the automatic colour off; the stock
    // dial loses its "#101010" because the same click turns it on. The currency equal to the base
    // is also removed, so {"CHF", "USD"} in francs becomes {"USD"}.
    const Case cases[] = {
        {"a new QR code whose top is cleared", "round_qr", std::nullopt,
         [](RoundModuleDialog* d) {
             type(d->field("url"), " https://a.fr/menu ");
             // A cleared top is saved as "", which records that the suggested text was removed.
             // The bottom has no suggestion, so when blank it is simply left out.
             type(d->field("top"), "  ");
             type(d->field("bottom"), "  ");
         },
         {{"url", "https://a.fr/menu"}, {"top", ""}, {"bg", "#F0A71F"}, {"ink", "#13324A"}}, 15},
        {"a new kpi", "round_kpi", std::nullopt,
         [](RoundModuleDialog* d) {
             type(d->field("url"), "https://x.fr/pub?output=csv");
             type(d->field("goal"), "1 700");
             // A duration that is not a number is saved as 15.
             type(d->durationField(), "abc");
         },
         {{"url", "https://x.fr/pub?output=csv"},
          {"goal", "1 700"},
          {"bg", "#0C261C"},
          {"ink", "#FFFFFF"},
          {"accent", "#2FD08A"}},
         15},
        {"a message that no longer turns", "round_message", std::nullopt,
         [](RoundModuleDialog* d) {
             // Blanks at the ends, kept while editing, are removed on saving: " -20 % " becomes
             // "-20 %".
             type(d->field("big"), " -20 % ");
             type(d->field("ring"), "Black Friday");
             // The switch starts on, so this click turns it off and "rotate" is saved as false.
             click(d, "La phrase du bord tourne");
         },
         {{"big", "-20 %"},
          {"ring", "Black Friday"},
          {"bg", "#050505"},
          {"ink", "#FFFFFF"},
          {"accent", "#F6C453"},
          {"rotate", false}},
         15},
        {"a new brand screen", "round_brand", std::nullopt, [](RoundModuleDialog* d) { type(d->field("label"), "Paul"); },
         {{"label", "Paul"}, {"bg", "#143252"}, {"ink", "#FFFFFF"}, {"rotate", true}, {"showLogo", false}}, 15},
        {"a new horoscope, 2 seconds", "round_horoscope", std::nullopt,
         [](RoundModuleDialog* d) {
             click(d, "Fond clair");
             // Two seconds is not accepted and gives 15, not the 36 this module opens with. An
             // emptied currency duration likewise gives 15 and not its initial 20.
             type(d->durationField(), "2");
         },
         {{"theme", "light"}, {"apiKey", kHoroscopeKey}}, 15},
        {"a new currency module cleared of its duration", "round_finance", std::nullopt,
         [](RoundModuleDialog* d) { type(d->durationField(), ""); },
         {{"currencies", {"USD", "GBP", "CHF"}}, {"crypto", Json::array()}, {"ink", "#FFFFFF"}}, 15},
        {"a currency module in francs with its own background", "round_finance",
         stored("round_finance", {{"base", "CHF"}, {"currencies", {"CHF", "USD"}}, {"crypto", {"BTC"}}, {"extra", 1}}),
         [](RoundModuleDialog* d) { click(d, "Fond bleu nuit"); },
         {{"base", "CHF"},
          {"currencies", {"USD"}},
          {"crypto", {"BTC"}},
          {"extra", 1},
          {"bg", "#0A1A2E"},
          {"ink", "#FFFFFF"}},
         25},
        {"a stock dial on the night blue", "round_stock",
         stored("round_stock", {{"symbol", "MC"}, {"label", "LVMH"}, {"bg", "#101010"}, {"accent", "#ABCDEF"}}),
         [](RoundModuleDialog* d) { click(d, "Fond bleu nuit"); },
         {{"symbol", "MC"}, {"label", "LVMH"}, {"accent", "#ABCDEF"}, {"ink", "#FFFFFF"}, {"apiKey", kTwelveKey}},
         25},
        {"a reviews module saved without a name", "round_reviews",
         stored("round_reviews", {{"placeId", "ChIJ42"}, {"apiKey", "old"}}), [](RoundModuleDialog*) {},
         {{"placeId", "ChIJ42"}, {"apiKey", kGoogleKey}, {"name", "Fiche Google"}, {"theme", "light"}}, 25},
        {"another module keeps its settings", "round_other", stored("round_other", {{"x", {1, 2}}}),
         [](RoundModuleDialog*) {}, {{"x", {1, 2}}}, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoundModuleDialog* d = open(c.rawType, c.item);
        c.edit(d);
        const std::optional<PlaylistItem> item = save(d);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->roundConfig(), c.expected) << item->roundConfig().dump();
        EXPECT_EQ(item->rawType(), c.rawType);
        EXPECT_EQ(item->durationSec(), c.duration);
        if (c.item) {
            // Only the duration and the settings change.
            EXPECT_EQ(item->id(), "item-9");
            EXPECT_EQ(item->transition(), "iris");
            EXPECT_EQ(item->extra()["note"], "kept");
        } else {
            // A new item leaves the dialog without an identifier, and its extra data holds the
            // round settings alone.
            EXPECT_EQ(item->id(), "");
            EXPECT_EQ(item->extra().size(), 1u);
        }
    }
}

// "start" is kept while the saved mode and target are those already stored, and set to the current
// minute when either differs or no start was stored.
TEST_F(RoundModuleDialogTest, TheCountdownStartMovesOnlyWithItsDeadline)
{
    // The start lies years in the past, so a kept one cannot be mistaken for one written during
    // the test.
    const Json dailyAt8 = {{"title", "Happy Hour"}, {"mode", "daily"}, {"target", "08:00"}, {"start", "2020-01-01T10:00"}};
    const Json onceSet = {{"mode", "once"}, {"target", "2031-01-07T09:30"}, {"start", "2020-01-01T10:00"}};
    struct Case {
        const char* name;
        std::optional<PlaylistItem> item;
        std::function<void(RoundModuleDialog*)> edit;
        // True when saving must write the current time, false when the stored string must come
        // back untouched, even one such as "x" that is no date.
        bool newStart;
        Json mode, target;
    };
    // The comparison is made on the text as saved: "8:0" is written back as "08:00", which
    // differs, so the start moves although the hour is the same. A target stored without a mode
    // counts as "once", so adding that mode does not move it.
    const Case cases[] = {
        {"unchanged", stored("round_countdown", dailyAt8), [](RoundModuleDialog*) {}, false, "daily", "08:00"},
        {"only its title changed", stored("round_countdown", dailyAt8),
         [](RoundModuleDialog* d) { type(d->field("title"), "Soldes"); }, false, "daily", "08:00"},
        {"a once target unchanged", stored("round_countdown", onceSet), [](RoundModuleDialog*) {}, false, "once",
         "2031-01-07T09:30"},
        {"a once target saved without a mode", stored("round_countdown", {{"target", "2031-01-07T09:30"}, {"start", "x"}}),
         [](RoundModuleDialog*) {}, false, "once", "2031-01-07T09:30"},
        {"switched from a date to every day", stored("round_countdown", onceSet),
         [](RoundModuleDialog* d) { click(d, "Chaque jour"); }, true, "daily", "18:00"},
        {"a stored target written differently", stored("round_countdown", {{"mode", "daily"}, {"target", "8:0"}, {"start", "x"}}),
         [](RoundModuleDialog*) {}, true, "daily", "08:00"},
        {"no start yet", stored("round_countdown", {{"mode", "daily"}, {"target", "08:00"}}), [](RoundModuleDialog*) {},
         true, "daily", "08:00"},
        {"a new daily countdown", std::nullopt, [](RoundModuleDialog* d) { click(d, "Chaque jour"); }, true, "daily",
         "18:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoundModuleDialog* d = open("round_countdown", c.item);
        c.edit(d);
        // The start has minutes but no seconds, and the minute may change during the save: begun
        // at 10:59 and ended at 11:00, either value is right. Both times must therefore be taken
        // right around save().
        const QString before = QDateTime::currentDateTime().toString("yyyy-MM-dd'T'HH:mm");
        const std::optional<PlaylistItem> item = save(d);
        const QString after = QDateTime::currentDateTime().toString("yyyy-MM-dd'T'HH:mm");
        ASSERT_TRUE(item);
        const Json settings = item->roundConfig();
        const QString start = QString::fromStdString(settings.value("start", ""));
        if (c.newStart)
            EXPECT_TRUE(start == before || start == after) << start.toStdString();
        else
            EXPECT_EQ(start, c.item ? QString::fromStdString(c.item->roundConfig()["start"]) : QString());
        EXPECT_EQ(settings["mode"], c.mode);
        EXPECT_EQ(settings["target"], c.target);
        // The countdown's colours are written even though no row stores any.
        EXPECT_EQ(settings["bg"], "#5A1A2B");
        EXPECT_EQ(settings["accent"], "#F6C453");
    }
}

// Goes through the static show(), which gives its result to the caller, where the other tests read
// the dialog directly.
TEST_F(RoundModuleDialogTest, TheOpenerGivesTheItemOrNothing)
{
    // Prepared before show() runs, because the dialog is modal and the test cannot act on it until
    // it has closed.
    uitest::whenModal([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), "Ajouter : Horoscope (rond)");
        uitest::buttonWithText(modal, "Enregistrer")->click();
    });
    const std::optional<PlaylistItem> added = runTask(RoundModuleDialog::show(&window, "round_horoscope"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->durationSec(), 36);
    // Compares all the extra data: the settings sit under "round", and nothing else is added.
    EXPECT_EQ(added->extra(), Json({{"round", {{"theme", "dark"}, {"apiKey", kHoroscopeKey}}}}));

    // Cancelling an edit gives no item at all, not the unchanged one, so a caller can tell it from
    // a save.
    uitest::whenModal([](QWidget* modal) { uitest::buttonWithText(modal, "Annuler")->click(); });
    EXPECT_EQ(runTask(RoundModuleDialog::show(&window, "round_qr", stored("round_qr", {{"url", "https://a.fr"}}))),
              std::nullopt);
    uitest::flushDeletes();
}

// ---- The preview --------------------------------------------------------------------

TEST_F(RoundModuleDialogTest, PreviewTexts)
{
    const QString logo = platform.documentsDir() + "/brand_2.png";
    struct Case {
        const char* name;
        const char* rawType;
        std::optional<PlaylistItem> item;
        std::function<void(RoundModuleDialog*)> edit;
        // Titles and labels are expected in capitals, as in "Happy Hour" giving "HAPPY HOUR",
        // while a message's subtitle keeps its case.
        QStringList texts;
    };
    const auto none = [](RoundModuleDialog*) {};
    // The currency shown is the first chosen one that is not the base: in dollars, {"USD", "GBP"}
    // shows the pound. With only cryptos it is the first of them, and with nothing left the sample
    // dollar. A cleared QR top shows the sample again in the preview, although it is saved as
    // empty.
    const Case cases[] = {
        {"a new countdown", "round_countdown", std::nullopt, none, {"SOLDES", "12", "jours"}},
        {"a countdown titled", "round_countdown", std::nullopt,
         [](RoundModuleDialog* d) { type(d->field("title"), " Happy Hour "); }, {"HAPPY HOUR", "12", "jours"}},
        {"a new kpi", "round_kpi", std::nullopt, none, {"CLIENTS", "1 254"}},
        {"a kpi with a goal", "round_kpi", std::nullopt, [](RoundModuleDialog* d) { type(d->field("goal"), "1 700"); },
         {"CLIENTS", "1 254", "objectif : 1 700"}},
        {"reviews", "round_reviews", std::nullopt, none, {"★★★★★", "4,8", "avis Google"}},
        {"a new QR code", "round_qr", std::nullopt, none, {"SCANNEZ-MOI", "QR code"}},
        {"a QR code whose top is cleared", "round_qr", std::nullopt,
         [](RoundModuleDialog* d) { type(d->field("top"), ""); }, {"SCANNEZ-MOI", "QR code"}},
        {"a QR code with its own top", "round_qr", std::nullopt,
         [](RoundModuleDialog* d) { type(d->field("top"), "Le menu"); }, {"LE MENU", "QR code"}},
        {"a new message", "round_message", std::nullopt, none, {"-20 %"}},
        {"a message with a subtitle", "round_message", std::nullopt,
         [](RoundModuleDialog* d) {
             type(d->field("big"), "OUVERT");
             type(d->field("subtitle"), "le dimanche");
         },
         {"OUVERT", "le dimanche"}},
        {"a brand screen without a logo", "round_brand", std::nullopt, none, {"LOGO"}},
        {"a brand screen with a label", "round_brand", std::nullopt,
         [](RoundModuleDialog* d) { type(d->field("label"), "Chez Paul"); }, {"CHEZ PAUL"}},
        {"a brand screen with a logo", "round_brand",
         stored("round_brand", {{"logo", "brand_2.png"}}, 25, {{"brand_2.png", logo.toStdString()}}), none,
         {"Logo image"}},
        {"a new stock dial", "round_stock", std::nullopt, none, {"CAC 40", "7 512,40", "▲ +0,82 %"}},
        {"a stock dial picked", "round_stock", stored("round_stock", {{"symbol", "MC"}, {"label", "Lvmh"}}), none,
         {"LVMH", "7 512,40", "▲ +0,82 %"}},
        {"a new currency module", "round_finance", std::nullopt, none, {"DOLLAR US", "1,0850", "▲ +0,12 %"}},
        {"currencies in dollars", "round_finance",
         stored("round_finance", {{"base", "USD"}, {"currencies", {"USD", "GBP"}}}), none,
         {"LIVRE STERLING", "1,0850", "▲ +0,12 %"}},
        {"cryptos only", "round_finance", stored("round_finance", {{"crypto", {"ETH"}}}), none,
         {"ETHER", "1,0850", "▲ +0,12 %"}},
        {"nothing chosen", "round_finance", stored("round_finance", {{"base", "GBP"}, {"currencies", {"GBP"}}}), none,
         {"DOLLAR US", "1,0850", "▲ +0,12 %"}},
        {"a horoscope", "round_horoscope", std::nullopt, none,
         {QStringLiteral("\u2648\uFE0E"), "Bélier", "21 mars – 19 avril"}},
        {"another module", "round_other", std::nullopt, none, {"CAC 40", "7 512,40", "▲ +0,82 %"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for each row, since the row with a logo needs the file to be there when
        // its dialog opens.
        picture(logo, Qt::blue);
        RoundModuleDialog* d = open(c.rawType, c.item);
        c.edit(d);
        EXPECT_EQ(d->preview()->face().texts(), c.texts);
        // Every module draws without failing.
        const QImage image = d->preview()->grab().toImage();
        // The image is measured in device pixels, so this equality holds at a display scale of 1.
        EXPECT_EQ(image.size(), QSize(RoundPreviewFrame::kOuter, RoundPreviewFrame::kOuter));
    }

    // A logo file deleted from the disk brings the text back at the next change.
    picture(logo, Qt::blue);
    RoundModuleDialog* d = open("round_brand", stored("round_brand", {{"logo", "brand_2.png"}}, 25,
                                                      {{"brand_2.png", logo.toStdString()}}));
    ASSERT_TRUE(QFile::remove(logo));
    // Typing in an unrelated field is enough: the preview is rebuilt on each change and looks for
    // the file again. The ring text itself is not among the lines, hence "LOGO" alone.
    type(d->field("ring"), "Depuis 1998");
    EXPECT_EQ(d->preview()->face().texts(), QStringList{"LOGO"});
    EXPECT_EQ(d->logoButton()->text(), "Choisir");
}

// The colour of the preview's pixel at (x, y).
QRgb pixel(RoundModuleDialog* d, int x, int y)
{
    // Draws the preview anew on each call, so it shows the latest click. rgb() gives an opaque
    // colour, which is why the expected colours go through rgb() too.
    return d->preview()->grab().toImage().pixelColor(x, y).rgb();
}

TEST_F(RoundModuleDialogTest, PreviewImages)
{
    // The centre of the square preview, used for both axes. Most points below are taken at this
    // height, where the distance from the left edge crosses bezel, rim and background in turn.
    constexpr int c = RoundPreviewFrame::kOuter / 2;
    constexpr int face = (RoundPreviewFrame::kOuter - RoundPreviewFrame::kFace) / 2;  // where the face begins

    // A countdown: its background inside a rim of its accent, in the dark bezel.
    RoundModuleDialog* d = open("round_countdown");
    EXPECT_EQ(pixel(d, 2, c), RoundPreviewFrame::kBezel.rgb());
    // Two pixels inside the face falls within the rim, and nine, on the next line, is past it.
    EXPECT_EQ(pixel(d, face + 2, c), QColor::fromRgba(0xFFF6C453).rgb()) << "the rim, 4 wide";
    EXPECT_EQ(pixel(d, face + 9, c), QColor::fromRgba(0xFF5A1A2B).rgb());
    EXPECT_NE(pixel(d, 1, 1), RoundPreviewFrame::kBezel.rgb()) << "outside the bezel";

    // A QR code: a white square in the middle, no rim.
    d = open("round_qr");
    // At the same point the countdown had its rim; here the background reaches the edge of the
    // face.
    EXPECT_EQ(pixel(d, face + 2, c), QColor::fromRgba(0xFFF0A71F).rgb());
    EXPECT_EQ(pixel(d, c - 30, c + 8), QColor(Qt::white).rgb());

    // Reviews follow the theme.
    d = open("round_reviews");
    EXPECT_EQ(pixel(d, face + 6, c), QColor::fromRgba(0xFFF4F7FA).rgb());
    // The preview must follow the click at once, without saving or reopening.
    click(d, "Fond sombre");
    EXPECT_EQ(pixel(d, face + 6, c), QColor::fromRgba(0xFF0B1C30).rgb());

    // Turning "Fond bleu nuit" off on a stock dial without changing "Fond"
    // leaves the colour as it was.
    d = open("round_stock");
    const QRgb night = pixel(d, face + 6, c);
    EXPECT_EQ(night, QColor::fromRgba(0xFF0A1A2E).rgb());
    click(d, "Fond bleu nuit");
    EXPECT_EQ(pixel(d, face + 6, c), night);
    // The button for choosing a colour is visible once the automatic background is off.
    EXPECT_TRUE(uitest::buttonWithText(d, "Fond")->isVisible());

    // A brand logo is drawn in the small disc.
    const QString logo = platform.documentsDir() + "/brand_3.png";
    picture(logo, Qt::red);
    d = open("round_brand", stored("round_brand", {{"logo", "brand_3.png"}}, 25, {{"brand_3.png", logo.toStdString()}}));
    EXPECT_EQ(pixel(d, c, c), QColor(Qt::red).rgb());
    // Near the edge of the face the background still shows, so the logo has not filled the whole
    // face.
    EXPECT_EQ(pixel(d, face + 6, c), QColor::fromRgba(0xFF143252).rgb());

    // A long big text is scaled down to the width of the column rather than
    // cut or wrapped; a short one keeps its size.
    d = open("round_message");
    // The width left for text once the padding is taken off both sides.
    constexpr qreal column = RoundPreviewFrame::kFace - 2 * RoundPreviewFrame::kPadding;
    const qreal full = RoundPreviewFrame::lineHeight(d->preview()->face().lines.first(), column);
    // Measured on the sample "-20 %", which fits: 34 × 1.1 is 37.4, and the margin of 1 leaves
    // room for rounding in the font.
    EXPECT_NEAR(full, 34 * 1.1, 1);
    // Twelve wide letters, as many as the field accepts, make the hardest text to fit.
    type(d->field("big"), "WWWWWWWWWWWW");
    const RoundPreviewLine big = d->preview()->face().lines.first();
    EXPECT_EQ(big.text, "WWWWWWWWWWWW");
    // Below half the full height, so under about 19: the line has clearly been scaled, while the
    // check above shows that its text is whole.
    EXPECT_LT(RoundPreviewFrame::lineHeight(big, column), full / 2);
    const QImage image = d->preview()->grab().toImage();
    // Counts light pixels in a band 13 rows high around the centre, on each side of it. The ink is
    // white on a nearly black background, so a lightness above 200 can only come from letters.
    int inkLeft = 0, inkRight = 0;
    for (int y = c - 6; y <= c + 6; ++y) {
        // Starts 18 inside the face to stay clear of the rim and stops 20 short of the centre; the
        // loop for the right side mirrors it.
        for (int x = face + 18; x < c - 20; ++x)
            inkLeft += image.pixelColor(x, y).lightness() > 200;
        for (int x = c + 20; x < RoundPreviewFrame::kOuter - face - 18; ++x)
            inkRight += image.pixelColor(x, y).lightness() > 200;
    }
    // Letters on both sides mean the line is drawn across the face, not cut off at one end.
    EXPECT_GT(inkLeft, 0);
    EXPECT_GT(inkRight, 0);
}

} // namespace

namespace {

#ifdef VT_SCREENSHOT_TOOL
// Pictures of a few dialogs for a person to look at, written only when
// VT_SCREENSHOT_DIR names a folder.
TEST_F(RoundModuleDialogTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VT_SCREENSHOT_DIR");
    // Opens one dialog, enlarges it and saves its picture under the given name. The item is taken
    // by value so that it can be moved into open().
    const auto shoot = [&](const char* rawType, std::optional<PlaylistItem> item, const char* file) {
        RoundModuleDialog* d = open(rawType, std::move(item));
        d->resize(d->sizeHint().width(), 900);
        // This is the name Qt gives the inner widget of a scroll area, so its parent is the area
        // itself. The minimum height makes more of the form visible in the picture.
        for (QWidget* scroll : d->findChildren<QWidget*>("qt_scrollarea_viewport"))
            scroll->parentWidget()->setMinimumHeight(760);
        // Lets the new sizes be laid out and painted before the picture is taken.
        processEventsFor(std::chrono::milliseconds(100));
        EXPECT_TRUE(d->grab().save(folder + "/" + file));
    };
    shoot("round_countdown", std::nullopt, "round_countdown.png");
    shoot("round_finance", std::nullopt, "round_finance.png");
    // Stored with a place, so that the picture shows the card of the place rather than the search
    // field.
    shoot("round_reviews", stored("round_reviews", {{"placeId", "p"}, {"name", "Boulangerie Beaurel"}}),
          "round_reviews.png");
    shoot("round_brand", std::nullopt, "round_brand.png");
}
#endif

} // namespace
