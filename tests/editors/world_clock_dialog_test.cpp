#include "editors/round_preview_frame.h"
#include "editors/world_city_choice.h"
#include "editors/world_clock_dialog.h"
#include "editor_test_support.h"
#include "support/coro_test_helpers.h"
#include "support/test_platform.h"
#include "ui/choice_chip.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/switch_row.h"
#include "ui/ui_test_helpers.h"
#include "widgets/dial_numerals_picker.h"
#include "widgets/header_options.h"
#include "widgets/light_dark_picker.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Json = nlohmann::ordered_json;

using editortest::type;

const Json kDefaultCities = Json::array({{{"name", "Paris"}, {"zone", "Europe/Paris"}},
                                         {{"name", "New York"}, {"zone", "America/New_York"}},
                                         {{"name", "Pékin"}, {"zone", "Asia/Shanghai"}}});

class WorldClockDialogTest : public editortest::EditorTest<WorldClockDialog> {
protected:
    WorldClockDialog* open(bool round, std::optional<PlaylistItem> initial = std::nullopt)
    {
        return EditorTest::open(std::move(initial), round);
    }


    // A stored module with a transition, extra entries of its own and
    // settings keys the editor does not know.
    static PlaylistItem stored(const QString& rawType, const Json& settings, const Json& more = Json::object())
    {
        Json extra = more;
        extra[rawType.startsWith("round_") ? "round" : "world"] = settings;
        extra["note"] = "kept";
        return PlaylistItem(PlaylistItem::Fields{.id = "wc-1", .type = PlaylistItemType::unknown, .rawType = rawType,
                                                 .durationSec = 40, .transition = "iris", .extra = extra});
    }
};

TEST_F(WorldClockDialogTest, NewRectangularModuleOpensOnTheDefaultsAndSavesThem)
{
    WorldClockDialog* d = open(false);
    EXPECT_EQ(d->titleLabel()->text(), "Ajouter : Horloge mondiale");
    EXPECT_EQ(d->saveButton()->text(), "Enregistrer");
    EXPECT_EQ(d->citiesCaption()->text(), "Villes (3 sur 6)");
    EXPECT_TRUE(d->styleChip("analog")->isSelected());
    EXPECT_TRUE(d->numeralsPicker()->isVisibleTo(d));
    EXPECT_TRUE(d->dayNightSwitch()->isChecked());
    EXPECT_EQ(d->secondsSwitch()->title(), "Trotteuse");
    EXPECT_FALSE(d->secondsSwitch()->isChecked());
    EXPECT_EQ(d->themePicker()->value(), "dark");
    ASSERT_TRUE(d->headerOptions());
    EXPECT_FALSE(d->perCityField());
    EXPECT_FALSE(d->layoutChip("scroll"));
    EXPECT_EQ(d->durationField()->text(), "15");
    EXPECT_EQ(d->durationField()->accessibleName(), "Durée d'affichage (secondes)");
    EXPECT_EQ(d->preview()->accessibleDescription(), "Paris\nNew York\nPékin");
    EXPECT_EQ(d->cityButton(0, "Monter")->isEnabled(), false);
    EXPECT_EQ(d->cityButton(2, "Descendre")->isEnabled(), false);

    const std::optional<PlaylistItem> item = save(d);
    ASSERT_TRUE(item);
    const Json world = {{"cities", kDefaultCities}, {"style", "analog"}, {"numerals", "all"}, {"dayNight", true},
                        {"seconds", false}, {"bg", "#13324A"}, {"ink", "#FFFFFF"}, {"accent", "#F4B331"}};
    EXPECT_EQ(item->toJson().dump(),
              Json({{"id", ""}, {"type", "world_clock"}, {"world", world}, {"durationSec", 15}}).dump());
}

TEST_F(WorldClockDialogTest, NewRoundModuleDiffersBySecondsLayoutAndPerCity)
{
    WorldClockDialog* d = open(true);
    EXPECT_EQ(d->titleLabel()->text(), "Ajouter : Horloge mondiale ronde");
    EXPECT_FALSE(d->headerOptions());
    EXPECT_TRUE(d->secondsSwitch()->isChecked());
    EXPECT_TRUE(d->layoutChip("scroll")->isSelected());
    ASSERT_TRUE(d->perCityField());
    EXPECT_EQ(d->perCityField()->text(), "5");
    EXPECT_TRUE(d->perCityField()->isVisibleTo(d));
    EXPECT_EQ(d->durationHelp()->text(), "Au moins 15 s pour voir toutes les villes");
    EXPECT_TRUE(uitest::showsText(d, "Plusieurs villes sur l’écran rond"));
    auto* frame = qobject_cast<RoundPreviewFrame*>(d->preview());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 170);
    EXPECT_EQ(frame->face().texts(), QStringList({"Cadran 10:08:32", "PARIS", "3 points"}));

    QTest::mouseClick(d->layoutChip("compact"), Qt::LeftButton);
    EXPECT_FALSE(d->perCityField()->isVisibleTo(d));
    EXPECT_FALSE(d->durationHelp()->isVisibleTo(d));
    EXPECT_EQ(frame->face().texts(), QStringList({"Cadran 10:08:32", "PARIS", "New York · Pékin"}));
    QTest::mouseClick(d->layoutChip("scroll"), Qt::LeftButton);

    const std::optional<PlaylistItem> item = save(d);
    ASSERT_TRUE(item);
    const Json round = {{"cities", kDefaultCities}, {"style", "analog"},   {"numerals", "all"},
                        {"dayNight", true},         {"seconds", true},     {"bg", "#13324A"},
                        {"ink", "#FFFFFF"},         {"accent", "#F4B331"}, {"perCity", 5},
                        {"roundLayout", "scroll"}};
    EXPECT_EQ(item->toJson().dump(),
              Json({{"id", ""}, {"type", "round_world_clock"}, {"round", round}, {"durationSec", 15}}).dump());
}

TEST_F(WorldClockDialogTest, PerCitySecondsAreHeldWithinTheirLimits)
{
    const std::pair<const char*, qint64> cases[] = {{"1", 2}, {"90", 60}, {"abc", 5}, {" 12 ", 12}, {"", 5}, {"-4", 2}};
    for (const auto& [typed, saved] : cases) {
        WorldClockDialog* d = open(true);
        type(d->perCityField(), QString::fromUtf8(typed));
        const std::optional<PlaylistItem> item = save(d);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->roundConfig().at("perCity"), saved) << typed;
    }
}

TEST_F(WorldClockDialogTest, SearchFollowsTheFoldedTable)
{
    WorldClockDialog* d = open(false);
    const auto shown = [d] {
        QStringList cities;
        for (ListRow* row : d->suggestionRows())
            cities.append(row->title());
        return cities;
    };
    type(d->searchField(), "etats");
    EXPECT_EQ(shown(), QStringList({"New York", "Washington", "Miami", "Chicago", "Houston", "Denver", "Phoenix",
                                    "Los Angeles"}));
    EXPECT_EQ(d->suggestionRows().first()->subtitle(), "États-Unis");
    EXPECT_FALSE(d->missingNote()->isVisibleTo(d));

    type(d->searchField(), "zzz");
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_TRUE(d->missingNote()->isVisibleTo(d));
    EXPECT_EQ(d->missingNote()->text(),
              "Ville absente de la liste : choisissez une grande ville du même pays (même heure).");

    type(d->searchField(), "   ");
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(d->missingNote()->isVisibleTo(d));

    const std::pair<const char*, QStringList> more[] = {
        {"POINTE A", {"Pointe-à-Pitre"}},
        {"cote d’ivoire", {"Abidjan"}},
        {"montreal", {"Montréal"}},
        {"hô chi", {"Hô Chi Minh-Ville"}},
        {"alaska", {"Anchorage"}},
    };
    for (const auto& [query, cities] : more) {
        type(d->searchField(), QString::fromUtf8(query));
        EXPECT_EQ(shown(), cities) << query;
    }
    EXPECT_EQ(WorldCityChoice::all().size(), 110);
    EXPECT_EQ(WorldCityChoice::all().first(), (WorldCityChoice{"Paris", "France", "Europe/Paris"}));
    EXPECT_EQ(WorldCityChoice::all().last(), (WorldCityChoice{"Auckland", "Nouvelle-Zélande", "Pacific/Auckland"}));
}

TEST_F(WorldClockDialogTest, UpToSixCitiesAddedMovedAndRemoved)
{
    WorldClockDialog* d = open(false);
    type(d->searchField(), "tokyo");
    ASSERT_EQ(d->suggestionRows().size(), 1);
    QTest::mouseClick(d->suggestionRows().first(), Qt::LeftButton);
    EXPECT_EQ(d->searchField()->text(), "");
    EXPECT_EQ(d->cities().last(), (WorldClockDialog::City{"Tokyo", "Asia/Tokyo"}));
    EXPECT_EQ(d->preview()->accessibleDescription(), "Paris\nNew York\nPékin\nTokyo");

    // The same city twice is allowed.
    for (int i = 0; i < 2; ++i) {
        type(d->searchField(), "dubai");
        QTest::mouseClick(d->suggestionRows().first(), Qt::LeftButton);
    }
    ASSERT_EQ(d->cities().size(), 6);
    EXPECT_EQ(d->citiesCaption()->text(), "Villes (6 sur 6)");
    EXPECT_FALSE(d->searchField()->isEnabled());
    EXPECT_EQ(d->searchLabel()->text(), "6 villes au plus");
    EXPECT_EQ(d->preview()->accessibleDescription(), "Paris\nNew York\nPékin\nTokyo\n+2");
    d->addCity(WorldCityChoice::all().at(5));
    EXPECT_EQ(d->cities().size(), 6);

    QTest::mouseClick(d->cityButton(0, "Descendre"), Qt::LeftButton);
    EXPECT_EQ(d->cities().at(0).name, "New York");
    EXPECT_EQ(d->cities().at(1).name, "Paris");
    QTest::mouseClick(d->cityButton(5, "Monter"), Qt::LeftButton);
    EXPECT_EQ(d->cities().at(4).zone, "Asia/Dubai");
    QTest::mouseClick(d->cityButton(3, "Retirer"), Qt::LeftButton);
    ASSERT_EQ(d->cities().size(), 5);
    EXPECT_TRUE(d->searchField()->isEnabled());
    EXPECT_EQ(d->searchLabel()->text(), "Ajouter une ville…");

    while (!d->cities().isEmpty())
        QTest::mouseClick(d->cityButton(0, "Retirer"), Qt::LeftButton);
    EXPECT_FALSE(d->saveButton()->isEnabled());
    EXPECT_EQ(d->preview()->accessibleDescription(), "Ville");
}

TEST_F(WorldClockDialogTest, EditedModuleKeepsWhatItDoesNotHandle)
{
    const Json settings = {{"cities", Json::array({{{"name", "Tokyo"}, {"zone", "Asia/Tokyo"}},
                                                   {{"zone", "Europe/Rome"}},
                                                   {{"name", "Sans zone"}, {"zone", ""}},
                                                   "Paris",
                                                   {{"name", 5}, {"zone", "Asia/Seoul"}}})},
                           {"future", {{"a", 1}}},
                           {"style", "digital"},
                           {"numerals", "bogus"},
                           {"dayNight", "yes"},
                           {"seconds", true},
                           {"bg", "#F3F5F8"},
                           {"perCity", 9},
                           {"roundLayout", "compact"}};
    WorldClockDialog* d = open(false, stored("world_clock", settings, {{"headerClock", true}}));
    EXPECT_EQ(d->titleLabel()->text(), "Horloge mondiale");
    ASSERT_EQ(d->cities().size(), 3);
    EXPECT_EQ(d->cities().at(1), (WorldClockDialog::City{"Europe/Rome", "Europe/Rome"}));
    EXPECT_EQ(d->cities().at(2).name, "Asia/Seoul");
    EXPECT_EQ(d->style(), "digital");
    EXPECT_EQ(d->secondsSwitch()->title(), "Secondes");
    EXPECT_FALSE(d->numeralsPicker()->isVisibleTo(d));
    EXPECT_EQ(d->themePicker()->value(), "light");
    EXPECT_TRUE(d->headerClock());
    EXPECT_FALSE(d->headerLogo());
    EXPECT_TRUE(d->headerOptions()->clock());
    EXPECT_EQ(d->durationField()->text(), "40");

    QTest::mouseClick(d->headerOptions()->logoRow(), Qt::LeftButton);
    type(d->durationField(), "2");
    const std::optional<PlaylistItem> item = save(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id(), "wc-1");
    EXPECT_EQ(item->transition(), "iris");
    EXPECT_EQ(item->durationSec(), 15);
    const Json world = item->extra().at("world");
    EXPECT_EQ(world.at("future"), settings.at("future"));
    EXPECT_FALSE(world.contains("perCity"));
    EXPECT_FALSE(world.contains("roundLayout"));
    EXPECT_EQ(world.at("numerals"), "all");
    EXPECT_EQ(world.at("dayNight"), true);
    // Keys in their order, the header flags last (logo, then clock).
    QStringList keys;
    for (const auto& [key, value] : item->extra().items())
        keys.append(QString::fromStdString(key));
    EXPECT_EQ(keys, QStringList({"world", "note", "headerLogo", "headerClock"}));
    QStringList worldKeys;
    for (const auto& [key, value] : world.items())
        worldKeys.append(QString::fromStdString(key));
    EXPECT_EQ(worldKeys,
              QStringList({"cities", "future", "style", "numerals", "dayNight", "seconds", "bg", "ink", "accent"}));
}

TEST_F(WorldClockDialogTest, EditedModuleWithoutCitiesCannotBeSaved)
{
    WorldClockDialog* d = open(false, stored("world_clock", {{"cities", Json::array({"Paris"})}}));
    EXPECT_TRUE(d->cities().isEmpty());
    EXPECT_FALSE(d->saveButton()->isEnabled());
    d = open(false, stored("world_clock", Json::object()));
    EXPECT_TRUE(d->cities().isEmpty());
}

TEST_F(WorldClockDialogTest, RoundVariantDropsTheHeaderFlagsAndKeepsItsKeys)
{
    const Json settings = {{"cities", kDefaultCities}, {"perCity", 7.6}, {"roundLayout", "compact"}, {"x", 1}};
    WorldClockDialog* d =
        open(true, stored("round_world_clock", settings, {{"headerLogo", true}, {"headerClock", true}}));
    EXPECT_EQ(d->perCityField()->text(), "8");
    EXPECT_TRUE(d->layoutChip("compact")->isSelected());
    type(d->durationField(), "3");
    const std::optional<PlaylistItem> item = save(d);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->extra().contains("headerLogo"));
    EXPECT_FALSE(item->extra().contains("headerClock"));
    EXPECT_EQ(item->durationSec(), 3);
    const Json round = item->roundConfig();
    EXPECT_EQ(round.at("perCity"), 8);
    EXPECT_EQ(round.at("roundLayout"), "compact");
    EXPECT_EQ(round.at("x"), 1);
}

TEST_F(WorldClockDialogTest, ThemeChoiceSetsTheThreeColours)
{
    WorldClockDialog* d = open(false);
    QTest::mouseClick(d->themePicker()->chip("light"), Qt::LeftButton);
    EXPECT_EQ(d->background(), QColor::fromRgba(0xFFF3F5F8));
    EXPECT_EQ(d->ink(), QColor::fromRgba(0xFF14324F));
    EXPECT_EQ(d->accent(), QColor::fromRgba(0xFFD9822B));
    EXPECT_TRUE(d->themePicker()->chip("light")->isSelected());
    QTest::mouseClick(d->themePicker()->chip("dark"), Qt::LeftButton);
    EXPECT_EQ(d->background(), QColor::fromRgba(0xFF13324A));
    EXPECT_EQ(d->ink(), QColor(Qt::white));

    // A light custom background turns the picker to "Clair" alone.
    WorldClockDialog* custom = open(false, stored("world_clock", {{"cities", kDefaultCities}, {"bg", "#FFFFEE"},
                                                                  {"ink", "#123456"}}));
    EXPECT_EQ(custom->themePicker()->value(), "light");
    EXPECT_EQ(custom->ink(), QColor(0x12, 0x34, 0x56));
}

} // namespace

namespace {

#ifdef VT_SCREENSHOT_TOOL
// Pictures for a person to look at (scripts/screenshot.sh editors).
TEST_F(WorldClockDialogTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VT_SCREENSHOT_DIR");
    for (const bool round : {false, true}) {
        WorldClockDialog* d = open(round);
        type(d->searchField(), "to");
        const QString name = round ? QStringLiteral("world_clock_round") : QStringLiteral("world_clock");
        d->resize(d->sizeHint().width(), 900);
        processEventsFor(std::chrono::milliseconds(100));
        EXPECT_TRUE(d->grab().save(folder + "/" + name + ".png"));
        EXPECT_TRUE(d->content()->grab().save(folder + "/" + name + "_column.png"));
    }
}
#endif

} // namespace
