/*
 * Opens the information module editors from a raw type name, then follows the items they make as
 * far as a fake player. In the launcher tests a whenModal handler is set up first, because runTask
 * waits for the dialog's result; the handler notes what it sees in local variables and clicks save
 * or cancel. Cancelling gives no item, even when one was passed in. The last test creates the
 * editors directly, gathers their items in a programme, builds the manifest, sends it and compares
 * the JSON received. The dialogs have the fixture's window as their parent.
 */
#include "editor_test_support.h"
#include "editors/clock_item_dialog.h"
#include "editors/day_info_dialog.h"
#include "editors/finance_dialog.h"
#include "editors/info_module_launcher.h"
#include "editors/world_clock_dialog.h"
#include "models/saved_playlist.h"
#include "services/device_api.h"
#include "services/manifest_builder.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "support/test_platform.h"
#include "ui/choice_chip.h"
#include "ui/material_button.h"
#include "ui/ui_test_helpers.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

class InfoModuleLauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(800, 900);
        window.show();
    }
    // Pending deletions run here, while the window and the platform still exist: gtest destroys
    // the fixture's members after TearDown.
    void TearDown() override { uitest::flushDeletes(); }

    TestPlatform platform;
    QWidget window;
};

TEST_F(InfoModuleLauncherTest, TypesWithoutAnEditorOpenNothing)
{
    // No handler is set up for these names, since no dialog may appear. The two functions must
    // agree: a type reported as having no editor also gives no item and leaves no dialog under the
    // window.
    for (const char* raw : {"round_finance", "mystery_module", "", "round_clock"}) {
        const std::optional<PlaylistItem> result = runTask(showInfoModuleDialog(&window, QString::fromLatin1(raw)));
        EXPECT_FALSE(result) << raw;
        EXPECT_FALSE(QApplication::activeModalWidget()) << raw;
        EXPECT_TRUE(window.findChildren<QDialog*>().isEmpty()) << raw;
        EXPECT_FALSE(hasInfoModuleEditor(QString::fromLatin1(raw))) << raw;
    }
    for (const char* raw : {"world_clock", "round_world_clock", "day_info", "round_day", "birthdays", "round_birthdays"})
        EXPECT_TRUE(hasInfoModuleEditor(QString::fromLatin1(raw))) << raw;
}

TEST_F(InfoModuleLauncherTest, RoundDayOpensTheRoundDayEditor)
{
    QString title;
    bool round = false;
    // The locals start with values that the checks below would refuse, so a handler that never ran
    // makes the test fail.
    uitest::whenModal([&](QWidget* modal) {
        auto* d = qobject_cast<DayInfoDialog*>(modal);
        ASSERT_TRUE(d);
        title = d->titleLabel()->text();
        round = d->isRound();
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    });
    const std::optional<PlaylistItem> result = runTask(showInfoModuleDialog(&window, QStringLiteral("round_day")));
    EXPECT_FALSE(result);
    EXPECT_EQ(title, "Ajouter : Le jour (rond)");
    EXPECT_TRUE(round);
}

TEST_F(InfoModuleLauncherTest, WorldClockItemIsEditedInItsEditor)
{
    // The settings sit under "world" in the extra data. One city and 25 seconds differ from what a
    // new world clock holds (three cities, 15 seconds), so a dialog that ignored the item would be
    // noticed.
    const PlaylistItem item(PlaylistItem::Fields{
        .id = "wc-9", .type = PlaylistItemType::unknown, .rawType = "world_clock", .durationSec = 25,
        .extra = Json{{"world", {{"cities", Json::array({{{"name", "Tokyo"}, {"zone", "Asia/Tokyo"}}})}}}}});
    bool isRound = true;
    uitest::whenModal([&](QWidget* modal) {
        auto* d = qobject_cast<WorldClockDialog*>(modal);
        ASSERT_TRUE(d);
        isRound = d->isRound();
        // Saved without an edit: the id, the duration and the single city must come through the
        // editor unchanged.
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    });
    const std::optional<PlaylistItem> result = runTask(showInfoModuleDialog(&window, QStringLiteral("world_clock"), item));
    ASSERT_TRUE(result);
    EXPECT_FALSE(isRound);
    EXPECT_EQ(result->id(), "wc-9");
    EXPECT_EQ(result->durationSec(), 25);
    EXPECT_EQ(result->moduleConfig().at("cities").size(), 1u);
}

TEST_F(InfoModuleLauncherTest, FinanceItemOpensTheFinanceEditorOnIt)
{
    const PlaylistItem item(PlaylistItem::Fields{.id = "fin-3", .type = PlaylistItemType::unknown,
                                                 .rawType = "finance", .durationSec = 25,
                                                 .extra = Json{{"finance", {{"base", "EUR"}}}}});
    std::optional<PlaylistItem> opened;
    uitest::whenModal([&](QWidget* modal) {
        auto* d = qobject_cast<FinanceDialog*>(modal);
        ASSERT_TRUE(d);
        // The item is copied out while the dialog is open, because the checks run after it has
        // closed.
        opened = d->initial();
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    });
    EXPECT_FALSE(runTask(showInfoModuleDialog(&window, QStringLiteral("finance"), item)));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->id(), "fin-3");
}

// Every kind of item these editors make, saved in a programme and sent to a
// player: the manifest carries each one in its wire form.
TEST_F(InfoModuleLauncherTest, ProgrammeOfEachKindReachesThePlayer)
{
    QTemporaryDir dir;
    const QString picture = dir.path() + QStringLiteral("/Fond.JPG");
    editortest::writePicture(picture, Qt::darkGreen);

    QList<PlaylistItem> items;
    // Takes each editor from showing to saving and keeps its item. The number is read before the
    // append, so the first item is "id-0". The copy is taken before the dialog is deleted, and a
    // failed ASSERT leaves this lambda but not the test.
    const auto add = [&](ItemEditorDialog* d, const std::function<void()>& edit = {}) {
        d->show();
        if (edit)
            edit();
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(d->savedItem());
        items.append(d->savedItem()->copyWith({.id = QStringLiteral("id-%1").arg(items.size())}));
        delete d;
    };
    add(new ClockItemDialog(std::nullopt, &window));
    auto* analog = new ClockItemDialog(std::nullopt, &window);
    add(analog, [&] {
        QTest::mouseClick(analog->styleSegment("analog"), Qt::LeftButton);
        platform.filePicker().enqueueImagePath(picture);
        QTest::mouseClick(analog->photoRow()->chooseButton(), Qt::LeftButton);
        // The chosen picture arrives after the click, so saving must wait for its path; otherwise
        // the clock could be saved without its photo.
        ASSERT_TRUE(waitUntil([analog] { return analog->photoRow()->path().has_value(); }));
    });
    add(new WorldClockDialog(std::nullopt, false, &window));
    add(new WorldClockDialog(std::nullopt, true, &window));
    add(new DayInfoDialog(std::nullopt, false, &window));
    add(new DayInfoDialog(std::nullopt, true, &window));
    // Stops the test if an editor above gave no item, since the ids and positions checked later
    // would then be shifted.
    ASSERT_EQ(items.size(), 6);

    const SavedPlaylist programme({.localId = "p1", .name = "Accueil", .items = items});
    const ManifestBuildResult built = ManifestBuilder::build(programme, QStringLiteral("v1"));
    FakePlayer player;
    DeviceApi api;
    runTask(api.sendManifest(FakePlayer::address(), player.playerPort(), built.playlist.toJson(), built.files));
    ASSERT_TRUE(player.waitForRequests(1));
    const FakeHttpServer::Request request = player.requests().back();
    EXPECT_EQ(request.target, "/playlist");
    // One part is the manifest and the other is the analog clock's picture, the one file among the
    // six items. It travels as "media_0.jpg", the name that clock's entry refers to.
    ASSERT_EQ(request.parts.size(), 2u);
    EXPECT_EQ(request.parts[1].name, "media_0.jpg");
    const Json manifest = Json::parse(request.parts[0].data.toStdString());
    const Json& sent = manifest.at("items");
    ASSERT_EQ(sent.size(), 6u);

    const Json world = {{"cities", Json::array({{{"name", "Paris"}, {"zone", "Europe/Paris"}},
                                                {{"name", "New York"}, {"zone", "America/New_York"}},
                                                {{"name", "Pékin"}, {"zone", "Asia/Shanghai"}}})},
                        {"style", "analog"}, {"numerals", "all"}, {"dayNight", true}, {"seconds", false},
                        {"bg", "#13324A"}, {"ink", "#FFFFFF"}, {"accent", "#F4B331"}};
    // Assigning to an existing key of an ordered_json keeps its place, so "seconds" changes where
    // it stands, while the two new keys go to the end. This order is part of what is compared.
    Json roundWorld = world;
    roundWorld["seconds"] = true;
    roundWorld["perCity"] = 5;
    roundWorld["roundLayout"] = "scroll";
    const Json day = {{"fete", true}, {"ephemeride", true}, {"quote", true},
                      {"fact", true}, {"rotate", false},    {"theme", "cream"}};
    Json roundDay = day;
    roundDay["ephemeride"] = false;
    // The settings go under a key that depends on the shape: "world" or "day" for the ordinary
    // modules, "round" for both round ones.
    const Json expected = Json::array({
        {{"id", "id-0"}, {"type", "clock"}, {"clockNumerals", "all"}, {"durationSec", 8}, {"format", "HH:mm"},
         {"bgColor", "#000000"}, {"textColor", "#FFFFFF"}},
        {{"id", "id-1"}, {"type", "clock"}, {"clockNumerals", "all"}, {"clockDetails", true}, {"durationSec", 8},
         {"format", "HH:mm"}, {"bgColor", "#000000"}, {"textColor", "#FFFFFF"}, {"clockStyle", "analog"},
         {"fileName", "media_0.jpg"}},
        {{"id", "id-2"}, {"type", "world_clock"}, {"world", world}, {"durationSec", 15}},
        {{"id", "id-3"}, {"type", "round_world_clock"}, {"round", roundWorld}, {"durationSec", 15}},
        {{"id", "id-4"}, {"type", "day_info"}, {"day", day}, {"durationSec", 20}},
        {{"id", "id-5"}, {"type", "round_day"}, {"round", roundDay}, {"durationSec", 20}},
    });
    for (size_t i = 0; i < expected.size(); ++i) {
        Json item = sent.at(i);
        // The manifest may add keys of its own (transition…): every key of
        // the item is there, in the item's order, first.
        Json head = Json::object();
        // Takes the received values in the expected order, so the first comparison checks the
        // values alone. The presence of the key is asserted first, because at() throws when it is
        // missing.
        for (const auto& [key, value] : expected.at(i).items()) {
            ASSERT_TRUE(item.contains(key)) << i << " " << key;
            head[key] = item.at(key);
        }
        EXPECT_EQ(head.dump(), expected.at(i).dump()) << i;
        // Checks the order in the received text itself. The closing brace is left off so that
        // further keys may follow: {"a":1,"b":2} begins with {"a":1 and passes for an expected
        // {"a":1}.
        EXPECT_EQ(item.dump().substr(0, head.dump().size() - 1), head.dump().substr(0, head.dump().size() - 1)) << i;
    }
}

} // namespace
