/*
 * Drives the app window against a fake player and saves pictures of chosen screens, sheets and
 * dialogs as PNG files. The fixture prepares the player's replies, starts the app and hands out
 * its window, app object and device. Each test brings a view to a settled state by waiting on a
 * condition, takes the picture, and closes the view before opening the next. Modal dialogs block,
 * so their handler is armed before the task that opens them is run. The expectations cover only
 * that each state was reached and each file written; how the pictures look is left to a person.
 */
#include "app_main.h"
#include "host/qt_file_selector.h"
#include "screens/device_detail_screen.h"
#include "screens/door_control_screen.h"
#include "screens/home_screen.h"
#include "screens/add_device_screen.h"
#include "screens/queue_agent_screen.h"
#include "screens/schedule_screen.h"
#include "screens/screen_factory.h"
#include "screens/zone_editor_screen.h"
#include "services/device_api.h"
#include "services/local_store.h"
#include "support/app_window.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "support/test_platform.h"
#include "ui/bottom_sheet.h"
#include "ui/dialogs.h"
#include "ui/snack_bar.h"
#include "ui/material_button.h"
#include "ui/page_stack.h"
#include "ui/ui_test_helpers.h"
#include "vorlane_tamblorin_app.h"
#include "widgets/device_confirm_sheet.h"
#include "widgets/screen_type_actions.h"
#include "widgets/send_checks.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using Reply = FakeHttpServer::Reply;

namespace {

// Pictures of the screens whose layout is looked at by a person: saved under
// VT_SCREENSHOT_DIR (scripts/screenshot.sh layout), skipped otherwise.
class LayoutScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = qEnvironmentVariable("VT_SCREENSHOT_DIR");
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so nothing is
        // drawn without a folder. TearDown still runs, and resetting the empty pointer there does
        // nothing.
        if (folder.isEmpty())
            FAIL() << "VT_SCREENSHOT_DIR is not set";
        QDir().mkpath(folder);
        Json info = FakePlayer::defaultInfo();
        // More than one face is needed for the face picker to have a choice to offer.
        info["faceCount"] = 2;
        player.setInfo(info);
        // Queue A has figures that agree with each other: 41 is both its last number and the one
        // in the history. Queue B has none, so the picture also shows a queue without figures.
        player.setReply("GET", "/queue",
                        Reply::json({{"config",
                                      {{"queues", Json::array({{{"letter", "A"}, {"name", "Accueil"}},
                                                               {{"letter", "B"}, {"name", "Retraits"}}})},
                                       {"desks", Json::array({{{"name", "Guichet 1"}}, {{"name", "Guichet 2"}}})}}},
                                     {"waiting", {{"A", 3}}},
                                     {"last", {{"A", 41}}},
                                     {"history", Json::array({{{"desk", "Guichet 1"}, {"queue", "A"}, {"number", 41}}})}}));
        // Created after the replies are set, so that the app's requests find them. The name given
        // here is the one picked from the programme sheet in the Screens test.
        shown = std::make_unique<AppWindow>(player, QStringLiteral("Matinée"), QSize(900, 700));
        // These are borrowed from the AppWindow and stop being valid when TearDown resets it.
        window = shown->window();
        app = shown->app();
        device = shown->device();
    }

    // The window goes first, then the deletions it left pending, and only then is the factory
    // reset, when no screen is left. The fake player is a member and is still there during all of
    // this.
    void TearDown() override
    {
        shown.reset();
        uitest::flushDeletes();
        ScreenFactory::reset();
    }

    // Lets events run for a moment so that layout and painting settle, then renders the widget
    // with its children. The name is given without folder or extension. A failed save is reported
    // with the name, and the test goes on to the next picture.
    void shoot(QWidget* what, const QString& name)
    {
        processEventsFor(150ms);
        EXPECT_TRUE(what->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
    }

    // Gives the first visible sheet or null. Visibility is tested because a closed sheet can
    // remain among the children until it is deleted.
    BottomSheet* shownSheet() const
    {
        for (BottomSheet* sheet : window->findChildren<BottomSheet*>()) {
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }

    QString folder;
    TestPlatform platform;
    FakePlayer player;
    Device device;
    // Declared after the platform and the player, so it is also destroyed before them.
    std::unique_ptr<AppWindow> shown;
    QWidget* window = nullptr;
    VorlaneTamblorinApp* app = nullptr;
};

// The sheets are coroutines: each call is kept in a variable while its sheet is open, then
// rejected and run to its end, so that no task is left suspended.
TEST_F(LayoutScreenshotTest, Sheets)
{
    // The confirmation sheet of the add-player screen.
    auto confirm = showConfirmDeviceSheet(app, std::nullopt, std::nullopt, device.ip, device.name, device.port);
    // Waits for the button and not just for the sheet, so the picture shows the sheet with its
    // content in place.
    ASSERT_TRUE(waitUntil([&] { return shownSheet() && uitest::buttonWithText(shownSheet(), "Enregistrer cet écran"); }));
    processEventsFor(500ms);
    shoot(window, QStringLiteral("confirm_sheet"));
    shownSheet()->reject();
    runTask(std::move(confirm));

    // The screen-type sheet.
    auto type = showScreenTypeSheet(app, ScreenType::landscape, ScreenType::portrait);
    ASSERT_TRUE(waitUntil([&] { return shownSheet() != nullptr; }));
    shoot(window, QStringLiteral("screen_type_sheet"));
    shownSheet()->reject();
    runTask(std::move(type));
}

TEST_F(LayoutScreenshotTest, Screens)
{
    QWidget* add = ScreenFactory::addDevice();
    app->pageStack()->push(add);
    // Tab indexes start at 0, so this is the third tab.
    static_cast<AddDeviceScreen*>(add)->tabs()->setCurrentIndex(2);
    shoot(window, QStringLiteral("add_player_tabs"));
    app->pageStack()->back();

    QWidget* queue = ScreenFactory::queueAgent(device, true);
    app->pageStack()->push(queue);
    // The screen is photographed only once it has stopped waiting for the player.
    ASSERT_TRUE(waitUntil([&] { return !static_cast<QueueAgentScreen*>(queue)->isBusy(); }));
    shoot(window, QStringLiteral("queue_counter"));
    app->pageStack()->back();

    QWidget* zones = ScreenFactory::zoneEditor(device);
    app->pageStack()->push(zones);
    ASSERT_TRUE(waitUntil([&] { return !static_cast<ZoneEditorScreen*>(zones)->isLoading(); }));
    shoot(window, QStringLiteral("zone_editor"));
    app->pageStack()->back();

    auto* schedule = static_cast<ScheduleScreen*>(ScreenFactory::schedule(device));
    app->pageStack()->push(schedule);
    ASSERT_TRUE(waitUntil([&] { return !schedule->isLoading(); }));
    // A slot needs a programme, so one is added first through its own sheet.
    schedule->addProgramButton()->click();
    ASSERT_TRUE(waitUntil([&] { return shownSheet() && uitest::buttonWithText(shownSheet(), "Matinée"); }));
    uitest::buttonWithText(shownSheet(), "Matinée")->click();
    // The programme sheet must be gone before the slot is added; otherwise the next wait would
    // accept it as the slot sheet.
    ASSERT_TRUE(waitUntil([&] { return !shownSheet(); }));
    processEventsFor(100ms);
    QTest::mouseClick(schedule->addSlotButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shownSheet() != nullptr; }));
    shoot(window, QStringLiteral("slot_sheet"));
    shownSheet()->reject();
}

TEST_F(LayoutScreenshotTest, FacePickerAndShortOutlinedButtons)
{
    // The face choice in a narrow window.
    window->resize(420, 700);
    DeviceApi api;
    bool shot = false;
    // The flag shows that the picker really appeared. Without it, a send that asked nothing would
    // pass with no picture taken.
    uitest::whenModal([&](QWidget* modal) {
        shoot(modal, QStringLiteral("face_picker"));
        shot = true;
        static_cast<QDialog*>(modal)->reject();
    });
    runTask(pickFacesForSend(app, api, device.ip, device.port));
    EXPECT_TRUE(shot);

    // Outlined buttons of 28 to 44 px: rounded ends at every height.
    QWidget row;
    // The row lives on the stack and, as their parent, deletes its layout and buttons at the end
    // of the test.
    row.setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(&row);
    for (int height : {28, 32, 36, 44}) {
        auto* button = new MaterialButton(QStringLiteral("Rappeler"), MaterialButton::Kind::Outlined, &row);
        button->setFixedHeight(height);
        layout->addWidget(button);
    }
    row.show();
    shoot(&row, QStringLiteral("outlined_buttons"));
}

TEST_F(LayoutScreenshotTest, SnackBarsAndDialogs)
{
    // A snack bar over the player detail screen and its command row, in a
    // window a little lower than the page.
    window->resize(1180, 740);
    processEventsFor(100ms);

    auto* detail = static_cast<DeviceDetailScreen*>(ScreenFactory::deviceDetail(device));
    app->pageStack()->push(detail);
    // Waits for the player's answer, so that the page is shown in its online state.
    ASSERT_TRUE(waitUntil([&] { return detail->status() == DeviceStatus::online; }));
    SnackBar::show(detail, QStringLiteral("Commande envoyée."));
    shoot(window, QStringLiteral("detail_snack_bar"));
    app->pageStack()->back();
    window->resize(1440, 900);
    processEventsFor(100ms);

    // A snack bar raised on the players tab, then the door plate page.
    SnackBar::show(app->homeScreen(), QStringLiteral("Écran « Accueil » enregistré."));
    // Pushed straight after the snack bar is raised on the home screen, so the picture shows what
    // is left of the bar over the new page.
    auto* door = static_cast<DoorControlScreen*>(ScreenFactory::doorControl(device));
    app->pageStack()->push(door);
    shoot(window, QStringLiteral("door_plate_after_snack_bar"));
    app->pageStack()->back();

    // A question of one short sentence.
    uitest::whenModal([&](QWidget* modal) {
        shoot(modal, QStringLiteral("message_dialog"));
        static_cast<QDialog*>(modal)->reject();
    });
    runTask(confirm(app, QStringLiteral("Supprimer cet écran ?"),
                    QStringLiteral("« Accueil » sera retiré de la liste des écrans de cette appli."),
                    QStringLiteral("Annuler"), QStringLiteral("Supprimer")));

    // Qt's save dialog.
    window->activateWindow();
    QtFileSelector selector;
    // Waits on a condition of its own, which holds as soon as some modal widget is active; the
    // extra time inside gives the dialog a chance to fill in.
    uitest::when([] { return QApplication::activeModalWidget() != nullptr; }, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        processEventsFor(300ms);
        shoot(modal, QStringLiteral("save_dialog"));
        // Rejecting the dialog lets saveFile finish without a file being chosen.
        static_cast<QDialog*>(modal)->reject();
    });
    runTask(selector.saveFile(QStringLiteral("Matinée.vtprog"), {{QStringLiteral("Programmes"), {QStringLiteral("vtprog")}}},
                              QStringLiteral("vtprog"), QStringLiteral("Exporter le programme")));
}

} // namespace
