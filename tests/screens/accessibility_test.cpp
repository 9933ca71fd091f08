#include "app_main.h"
#include "editors/legal_board/legal_board_editor_screen.h"
#include "editors/legal_board/legal_documents_tab.h"
#include "screens/add_device_screen.h"
#include "screens/device_detail_screen.h"
#include "screens/devices_tab.h"
#include "screens/home_screen.h"
#include "screens/item_editor_table.h"
#include "screens/programmes_tab.h"
#include "widgets/device_tile.h"
#include "screens/door_control_screen.h"
#include "screens/queue_agent_screen.h"
#include "screens/schedule_screen.h"
#include "screens/zone_editor_screen.h"
#include "screens/screen_factory.h"
#include "services/local_store.h"
#include "support/accessibility_probe.h"
#include "support/app_window.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "support/legal_sample_board.h"
#include "support/test_platform.h"
#include "ui/bottom_sheet.h"
#include "ui/card.h"
#include "ui/date_time_pickers.h"
#include "widgets/add_item_sheet.h"
#include "widgets/overlay_settings_sheet.h"
#include "ui/dialogs.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/page_stack.h"
#include "ui/ui_test_helpers.h"
#include "vorlane_tamblorin_app.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QPushButton>
#include <QIcon>
#include <QPixmap>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using Reply = FakeHttpServer::Reply;

namespace {

Json queueState()
{
    return {
        {"config",
         {{"queues", Json::array({{{"letter", "A"}, {"name", "Accueil"}}, {{"letter", "B"}, {"name", ""}}})},
          {"desks", Json::array({{{"name", "G1"}}, {{"name", "G2"}}})}}},
        {"waiting", {{"A", 2}}},
        {"last", {{"A", 41}}},
        {"history", Json::array({{{"desk", "G1"}, {"queue", "A"}, {"number", 41}}})},
    };
}

// The whole application in a window, read by a screen reader all along.
class AccessibilityTeardownTest : public ::testing::Test {
protected:
    AccessibilityTeardownTest()
    {
        player.setReply("GET", "/door", Reply::json({{"door", {{"state", "available"}, {"name", "Mme Roy"}}}}));
        player.setReply("GET", "/queue", Reply::json(queueState()));
        shown = std::make_unique<AppWindow>(player, QStringLiteral("Matinée"), QSize(700, 900));
        window = shown->window();
        app = shown->app();
        device = shown->device();
        // The screen reader reads the whole tree again and again meanwhile.
        reader.setInterval(2);
        QObject::connect(&reader, &QTimer::timeout, [this] { nodesRead += probe.walk(); });
        reader.start();
    }

    ~AccessibilityTeardownTest() override
    {
        reader.stop();
        uitest::flushDeletes();
        QStringList roles;
        EXPECT_EQ(AccessibilityProbe::staleInterfaces(&roles), 0) << roles.join(QLatin1Char(' ')).toStdString();
        shown.reset();
        uitest::flushDeletes();
        ScreenFactory::reset();
    }

    PageStack* stack() const { return app->pageStack(); }

    // Pushes a page, lets it load while it is read, and pops it by the back
    // action, as the operator does.
    template <typename Screen>
    void openAndClose(QWidget* page)
    {
        QPointer<Screen> screen(qobject_cast<Screen*>(page));
        ASSERT_TRUE(screen);
        stack()->push(page);
        ASSERT_TRUE(waitUntil([&] { return !screen || !screen->isBusy(); }, 10s));
        processEventsFor(5ms);
        stack()->back();
        processEventsFor(5ms);
        ASSERT_TRUE(waitUntil([&] { return !screen; }, 10s));
    }

    TestPlatform platform;
    FakePlayer player;
    Device device;
    AccessibilityProbe probe;
    std::unique_ptr<AppWindow> shown;
    QWidget* window = nullptr;
    VorlaneTamblorinApp* app = nullptr;
    QTimer reader;
    int nodesRead = 0;
};

TEST_F(AccessibilityTeardownTest, PagesPushedAndPoppedManyTimesWhileTheTreeIsRead)
{
    for (int round = 0; round < 12; ++round) {
        openAndClose<DoorControlScreen>(ScreenFactory::doorControl(device));
        openAndClose<QueueAgentScreen>(ScreenFactory::queueAgent(device, true));
    }
    EXPECT_EQ(stack()->depth(), 1);
    EXPECT_GT(AccessibilityProbe::events(), 0);
    EXPECT_GT(nodesRead, 0);
}

TEST_F(AccessibilityTeardownTest, SheetsAndDialogsOpenedAndClosedManyTimesWhileTheTreeIsRead)
{
    for (int round = 0; round < 12; ++round) {
        auto* sheet = new BottomSheet(app);
        sheet->addHeading(QStringLiteral("Écran de la salle d'attente"));
        sheet->addOption(QStringLiteral("tv"), QStringLiteral("Accueil"), {}, 0);
        uitest::when([&] { return sheet->isVisible(); }, [&] { QTest::mouseClick(sheet->findChild<ListRow*>(), Qt::LeftButton); });
        const std::optional<QVariant> choice = runTask(sheet->awaitResult());
        EXPECT_TRUE(choice);
        sheet->deleteLater();

        uitest::whenModal([](QWidget* modal) {
            if (auto* dialog = qobject_cast<MessageDialog*>(modal))
                QTest::mouseClick(dialog->button(QStringLiteral("Supprimer")), Qt::LeftButton);
        });
        EXPECT_TRUE(runTask(confirm(app, QStringLiteral("Supprimer cet écran ?"), QStringLiteral("« Accueil »"),
                                    QStringLiteral("Annuler"), QStringLiteral("Supprimer"))));
        processEventsFor(5ms);
    }
    EXPECT_GT(nodesRead, 0);
}

// The visible button (or row) of that text in the window, nullptr when none.
QAbstractButton* visibleButton(QWidget* root, const QString& text)
{
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if ((b->text() == text || b->accessibleName() == text) && b->isVisible() && b->isEnabled())
            return b;
    }
    return nullptr;
}

// The bottom sheet shown over the window, nullptr when none.
BottomSheet* shownSheet(QWidget* window)
{
    for (BottomSheet* sheet : window->findChildren<BottomSheet*>()) {
        if (sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

TEST_F(AccessibilityTeardownTest, DoorPlateOpenedFromTheDetailScreenThenTheQueueCounter)
{
    // The players list shows the stored player; its tile opens the detail screen.
    ASSERT_TRUE(waitUntil([&] { return window->findChild<DeviceTile*>() != nullptr; }, 10s));
    window->findChild<DeviceTile*>()->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<DeviceDetailScreen*>(stack()->top()) != nullptr; }, 10s));
    QPointer<QWidget> detail = stack()->top();
    for (int round = 0; round < 6; ++round) {
        ASSERT_TRUE(waitUntil([&] { return visibleButton(detail, QStringLiteral("Plaque de porte : changer mon état")); }, 10s));
        visibleButton(detail, QStringLiteral("Plaque de porte : changer mon état"))->click();
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<DoorControlScreen*>(stack()->top()) != nullptr; }, 10s));
        QPointer<DoorControlScreen> door = qobject_cast<DoorControlScreen*>(stack()->top());
        ASSERT_TRUE(waitUntil([&] { return door && !door->isBusy(); }, 10s));
        // A state chosen through its sheet, then back to the detail screen.
        door->stateButton(QStringLiteral("busy"))->click();
        ASSERT_TRUE(waitUntil([&] { return shownSheet(window); }, 10s));
        for (BottomSheet* sheet : window->findChildren<BottomSheet*>()) {
            if (sheet->isVisible())
                sheet->findChild<ListRow*>()->click();
        }
        ASSERT_TRUE(waitUntil([&] { return door && !door->isBusy(); }, 10s));
        stack()->back();
        ASSERT_TRUE(waitUntil([&] { return !door; }, 10s));
    }
    ASSERT_TRUE(waitUntil([&] { return visibleButton(detail, QStringLiteral("Guichet de file d'attente")); }, 10s));
    visibleButton(detail, QStringLiteral("Guichet de file d'attente"))->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<QueueAgentScreen*>(stack()->top()) != nullptr; }, 10s));
    QPointer<QueueAgentScreen> queue = qobject_cast<QueueAgentScreen*>(stack()->top());
    ASSERT_TRUE(waitUntil([&] { return queue && !queue->isBusy(); }, 10s));
    processEventsFor(20ms);
    stack()->back();
    stack()->back();
    ASSERT_TRUE(waitUntil([&] { return !queue && !detail; }, 10s));
}

TEST_F(AccessibilityTeardownTest, AddPlayerScreenClosedBySavingThePlayer)
{
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(waitUntil([&] { return visibleButton(window, QStringLiteral("Ajouter un écran")); }, 10s));
        visibleButton(window, QStringLiteral("Ajouter un écran"))->click();
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<AddDeviceScreen*>(stack()->top()) != nullptr; }, 10s));
        QPointer<AddDeviceScreen> screen = qobject_cast<AddDeviceScreen*>(stack()->top());
        screen->tabs()->setCurrentIndex(2);
        for (QLineEdit* field : screen->findChildren<QLineEdit*>()) {
            if (field->accessibleName() == QStringLiteral("Nom de l'écran"))
                field->setText(QStringLiteral("Salle %1").arg(round));
            else if (field->accessibleName() == QStringLiteral("Adresse IP"))
                field->setText(FakePlayer::address());
            else if (field->accessibleName() == QStringLiteral("Port"))
                field->setText(QString::number(player.playerPort()));
        }
        visibleButton(screen, QStringLiteral("Continuer"))->click();
        ASSERT_TRUE(waitUntil([&] { return visibleButton(window, QStringLiteral("Enregistrer cet écran")); }, 10s));
        visibleButton(window, QStringLiteral("Enregistrer cet écran"))->click();
        ASSERT_TRUE(waitUntil([&] { return !screen; }, 10s));
        processEventsFor(20ms);
    }
    EXPECT_EQ(stack()->depth(), 1);
}

TEST_F(AccessibilityTeardownTest, AddPlayerScreenClosedByItsManualTabWhileTheTreeIsRead)
{
    for (int round = 0; round < 6; ++round) {
        QWidget* page = ScreenFactory::addDevice();
        QPointer<QWidget> screen(page);
        stack()->push(page);
        processEventsFor(20ms);
        stack()->back();
        ASSERT_TRUE(waitUntil([&] { return !screen; }, 10s));
    }
    EXPECT_EQ(stack()->depth(), 1);
}

// ---- every control usable by assistive technology ---------------------------

std::string lines(const QStringList& faults)
{
    return faults.join(QLatin1Char('\n')).toStdString();
}

// Checks that a screen reader reads words under `root`: no icon font's name
// of a glyph ("expand_more"), and no empty label under a dialog's title.
void expectReadsWords(QObject* root)
{
    const QStringList icons = a11y::iconNames(root);
    EXPECT_TRUE(icons.isEmpty()) << lines(icons);
    const QStringList empty = a11y::emptyDialogLabels(root);
    EXPECT_TRUE(empty.isEmpty()) << lines(empty);
}

// Checks the screen under `root` as a screen reader user meets it: every
// control has a name, every checkable one can be ticked by its action, and
// it reads words (expectReadsWords).
void expectUsable(QWidget* root, const char* what)
{
    SCOPED_TRACE(what);
    processEventsFor(20ms);
    EXPECT_EQ(a11y::unnamedControls(root), QStringList());
    EXPECT_EQ(a11y::togglesIgnored(root), QStringList());
    expectReadsWords(root);
}

// Opens `page` on the stack and waits until `ready` holds.
template <typename Ready>
void pushAndWait(PageStack* stack, QWidget* page, Ready ready)
{
    stack->push(page);
    ASSERT_TRUE(waitUntil(ready, 10s));
}

TEST_F(AccessibilityTeardownTest, EveryMainScreenNamesItsControlsAndTicksByTheToggleAction)
{
    ASSERT_TRUE(waitUntil([&] { return window->findChild<DeviceTile*>() != nullptr; }, 10s));
    // The home screen with its players, then its programmes (reached by the
    // "Toggle" action of the "Programmes" destination).
    EXPECT_EQ(a11y::unnamedControls(window), QStringList());
    expectUsable(window, "home screen");
    EXPECT_EQ(app->homeScreen()->currentTab(), qobject_cast<QWidget*>(window->findChild<ProgrammesTab*>()));
    expectUsable(window, "programmes tab");

    auto* add = ScreenFactory::addDevice();
    pushAndWait(stack(), add, [&] { return add->isVisible(); });
    for (int tab = 0; tab < 3; ++tab) {
        static_cast<AddDeviceScreen*>(add)->tabs()->setCurrentIndex(tab);
        expectUsable(window, "add-player screen");
    }
    stack()->back();

    auto* detail = ScreenFactory::deviceDetail(device);
    pushAndWait(stack(), detail, [&] { return !static_cast<DeviceDetailScreen*>(detail)->isBusy(); });
    expectUsable(window, "detail screen");
    auto* door = ScreenFactory::doorControl(device);
    pushAndWait(stack(), door, [&] { return !static_cast<DoorControlScreen*>(door)->isBusy(); });
    expectUsable(window, "door plate screen");
    stack()->back();
    auto* queue = ScreenFactory::queueAgent(device, true);
    pushAndWait(stack(), queue, [&] { return !static_cast<QueueAgentScreen*>(queue)->isBusy(); });
    expectUsable(window, "queue counter");
    stack()->back();

    auto* zones = ScreenFactory::zoneEditor(device);
    pushAndWait(stack(), zones, [&] { return !static_cast<ZoneEditorScreen*>(zones)->isLoading(); });
    expectUsable(window, "zone editor");
    stack()->back();
    auto* editor = ScreenFactory::playlistEditor(std::nullopt, device);
    pushAndWait(stack(), editor, [&] { return editor->isVisible(); });
    expectUsable(window, "programme editor");
    stack()->back();

    auto* schedule = ScreenFactory::schedule(device);
    pushAndWait(stack(), schedule, [&] { return !static_cast<ScheduleScreen*>(schedule)->isLoading(); });
    expectUsable(window, "schedule screen");
    // A programme added through its sheet, then a new slot in its sheet.
    static_cast<ScheduleScreen*>(schedule)->addProgramButton()->click();
    ASSERT_TRUE(waitUntil([&] { return shownSheet(window) && uitest::buttonWithText(shownSheet(window), "Matinée"); }, 10s));
    expectUsable(window, "programme choice sheet");
    QTest::mouseClick(uitest::buttonWithText(shownSheet(window), "Matinée"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !shownSheet(window); }, 10s));
    processEventsFor(100ms);
    QTest::mouseClick(static_cast<ScheduleScreen*>(schedule)->addSlotButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shownSheet(window) && uitest::buttonWithText(shownSheet(window), "Enregistrer"); }, 10s));
    expectUsable(window, "slot sheet");
    shownSheet(window)->reject();
    ASSERT_TRUE(waitUntil([&] { return !shownSheet(window); }, 10s));
    stack()->back();
    stack()->back();
    ASSERT_TRUE(waitUntil([&] { return stack()->depth() == 1; }, 10s));
}

// ---- child indexes out of range ---------------------------------------------

// Probes every accessible object of the window (the page on top, its sheets
// and menus) with child indexes out of range, then covers the page with
// another one, as opening a page does, and probes the same objects again: a
// screen reader asks them for indexes from the counts it read before.
void expectNoChildOutOfRange(PageStack* stack, QWidget* window, const char* what)
{
    SCOPED_TRACE(what);
    processEventsFor(20ms);
    QList<QAccessible::Id> ids;
    QStringList faults = a11y::outOfRangeFaults(window, &ids);
    EXPECT_TRUE(faults.isEmpty()) << lines(faults);
    EXPECT_GT(ids.size(), 10);
    auto* cover = new QWidget;
    auto* layout = new QVBoxLayout(cover);
    layout->addWidget(new QPushButton(QStringLiteral("Page au-dessus"), cover));
    QPointer<QWidget> covering(cover);
    stack->push(cover);
    processEventsFor(20ms);
    faults = a11y::probeIds(ids);
    EXPECT_TRUE(faults.isEmpty()) << "covered: " << lines(faults);
    stack->back();
    ASSERT_TRUE(waitUntil([&] { return !covering; }, 10s));
    processEventsFor(20ms);
    faults = a11y::probeIds(ids);
    EXPECT_TRUE(faults.isEmpty()) << "shown again: " << lines(faults);
}

TEST_F(AccessibilityTeardownTest, EveryPageSheetAndMenuAnswersChildIndexesOutOfRangeWithNoChild)
{
    ASSERT_TRUE(waitUntil([&] { return window->findChild<DeviceTile*>() != nullptr; }, 10s));
    expectNoChildOutOfRange(stack(), window, "players list");
    ASSERT_TRUE(visibleButton(window, QStringLiteral("Programmes")));
    visibleButton(window, QStringLiteral("Programmes"))->click();
    ASSERT_TRUE(waitUntil([&] { return app->homeScreen()->currentTab() == window->findChild<ProgrammesTab*>(); }, 10s));
    expectNoChildOutOfRange(stack(), window, "programmes tab");

    auto* add = ScreenFactory::addDevice();
    pushAndWait(stack(), add, [&] { return add->isVisible(); });
    for (int tab = 0; tab < 3; ++tab) {
        static_cast<AddDeviceScreen*>(add)->tabs()->setCurrentIndex(tab);
        expectNoChildOutOfRange(stack(), window, "add-player screen");
    }
    stack()->back();

    auto* detail = ScreenFactory::deviceDetail(device);
    pushAndWait(stack(), detail, [&] { return !static_cast<DeviceDetailScreen*>(detail)->isBusy(); });
    expectNoChildOutOfRange(stack(), window, "detail screen");
    auto* door = ScreenFactory::doorControl(device);
    pushAndWait(stack(), door, [&] { return !static_cast<DoorControlScreen*>(door)->isBusy(); });
    expectNoChildOutOfRange(stack(), window, "door plate screen");
    static_cast<DoorControlScreen*>(door)->stateButton(QStringLiteral("busy"))->click();
    ASSERT_TRUE(waitUntil([&] { return shownSheet(window); }, 10s));
    expectNoChildOutOfRange(stack(), window, "door plate sheet");
    shownSheet(window)->reject();
    ASSERT_TRUE(waitUntil([&] { return !shownSheet(window); }, 10s));
    stack()->back();
    auto* queue = ScreenFactory::queueAgent(device, true);
    pushAndWait(stack(), queue, [&] { return !static_cast<QueueAgentScreen*>(queue)->isBusy(); });
    expectNoChildOutOfRange(stack(), window, "queue counter");
    stack()->back();
    auto* zones = ScreenFactory::zoneEditor(device);
    pushAndWait(stack(), zones, [&] { return !static_cast<ZoneEditorScreen*>(zones)->isLoading(); });
    expectNoChildOutOfRange(stack(), window, "zone editor");
    stack()->back();
    auto* editor = ScreenFactory::playlistEditor(std::nullopt, device);
    pushAndWait(stack(), editor, [&] { return editor->isVisible(); });
    expectNoChildOutOfRange(stack(), window, "programme editor");
    stack()->back();

    auto* schedulePage = ScreenFactory::schedule(device);
    auto* schedule = static_cast<ScheduleScreen*>(schedulePage);
    pushAndWait(stack(), schedulePage, [&] { return !schedule->isLoading(); });
    expectNoChildOutOfRange(stack(), window, "schedule screen");
    schedule->addProgramButton()->click();
    ASSERT_TRUE(waitUntil([&] { return shownSheet(window) && uitest::buttonWithText(shownSheet(window), "Matinée"); }, 10s));
    expectNoChildOutOfRange(stack(), window, "programme choice sheet");
    QTest::mouseClick(uitest::buttonWithText(shownSheet(window), "Matinée"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !shownSheet(window) && !schedule->programCards().isEmpty(); }, 10s));
    // The programme's menu, open.
    visibleButton(schedule->programCards().first(), QStringLiteral("Afficher le menu"))->click();
    ASSERT_TRUE(waitUntil([&] { return schedule->findChild<QMenu*>() && schedule->findChild<QMenu*>()->isVisible(); }, 10s));
    expectNoChildOutOfRange(stack(), window, "programme menu");
    schedule->findChild<QMenu*>()->close();
    processEventsFor(20ms);
    QTest::mouseClick(schedule->addSlotButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shownSheet(window) && uitest::buttonWithText(shownSheet(window), "Enregistrer"); }, 10s));
    expectNoChildOutOfRange(stack(), window, "slot sheet");
    shownSheet(window)->reject();
    ASSERT_TRUE(waitUntil([&] { return !shownSheet(window); }, 10s));
    stack()->back();
    stack()->back();
    ASSERT_TRUE(waitUntil([&] { return stack()->depth() == 1; }, 10s));

    // The date picker, a dialog of its own, probed again once closed.
    QList<QAccessible::Id> pickerIds;
    uitest::whenModal([&](QWidget* modal) {
        processEventsFor(20ms);
        const QStringList faults = a11y::outOfRangeFaults(modal, &pickerIds);
        EXPECT_TRUE(faults.isEmpty()) << "date picker: " << lines(faults);
        static_cast<QDialog*>(modal)->reject();
    });
    runTask(pickDate(app, QDate(2026, 5, 14), QDate(2025, 1, 1), QDate(2031, 1, 1)));
    EXPECT_GT(pickerIds.size(), 10);
    processEventsFor(20ms);
    const QStringList closedFaults = a11y::probeIds(pickerIds);
    EXPECT_TRUE(closedFaults.isEmpty()) << "date picker closed: " << lines(closedFaults);

    // The scroll areas and the menu were among the classes probed.
    const QString probed = a11y::probedClasses().join(QLatin1Char('\n'));
    EXPECT_TRUE(probed.contains(QLatin1String("QScrollArea ("))) << probed.toStdString();
    EXPECT_TRUE(probed.contains(QLatin1String("QMenu ("))) << probed.toStdString();
}

// A widget whose interface ends the process when asked for a child out of
// range, as Qt's own scroll area interface did.
class FragileList : public QWidget {
    Q_OBJECT
public:
    FragileList() : item(new QLabel(QStringLiteral("Élément"), this)) {}
    QLabel* item;
};

class FragileListAccessible : public QAccessibleWidget {
public:
    explicit FragileListAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::List) {}
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        if (index != 0)
            std::abort();
        return QAccessible::queryAccessibleInterface(static_cast<FragileList*>(widget())->item);
    }
};

TEST_F(AccessibilityTeardownTest, TheProbeNamesAClassWhoseInterfaceEndsTheProcessOutOfRange)
{
    const auto factory = [](const QString& name, QObject* object) -> QAccessibleInterface* {
        return name == QLatin1String("FragileList") ? new FragileListAccessible(static_cast<QWidget*>(object)) : nullptr;
    };
    QAccessible::installFactory(factory);
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(new FragileList);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QStringList faults = a11y::outOfRangeFaults(&form);
    QAccessible::removeFactory(factory);
    ASSERT_EQ(faults.size(), 1) << lines(faults);
    EXPECT_TRUE(faults.first().startsWith(QLatin1String("FragileList"))) << faults.first().toStdString();
}

// Every item editor, opened as the add-item catalogue opens it for each of
// its choices: a screen reader finds no control without a name, and no object
// that answers a child index out of range with a child.
TEST_F(AccessibilityTeardownTest, EveryItemEditorNamesItsControlsAndAnswersIndexesOutOfRange)
{
    int editors = 0;
    for (int i = 0; i < addItemChoiceCount; ++i) {
        const auto choice = AddItemChoice(i);
        const std::optional<ItemEditorCall> call = ItemEditorTable::forChoice(choice);
        if (!call)
            continue;
        const std::string name = addItemChoiceName(choice).toStdString();
        SCOPED_TRACE(name);
        const ItemEditorTable::Opener open = ItemEditorTable::opener(call->editor, call->rawType);
        ASSERT_TRUE(open);
        QWidget* below = stack()->top();
        // The editor: a dialog, or a page pushed over the stack.
        const auto shownEditor = [&]() -> QWidget* {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible() && !qobject_cast<BottomSheet*>(modal))
                return modal;
            return stack()->top() != below && stack()->top()->isVisible() ? stack()->top() : nullptr;
        };
        bool seen = false;
        uitest::when([&] { return shownEditor() != nullptr; },
                     [&] {
                         QWidget* editor = shownEditor();
                         processEventsFor(30ms);
                         EXPECT_EQ(a11y::unnamedControls(editor), QStringList()) << name;
                         expectReadsWords(editor);
                         const QStringList faults = a11y::outOfRangeFaults(editor);
                         EXPECT_TRUE(faults.isEmpty()) << name << ": " << lines(faults);
                         seen = true;
                         if (editor == stack()->top()) {
                             // A page may ask before it is left.
                             uitest::whenModal(
                                 [](QWidget* modal) {
                                     if (auto* question = qobject_cast<MessageDialog*>(modal))
                                         question->button(QStringLiteral("Quitter"))->click();
                                 },
                                 50);
                             stack()->back();
                         } else
                             static_cast<QDialog*>(editor)->reject();
                     });
        EXPECT_EQ(runTask(open(app, std::nullopt, call->rawType)), std::nullopt);
        EXPECT_TRUE(seen) << name;
        ++editors;
        uitest::flushDeletes();
    }
    EXPECT_GT(editors, 40);
}

TEST_F(AccessibilityTeardownTest, TheCheckFindsAnUnnamedIconButtonAndAnIgnoredToggle)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* icon = new QToolButton(&form);
    icon->setIcon(QIcon(QPixmap(16, 16)));
    layout->addWidget(icon);
    // A checkable button whose owner puts its state back on every change.
    auto* stubborn = new QPushButton(QStringLiteral("Têtu"), &form);
    stubborn->setCheckable(true);
    QObject::connect(stubborn, &QPushButton::toggled, stubborn, [stubborn](bool on) {
        if (on)
            stubborn->setChecked(false);
    });
    layout->addWidget(stubborn);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(a11y::unnamedControls(&form).size(), 1);
    EXPECT_EQ(a11y::togglesIgnored(&form).size(), 1);
}

TEST_F(AccessibilityTeardownTest, SheetsAndPickersNameTheirControls)
{
    // The overlay sheet, news ticker on: its presets are radio buttons.
    OverlaySettingsSheet overlay(ProgramOverlay{.newsTickerEnabled = true});
    overlay.resize(600, 900);
    overlay.show();
    expectUsable(&overlay, "overlay sheet");

    // The add-item catalogue with its search field.
    bool seen = false;
    uitest::when([&] { return window->findChild<AddItemSheet*>() && window->findChild<AddItemSheet*>()->isVisible(); },
                 [&] {
                     expectUsable(window, "add-item catalogue");
                     seen = true;
                     window->findChild<BottomSheet*>()->reject();
                 });
    runTask(showAddItemSheet(app, false));
    EXPECT_TRUE(seen);

    // The date picker, its month arrows included.
    seen = false;
    uitest::whenModal([&](QWidget* modal) {
        expectUsable(modal, "date picker");
        seen = true;
        static_cast<QDialog*>(modal)->reject();
    });
    runTask(pickDate(app, QDate(2026, 5, 14), QDate(2025, 1, 1), QDate(2031, 1, 1)));
    EXPECT_TRUE(seen);
}

// ---- words, not icon names; messages announced ------------------------------

// The names of the children of `widget`'s accessible node, in order.
QStringList childNames(QWidget* widget)
{
    QAccessibleInterface* iface = a11y::of(widget);
    QStringList names;
    for (int i = 0; iface && i < iface->childCount(); ++i)
        names << iface->child(i)->text(QAccessible::Name);
    return names;
}

// Reads the next modal dialog's children as a screen reader does (checking
// that it reads words), then closes it.
std::shared_ptr<QStringList> readNextDialog()
{
    auto read = std::make_shared<QStringList>();
    uitest::whenModal([read](QWidget* modal) {
        expectReadsWords(modal);
        *read = childNames(modal);
        static_cast<QDialog*>(modal)->reject();
    });
    return read;
}

TEST_F(AccessibilityTeardownTest, ADialogReadsItsTitleThenItsTextContentAndButtons)
{
    std::shared_ptr<QStringList> read = readNextDialog();
    runTask(askText(app, QStringLiteral("Renommer le programme"), QStringLiteral("Matinée"), QStringLiteral("Annuler"),
                    QStringLiteral("Renommer")));
    EXPECT_EQ(*read, (QStringList{QStringLiteral("Renommer le programme"), QStringLiteral("Renommer le programme"),
                                  QStringLiteral("Annuler"), QStringLiteral("Renommer")}));

    read = readNextDialog();
    runTask(confirm(app, QStringLiteral("Supprimer cet écran ?"), QStringLiteral("« Accueil »"), QStringLiteral("Annuler"),
                    QStringLiteral("Supprimer")));
    EXPECT_EQ(*read, (QStringList{QStringLiteral("Supprimer cet écran ?"), QStringLiteral("« Accueil »"),
                                  QStringLiteral("Annuler"), QStringLiteral("Supprimer")}));
}

// The folder headers of the documents tab shown under `root`.
QList<Card*> shownFolders(QWidget* root)
{
    QList<Card*> shown;
    for (Card* card : root->findChildren<Card*>(QStringLiteral("folderHeader"))) {
        if (card->isVisible())
            shown << card;
    }
    return shown;
}

TEST_F(AccessibilityTeardownTest, TheLegalBoardsDocumentFoldersReadAsWordsShutAndOpen)
{
    LegalBoardEditorScreen screen(std::nullopt, legalSampleBoard(3, 2));
    screen.resize(800, 900);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    screen.tabs()->setCurrentIndex(1);
    LegalDocumentsTab* documents = screen.documentsTab();
    ASSERT_TRUE(waitUntil([&] { return !shownFolders(documents).isEmpty(); }, 10s));
    {
        SCOPED_TRACE("as first shown");
        expectReadsWords(&screen);
    }

    // Every folder opened: the documents (a PDF icon each) are shown too.
    if (documents->toggleAllButton()->text() != QStringLiteral("Tout fermer"))
        a11y::doAction(documents->toggleAllButton(), QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil(
        [&] {
            for (Card* row : documents->findChildren<Card*>(QStringLiteral("documentRow"))) {
                if (row->isVisible())
                    return true;
            }
            return false;
        },
        10s));
    SCOPED_TRACE("folders open");
    expectReadsWords(&screen);
}

TEST_F(AccessibilityTeardownTest, AShownErrorLineIsAnnouncedAgainAtEachNewTextEvenUnpainted)
{
    a11y::AlertRecorder alerts;
    auto* page = ScreenFactory::addDevice();
    pushAndWait(stack(), page, [&] { return page->isVisible(); });
    static_cast<AddDeviceScreen*>(page)->tabs()->setCurrentIndex(2);
    QLineEdit* ip = nullptr;
    for (QLineEdit* field : page->findChildren<QLineEdit*>()) {
        if (field->accessibleName() == QStringLiteral("Adresse IP"))
            ip = field;
        else if (field->accessibleName() == QStringLiteral("Port"))
            field->setText(QStringLiteral("8090"));
    }
    ASSERT_TRUE(ip);
    ASSERT_TRUE(waitUntil([&] { return visibleButton(page, QStringLiteral("Continuer")); }, 10s));
    QAbstractButton* next = visibleButton(page, QStringLiteral("Continuer"));
    // Nothing is painted meanwhile, as when the window is covered.
    window->setUpdatesEnabled(false);

    struct Step {
        QString typed;
        QString message;
    };
    const QList<Step> steps{
        {QString(), QStringLiteral("L'adresse IP est requise")},
        {QStringLiteral("192.168.1"), QStringLiteral("Adresse IP invalide (ex. 192.168.1.42)")},
        // The same message again: not announced again.
        {QStringLiteral("192.168"), QStringLiteral("Adresse IP invalide (ex. 192.168.1.42)")},
        {QStringLiteral("  "), QStringLiteral("L'adresse IP est requise")},
    };
    QStringList expected;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed.toStdString());
        ip->setText(step.typed);
        a11y::doAction(next, QAccessibleActionInterface::pressAction());
        if (expected.isEmpty() || expected.last() != step.message) {
            expected << step.message;
            ASSERT_TRUE(waitUntil([&] { return alerts.alerts().size() == expected.size(); }, 10s));
        }
        uitest::flushPosted();
        EXPECT_EQ(alerts.alerts(), expected);
        EXPECT_EQ(ip->accessibleDescription(), step.message);
    }
    window->setUpdatesEnabled(true);
    stack()->back();
}

} // namespace

#include "accessibility_test.moc"
