// The weather editor on real widgets, its city searched on a fake geocoding
// service at 127.0.0.1.

#include "editors/weather_city_field.h"
#include "editors/weather_item_dialog.h"
#include "support/fake_http_server.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/switch_row.h"
#include "widgets/module_theme_picker.h"
#include "everyday_dialog_test_support.h"

#include <QComboBox>
#include <QPushButton>

namespace {

using namespace everydaytest;
using Reply = FakeHttpServer::Reply;

const Json kNimes = {{"name", "Nîmes"}, {"state", "Occitania"}, {"country", "FR"}};

class WeatherItemDialogTest : public DialogTest<WeatherItemDialog> {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        ASSERT_TRUE(server.listen());
        AppConfig::setOverride("openweathermap_base", QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
    }

    static PlaylistItem stored(PlaylistItem::Fields f)
    {
        f.id = "w-1";
        f.type = PlaylistItemType::weather;
        return PlaylistItem(std::move(f));
    }

    FakeHttpServer server;
};

TEST_F(WeatherItemDialogTest, ANewWeatherItem)
{
    WeatherItemDialog* d = open(std::nullopt);
    EXPECT_EQ(d->titleLabel()->text(), "Ajouter la météo");
    EXPECT_EQ(d->saveButton()->text(), "Ajouter");
    EXPECT_FALSE(d->saveButton()->isEnabled()) << "no city yet";
    EXPECT_TRUE(d->cityField()->queryField()->hasFocus() || !QApplication::focusWidget());
    EXPECT_EQ(d->unitsBox()->currentText(), "Celsius (°C)");
    EXPECT_EQ(d->durationField()->text(), "10");
    EXPECT_TRUE(d->themePicker()->segment("dark")->isChecked());
    EXPECT_EQ(d->themePicker()->noteLabel()->text(), "La photo de la ville reste affichée ; une couleur de fond "
                                                     "choisie ci-dessous reste prioritaire.");
    EXPECT_FALSE(d->backgroundSwitch()->isChecked());
    EXPECT_FALSE(d->backgroundSection()->isVisible());
    EXPECT_TRUE(uitest::showsText(d, "L'écran récupère lui-même la météo actuelle, régulièrement — pas besoin de "
                                     "renvoyer le programme pour la garder à jour."));

    // A name typed, no search: accepted as it is, trimmed.
    type(d->cityField()->queryField(), "  Uzès ");
    EXPECT_TRUE(d->saveButton()->isEnabled());
    const std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(wire(*item), Json::parse(R"({"id":"","type":"weather","durationSec":10,"city":"Uzès",
        "units":"metric","apiKey":"owmkey0123456789abcdef0123456789ab","photoApiKey":"photokey0123456789"})")
                               .dump());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(WeatherItemDialogTest, APickedCityIsStoredWhateverTheFieldHolds)
{
    server.setReply("GET", "/geo/1.0/direct", Reply::json(Json::array({kNimes})));
    WeatherItemDialog* d = open(std::nullopt);
    type(d->cityField()->queryField(), "nimes");
    QTest::keyClick(d->cityField()->queryField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([d] { return !d->cityField()->matchRows().isEmpty(); }));
    EXPECT_FALSE(d->isHidden()) << "Enter searched, it did not submit";
    EXPECT_EQ(d->savedItem(), std::nullopt);
    QTest::mouseClick(d->cityField()->matchRows().first(), Qt::LeftButton);
    EXPECT_EQ(d->cityField()->pickedCardLabel()->text(), "Nîmes, Occitanie (FR)");
    EXPECT_EQ(d->effectiveCity(), "Nîmes,FR");
    const std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->city(), "Nîmes,FR");
}

TEST_F(WeatherItemDialogTest, AnEditedItemComesBack)
{
    PlaylistItem::Fields f;
    f.durationSec = 25;
    f.city = "Nîmes,FR";
    f.units = "imperial";
    f.theme = "light";
    f.bgColor = "#123456";
    f.apiKey = "an-old-key";
    f.transition = "iris";
    WeatherItemDialog* d = open(stored(f));
    EXPECT_EQ(d->titleLabel()->text(), "Modifier la météo");
    EXPECT_EQ(d->cityField()->pickedCardLabel()->text(), "Nîmes,FR");
    EXPECT_FALSE(d->cityField()->queryField()->isVisible());
    EXPECT_EQ(d->unitsBox()->currentText(), "Fahrenheit (°F)");
    EXPECT_TRUE(d->themePicker()->segment("light")->isChecked());
    EXPECT_TRUE(d->backgroundSwitch()->isChecked());
    EXPECT_TRUE(d->backgroundSection()->isVisible());
    const std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(wire(*item), Json::parse(R"({"id":"w-1","type":"weather","durationSec":25,"city":"Nîmes,FR",
        "units":"imperial","apiKey":"owmkey0123456789abcdef0123456789ab","photoApiKey":"photokey0123456789",
        "bgColor":"#123456","theme":"light"})")
                               .dump())
        << "the keys come from the settings; nothing else of the item is kept";
}

TEST_F(WeatherItemDialogTest, UnitsThemeAndBackground)
{
    struct Case {
        std::optional<QString> units;
        std::optional<QString> theme;
        QString savedUnits;
        bool themeOnWire;
    };
    const Case cases[] = {{std::nullopt, std::nullopt, "metric", false},
                          {"metric", "dark", "metric", false},
                          {"kelvin", "sepia", "metric", false},
                          {"imperial", "light", "imperial", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units.value_or("none").toStdString());
        PlaylistItem::Fields f;
        f.city = "Paris";
        f.units = c.units;
        f.theme = c.theme;
        const std::optional<PlaylistItem> item = submit(open(stored(f)));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->units(), c.savedUnits);
        EXPECT_EQ(item->toJson().contains("theme"), c.themeOnWire);
        EXPECT_FALSE(item->toJson().contains("bgColor"));
    }

    // Choices made in the dialog.
    WeatherItemDialog* d = open(std::nullopt);
    type(d->cityField()->queryField(), "Paris");
    d->unitsBox()->setCurrentIndex(1);
    QTest::mouseClick(d->themePicker()->segment("light"), Qt::LeftButton);
    QTest::mouseClick(d->backgroundSwitch(), Qt::LeftButton);
    EXPECT_TRUE(d->backgroundSection()->isVisible());
    std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->units(), "imperial");
    EXPECT_EQ(item->theme(), "light");
    EXPECT_EQ(item->bgColor(), "#4A90D9") << "the switch on, the colour untouched: the fallback";

    // Switched on, then off again: no colour.
    d = open(std::nullopt);
    type(d->cityField()->queryField(), "Paris");
    d->backgroundSwitch()->setChecked(true);
    d->backgroundSwitch()->setChecked(false);
    item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->bgColor(), std::nullopt);
}

TEST_F(WeatherItemDialogTest, SubmitFollowsTheEffectiveCity)
{
    WeatherItemDialog* d = open(stored({.city = "Lyon,FR"}));
    EXPECT_TRUE(d->saveButton()->isEnabled());
    QTest::mouseClick(d->cityField()->changeButton(), Qt::LeftButton);
    EXPECT_EQ(d->cityField()->queryField()->text(), "Lyon,FR");
    type(d->cityField()->queryField(), "   ");
    EXPECT_FALSE(d->saveButton()->isEnabled());
    type(d->cityField()->queryField(), "Bron");
    EXPECT_TRUE(d->saveButton()->isEnabled());

    // An empty stored city opens in search.
    d = open(stored({.city = ""}));
    EXPECT_TRUE(d->cityField()->queryField()->isVisible());
    EXPECT_FALSE(d->saveButton()->isEnabled());
}

TEST_F(WeatherItemDialogTest, FailuresNeverBlockAndShowNoKey)
{
    server.setReply("GET", "/geo/1.0/direct", Reply::text("{\"cod\":401}", 401));
    WeatherItemDialog* d = open(std::nullopt);
    type(d->cityField()->queryField(), "Nîmes");
    QTest::mouseClick(d->cityField()->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([d] { return !d->cityField()->isSearching(); }));
    const QString shown = d->cityField()->errorLabel()->text();
    EXPECT_TRUE(shown.startsWith("Recherche impossible (code 401)")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("\nVous pouvez valider tel quel malgré tout.")) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QLatin1String(kWeatherKey)));
    EXPECT_TRUE(d->saveButton()->isEnabled());
    const std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->city(), "Nîmes");
}

TEST_F(WeatherItemDialogTest, ASearchRunningWhenTheDialogClosesEndsQuietly)
{
    Reply slow = Reply::json(Json::array({kNimes}));
    slow.delay = std::chrono::milliseconds(200);
    server.setReply("GET", "/geo/1.0/direct", slow);
    WeatherItemDialog* d = open(std::nullopt);
    type(d->cityField()->queryField(), "Nîmes");
    QTest::keyClick(d->cityField()->queryField(), Qt::Key_Return);
    ASSERT_TRUE(server.waitForRequests(1));
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(d->savedItem(), std::nullopt);
    dialog_.reset();
    // A later search on a new dialog, answered after the first reply.
    Reply later = Reply::json(Json::array());
    later.delay = std::chrono::milliseconds(400);
    server.setReply("GET", "/geo/1.0/direct", later);
    WeatherItemDialog* again = open(std::nullopt);
    type(again->cityField()->queryField(), "Paris");
    QTest::keyClick(again->cityField()->queryField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([again] { return !again->cityField()->isSearching(); }));
    EXPECT_EQ(again->cityField()->errorText(), "Aucune ville trouvée pour cette recherche.");
}

TEST_F(WeatherItemDialogTest, DurationRule)
{
    checkDurationRule([this] { return open(stored({.city = "Paris"})); }, WeatherItemDialog::kDefaultDuration);
}

} // namespace
