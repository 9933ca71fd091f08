/*
 * Drives the add-device screen through real widgets and checks the three ways it finds a player:
 * network search, QR code and typed address. The fixture shows a page stack in a window and opens
 * the screen on it with finders that replay scripted records, so a test decides what is found and
 * when. Helpers then read the tabs, the visible rows and the confirmation sheet, which the three
 * ways share. The task returned by open() stays pending while the screen is up; saving in the
 * sheet ends it with a device, and leaving the screen ends it with nullopt. Helpers that look
 * inside the screen need open(), or a direct assignment to the screen pointer, first.
 */
#include "screens/add_device_screen.h"
#include "screens/devices_tab.h"
#include "screens/qr_scan_screen.h"
#include "screens/screen_factory.h"
#include "services/local_store.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "support/test_platform.h"
#include "ui/bottom_sheet.h"
#include "ui/floating_action_button.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/page_stack.h"
#include "ui/snack_bar.h"
#include "ui/ui_test_helpers.h"
#include "widgets/device_confirm_sheet.h"

#include <QCoro/QCoroTimer>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTest>
#include <QUuid>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

DiscoveredDevice found(const QString& id, const QString& name, const QString& host, int port)
{
    DiscoveredDevice d;
    d.id = id;
    d.name = name;
    d.host = host;
    d.port = port;
    return d;
}

// Finders that hand over scripted records, one every `gap`, and note what
// became of their runs.
class ScriptedFinders : public DeviceFinders {
public:
    // Shared between the test and the running coroutine, so a test can still read the outcome
    // after the screen and its stream are gone.
    struct Run {
        CancelToken cancel;
        // Stays false when the run is cancelled or released early, which is how a test tells a
        // complete run from an interrupted one.
        bool finished = false;  // handed over everything
        bool dropped = false;   // its stream was released
    };

    QList<DiscoveredDevice> discovered;
    QList<DiscoveredDevice> scanned;
    // The wait before each record and once more before the end: with two records and 50 ms, they
    // arrive after about 50 and 100 ms and the stream ends after about 150 ms.
    std::chrono::milliseconds gap = 50ms;
    int discoverCalls = 0;
    int scanCalls = 0;
    std::shared_ptr<Run> lastDiscovery;

    QCoro::AsyncGenerator<DiscoveredDevice> discover(CancelToken cancel) override
    {
        ++discoverCalls;
        // Replaced on each call, so a test that follows one particular run must copy this pointer
        // before starting another search.
        lastDiscovery = std::make_shared<Run>(Run{cancel});
        return play(discovered, gap, lastDiscovery);
    }

    // While true, a scan hands nothing over and does not end.
    std::shared_ptr<bool> scanHeld = std::make_shared<bool>(false);

    QCoro::AsyncGenerator<DiscoveredDevice> scan(CancelToken cancel) override
    {
        ++scanCalls;
        // The scan's Run is not kept: tests learn about scans through scanCalls and what the
        // screen shows. scanHeld is passed as a shared pointer so that a test can release a scan
        // that is already running.
        return play(scanned, gap, std::make_shared<Run>(Run{cancel}), scanHeld);
    }

private:
    // Lives in the coroutine frame, so its destructor runs both when the body ends and when the
    // consumer destroys a suspended stream. A flag set at the end of the body would miss the
    // second case.
    struct DropMark {
        std::shared_ptr<Run> run;
        ~DropMark() { run->dropped = true; }
    };

    // Static and given everything by value: the coroutine outlives the call that made it, so it
    // must not depend on references to the caller's data. The records are copied at the call,
    // hence a test has to script them before it starts the search.
    static QCoro::AsyncGenerator<DiscoveredDevice> play(QList<DiscoveredDevice> records,
                                                        std::chrono::milliseconds gap, std::shared_ptr<Run> run,
                                                        std::shared_ptr<bool> held = {})
    {
        DropMark mark{run};
        // The hold is polled once per gap, and cancellation also ends it, so a held scan cannot
        // keep running after its search was called off.
        while (held && *held && !run->cancel.isCancelled())
            co_await QCoro::sleepFor(gap);
        for (DiscoveredDevice record : records) {
            co_await QCoro::sleepFor(gap);
            // Checked after the sleep, because the cancellation can arrive while the coroutine is
            // suspended; a record that was due is then not handed over.
            if (run->cancel.isCancelled())
                co_return;
            co_yield record;
        }
        // The extra gap keeps the stream open after the last record, so even an empty script has a
        // period in which the search is seen running.
        co_await QCoro::sleepFor(gap);
        run->finished = !run->cancel.isCancelled();
    }
};

class AddDeviceScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        stack = new PageStack(window.get());
        (new QVBoxLayout(window.get()))->addWidget(stack);
        stack->setRoot(new QWidget);
        window->resize(700, 900);
        window->show();
        finders = std::make_shared<ScriptedFinders>();
    }

    // Relies on AddDeviceScreen::open putting its page on the stack before it returns, since the
    // top page is read straight afterwards. The lambda holds its own reference to the finders.
    // Calling this again after leaving the screen points the helpers at the new one.
    QCoro::Task<std::optional<Device>> open()
    {
        auto task = AddDeviceScreen::open(stack->root(), [f = finders] { return f; });
        screen = qobject_cast<AddDeviceScreen*>(stack->top());
        return task;
    }

    QWidget* tab(const char* name) const { return screen->findChild<QWidget*>(name); }
    QString status() const { return tab("searchTab")->findChild<QLabel*>("status")->text(); }
    // isVisible() also depends on the ancestors, so this reads false when another tab or page
    // covers the search tab, even if a search is running.
    bool searching() const { return tab("searchTab")->findChild<QProgressBar*>()->isVisible(); }
    // Counts only rows that would show if the screen itself were shown; a hidden row left in the
    // widget tree is skipped.
    QList<ListRow*> rows() const
    {
        QList<ListRow*> visible;
        for (ListRow* row : tab("searchTab")->findChildren<ListRow*>())
            if (row->isVisibleTo(screen))
                visible << row;
        return visible;
    }
    // Closed forms can still be found among the window's children, so being visible is not enough.
    // Returns null when no sheet is open, which the tests use to check that a submission was
    // refused.
    ConfirmDeviceForm* openForm() const
    {
        for (ConfirmDeviceForm* form : window->findChildren<ConfirmDeviceForm*>()) {
            if (form->isVisible() && !form->isClosed())
                return form;
        }
        return nullptr;
    }
    void dismissSheet()
    {
        for (BottomSheet* sheet : window->findChildren<BottomSheet*>()) {
            if (sheet->isVisible())
                sheet->reject();
        }
        uitest::flushDeletes();
    }

    // Fills the manual tab and presses "Continuer".
    void submitManual(const QString& name, const QString& ip, const QString& port)
    {
        // The manual tab must be current before the click, since a tab widget hides its other
        // pages.
        screen->tabs()->setCurrentIndex(2);
        QWidget* manual = tab("manualTab");
        const auto fields = manual->findChildren<QLineEdit*>();
        // Fields are matched by accessible name rather than position, and all three are
        // overwritten, so nothing typed by an earlier call carries over.
        for (QLineEdit* field : fields) {
            if (field->accessibleName() == "Nom de l'écran")
                field->setText(name);
            else if (field->accessibleName() == "Adresse IP")
                field->setText(ip);
            else if (field->accessibleName() == "Port")
                field->setText(port);
        }
        QTest::mouseClick(uitest::buttonWithText(manual, "Continuer"), Qt::LeftButton);
    }
    // The check message shown under a field, as the operator sees it and as
    // assistive technology reads it (the field's description, and the name of
    // the message's label); "?" when they differ.
    QString fieldError(const QString& field) const
    {
        for (QLineEdit* edit : tab("manualTab")->findChildren<QLineEdit*>()) {
            if (edit->accessibleName() != field)
                continue;
            // The description is the starting point: if it is empty, the result is an empty
            // string. Otherwise a visible label must carry the same text and expose it as its
            // accessible name, or the result is "?". An unknown field name also gives "?", so a
            // renamed field fails the test instead of passing as having no error.
            const QString message = edit->accessibleDescription();
            for (QLabel* label : tab("manualTab")->findChildren<QLabel*>()) {
                if (!message.isEmpty() && label->isVisibleTo(screen) && label->text() == message) {
                    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
                    return iface && iface->text(QAccessible::Name) == message ? message : "?";
                }
            }
            return message.isEmpty() ? QString() : "?";
        }
        return "?";
    }

    // Members are destroyed in reverse order, so the window and its widgets go before the finders,
    // the player and the platform they may be using. Keep these declared first.
    TestPlatform platform;
    FakePlayer player;
    std::shared_ptr<ScriptedFinders> finders;
    std::unique_ptr<QWidget> window;
    PageStack* stack = nullptr;
    // A QPointer turns null when the screen is deleted, whereas a plain pointer would dangle after
    // the page is left.
    QPointer<AddDeviceScreen> screen;
};

TEST_F(AddDeviceScreenTest, SearchesAtOnceThenDeeperThenSaysNothingWasFound)
{
    // The deeper search is held until its state was read.
    *finders->scanHeld = true;
    auto task = open();
    ASSERT_TRUE(screen);
    QStringList tabTitles;
    for (int i = 0; i < screen->tabs()->count(); ++i)
        tabTitles << screen->tabs()->tabText(i);
    EXPECT_EQ(tabTitles, QStringList({"Recherche", "QR code", "Manuel"}));
    EXPECT_EQ(screen->tabs()->currentIndex(), 0);

    // No events are processed between opening and this check, so the search has to start as part
    // of opening the screen.
    EXPECT_EQ(finders->discoverCalls, 1);
    EXPECT_EQ(status(), "Recherche des écrans sur le réseau…");
    EXPECT_TRUE(searching());
    auto* restart = uitest::buttonWithText(tab("searchTab"), "Relancer la recherche");
    EXPECT_FALSE(restart->isEnabled());

    ASSERT_TRUE(waitUntil([&] { return finders->scanCalls == 1; }));
    EXPECT_EQ(status(), "Recherche approfondie sur le réseau local…");
    EXPECT_TRUE(searching());
    *finders->scanHeld = false;
    ASSERT_TRUE(waitUntil([&] { return !searching(); }));
    // Both scripts are empty here, so the discovery and then the scan must run out before this
    // message appears.
    EXPECT_EQ(status(), "Aucun écran trouvé. Vérifiez que cet appareil et l'écran sont sur le même Wi-Fi, ou utilisez "
                        "le QR code / la saisie manuelle.");
    EXPECT_TRUE(restart->isEnabled());
    EXPECT_EQ(tab("searchTab")->findChild<QLabel*>("status")->textFormat(), Qt::PlainText);

    // Found again at two addresses: listed once, with the first address; no scan.
    finders->discovered = {found("ab12", "Accueil <b>", "127.0.0.1", player.playerPort()),
                           found("ab12", "Accueil <b>", "10.0.0.2", 8090), found("cd34", "Salle 2", "10.0.0.3", 8091)};
    // A record that only a scan would deliver: if one ran after a successful discovery, it would
    // add a row and raise scanCalls above 1.
    finders->scanned = {found("zz", "Seulement au balayage", "10.0.0.9", 8090)};
    QTest::mouseClick(restart, Qt::LeftButton);
    EXPECT_EQ(finders->discoverCalls, 2);
    ASSERT_TRUE(waitUntil([&] { return !searching(); }));
    EXPECT_EQ(finders->scanCalls, 1);
    const QList<ListRow*> listed = rows();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0]->title(), "Accueil <b>");
    // The name contains markup on purpose; plain text format makes the label show the characters
    // "<b>" instead of interpreting them.
    EXPECT_EQ(listed[0]->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(listed[0]->subtitle(), QString("127.0.0.1:%1").arg(player.playerPort()));
    EXPECT_EQ(listed[1]->subtitle(), "10.0.0.3:8091");

    // Picking a player opens the sheet with its announcement; saving ends the screen.
    QTest::mouseClick(listed[0], Qt::LeftButton);
    ConfirmDeviceForm* form = openForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->nameField()->text(), "Accueil <b>");
    ASSERT_TRUE(waitUntil([&] { return !form->loading(); }));
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    const std::optional<Device> device = runTask(std::move(task));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->id, "ab12");
    EXPECT_EQ(device->name, "Accueil <b>");
    EXPECT_EQ(device->port, player.playerPort());
}

TEST_F(AddDeviceScreenTest, APickWhileSearchingAndLeavingTheScreenStopsTheSearch)
{
    // Leaves time to click between records: the first row comes after about 150 ms, the second
    // after about 300 ms, and the search ends near 450 ms.
    finders->gap = 150ms;
    // Both records share one address and port but differ in id, and two rows are expected, so
    // entries are told apart by id and not by address.
    finders->discovered = {found("ab12", "Accueil", "127.0.0.1", player.playerPort()),
                           found("cd34", "Salle 2", "127.0.0.1", player.playerPort())};
    auto task = open();
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 1; }));
    QTest::mouseClick(rows()[0], Qt::LeftButton);  // while the search runs
    ASSERT_TRUE(openForm());
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 2; })) << "the list keeps growing behind the sheet";
    dismissSheet();
    EXPECT_EQ(stack->top(), screen.data()) << "dismissing the sheet keeps the screen";
    ASSERT_TRUE(waitUntil([&] { return !searching(); }));

    // Left during a search: the run is cancelled at once, and no scan follows.
    finders->discovered = {found("ab12", "Accueil", "127.0.0.1", 8090), found("cd34", "Salle 2", "127.0.0.1", 8090),
                           found("ef56", "Salle 3", "127.0.0.1", 8090)};
    QTest::mouseClick(uitest::buttonWithText(tab("searchTab"), "Relancer la recherche"), Qt::LeftButton);
    // Kept here because open() is called again below and replaces lastDiscovery.
    const auto run = finders->lastDiscovery;
    EXPECT_FALSE(run->cancel.isCancelled());
    stack->back();
    // Checked before any event is processed, so leaving must cancel directly rather than through a
    // queued deletion.
    EXPECT_TRUE(run->cancel.isCancelled());
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return run->dropped; }));
    EXPECT_FALSE(run->finished);
    // Longer than two gaps of 150 ms, which gives a scan started by mistake time to be counted.
    processEventsFor(400ms);
    EXPECT_EQ(finders->scanCalls, 0);

    // Left while the discovery finds nobody: no scan afterwards, even when
    // the finder does not heed the cancellation.
    finders->discovered.clear();
    task = open();
    // Swaps the token the finder looks at for a fresh one, so the stream runs to its normal empty
    // end after the screen is left. The screen alone must then hold back the scan. This has to
    // happen before back(), while the run is still waiting.
    finders->lastDiscovery->cancel = CancelToken();
    stack->back();
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);
    processEventsFor(400ms);
    EXPECT_EQ(finders->scanCalls, 0);
}

TEST_F(AddDeviceScreenTest, TheManualChecksShowTheirMessagesAndKeepTheSheetClosed)
{
    auto task = open();
    struct Case {
        const char* ip;
        const char* port;
        const char* ipError;
        const char* portError;
    };
    const char* badIp = "Adresse IP invalide (ex. 192.168.1.42)";
    const char* badPort = "Port invalide (1-65535)";
    // Covers an octet above 255, too few and too many parts, the short form "127.1" and trailing
    // text. Spaces alone count as a missing address, not an invalid one. The row with an empty
    // address and port 0 expects both messages, so one failed check must not hide the other. An
    // empty expected message also proves that the error from the previous row was cleared.
    const Case cases[] = {
        {"192.168.1.256", "8090", badIp, ""},
        {"192.168.1", "8090", badIp, ""},
        {"192.168.1.42.5", "8090", badIp, ""},
        {"127.1", "8090", badIp, ""},
        {"1.2.3.4/x", "8090", badIp, ""},
        {"   ", "8090", "L'adresse IP est requise", ""},
        {"", "0", "L'adresse IP est requise", badPort},
        {"192.168.1.42", "65536", "", badPort},
        {"192.168.1.42", "", "", badPort},
        {"192.168.1.42", "80a", "", badPort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ip) + " / " + c.port);
        submitManual("", c.ip, c.port);
        EXPECT_EQ(fieldError("Adresse IP"), c.ipError);
        EXPECT_EQ(fieldError("Port"), c.portError);
        EXPECT_FALSE(openForm());
    }

    // Ports 1 and 65535, and an address with leading zeros passed on as typed.
    for (const char* port : {"1", "65535"}) {
        // The surrounding spaces are trimmed but the zeros stay, and with no name typed the
        // address becomes the suggested name.
        submitManual("", " 127.000.000.001 ", port);
        EXPECT_EQ(fieldError("Adresse IP"), "");
        EXPECT_EQ(fieldError("Port"), "");
        ConfirmDeviceForm* form = openForm();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->nameField()->text(), "127.000.000.001");
        EXPECT_EQ(form->findChild<QLabel*>("address")->text(), QString("Adresse : 127.000.000.001:") + port);
        // Without this the first sheet would still be open and openForm() could return it for the
        // second port.
        dismissSheet();
        EXPECT_EQ(screen->tabs()->currentIndex(), 2);
    }
    stack->back();
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);
}

TEST_F(AddDeviceScreenTest, AddsATypedPlayerThatAnswers)
{
    auto task = open();
    submitManual("  Hall  ", "127.0.0.1", QString::number(player.playerPort()));
    ConfirmDeviceForm* form = openForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->nameField()->text(), "Hall");
    ASSERT_TRUE(waitUntil([&] { return !form->loading(); }));
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    const std::optional<Device> device = runTask(std::move(task));
    ASSERT_TRUE(device);
    // A typed player comes with no id, so one is generated; fromString gives a null UUID for text
    // that is not a valid one.
    EXPECT_FALSE(QUuid::fromString(device->id).isNull());
    EXPECT_EQ(device->name, "Hall");
    EXPECT_EQ(device->ip, "127.0.0.1");
    EXPECT_EQ(device->screenType, "landscape");
    EXPECT_FALSE(device->screenTypePending);
    // Looks at the last request the player received, so saving must have sent the screen type and
    // nothing after it.
    EXPECT_EQ(player.requests().back().json()["action"], "set_screen_type");
}

// From the players tab's button to the stored player and its message.
TEST_F(AddDeviceScreenTest, ThePlayersTabStoresAPlayerAddedByHand)
{
    // Replaces the window from SetUp, whose root page is an empty widget, with one rooted at the
    // players tab. The old stack is destroyed with its window, so the stack pointer has to be set
    // again right away.
    window = std::make_unique<QWidget>();
    stack = new PageStack(window.get());
    (new QVBoxLayout(window.get()))->addWidget(stack);
    auto* tab = new DevicesTab;
    stack->setRoot(tab);
    window->resize(700, 900);
    window->show();
    // The tab creates the screen through the factory, so the scripted finders are injected there.
    // This setting is not part of the fixture, hence the reset at the end of the test.
    ScreenFactory::setAddDevice([f = finders] { return new AddDeviceScreen([f] { return f; }); });
    ASSERT_TRUE(waitUntil([&] { return !tab->isLoading(); }));

    QTest::mouseClick(tab->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<AddDeviceScreen*>(stack->top()); }));
    // open() is not used on this path, so the pointer that submitManual() relies on is set by
    // hand.
    screen = qobject_cast<AddDeviceScreen*>(stack->top());
    submitManual("Hall", "127.0.0.1", QString::number(player.playerPort()));
    ConfirmDeviceForm* form = openForm();
    ASSERT_TRUE(form);
    ASSERT_TRUE(waitUntil([&] { return !form->loading(); }));
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);

    // Waits for both the message and the refreshed list, as the checks below need the two of them.
    ASSERT_TRUE(waitUntil([&] { return SnackBar::current(tab) && tab->devices().size() == 1; }));
    EXPECT_EQ(SnackBar::current(tab)->text(), "Écran « Hall » enregistré.");
    EXPECT_EQ(stack->top(), tab);
    // Reads through a new LocalStore, so the result shows what was stored and not just what the
    // tab holds in memory.
    const QList<Device> stored = runTask(LocalStore().loadDevices());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].name, "Hall");
    EXPECT_EQ(stored[0].ip, "127.0.0.1");
    EXPECT_EQ(stored[0].port, player.playerPort());
    EXPECT_EQ(stored[0].screenType, "landscape");
    ScreenFactory::reset();
}

TEST_F(AddDeviceScreenTest, TheQrTabOpensAFreshScanEachTimeAndSaysWhenThereIsNoCamera)
{
    auto task = open();
    screen->tabs()->setCurrentIndex(1);
    QWidget* qr = tab("qrTab");
    const QString code = QString(R"({"id":"qr-1","name":"Borne <i>","ip":"127.0.0.1","port":%1})").arg(player.playerPort());

    for (int attempt = 1; attempt <= 2; ++attempt) {
        QTest::mouseClick(uitest::buttonWithText(qr, "Scanner un QR code"), Qt::LeftButton);
        ASSERT_TRUE(qobject_cast<QrScanScreen*>(stack->top()));
        // One start per click: the count equals the attempt number only if each visit begins a new
        // scan and none restarts by itself.
        EXPECT_EQ(platform.barcodeScanner().startCount(), attempt);
        // The session is fetched again on each attempt, because a detection must go to the scan
        // that is now open.
        platform.barcodeScanner().lastSession()->emitDetection({code});
        ConfirmDeviceForm* form = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (form = openForm()) != nullptr; }));
        // By the time the sheet is up the scanning page must have left the stack, so dismissing
        // the sheet leads back to the QR tab.
        EXPECT_EQ(stack->top(), screen.data());
        EXPECT_EQ(form->nameField()->text(), "Borne <i>");
        dismissSheet();
        EXPECT_EQ(screen->tabs()->currentIndex(), 1);
    }

    QTest::mouseClick(uitest::buttonWithText(qr, "Scanner un QR code"), Qt::LeftButton);
    // A failure also closes the scanning page, but shows its text on the QR tab, followed by a
    // hint at the two other ways to add a player.
    platform.barcodeScanner().lastSession()->emitFailure("Aucune caméra n'est disponible.");
    auto* message = qr->findChild<QLabel*>("cameraMessage");
    ASSERT_TRUE(waitUntil([&] { return message->isVisibleTo(screen); }));
    EXPECT_EQ(message->text(), "Aucune caméra n'est disponible. Utilisez la recherche réseau ou la saisie manuelle.");
    EXPECT_EQ(stack->top(), screen.data());

    // The QR code of the first attempt, this time saved.
    QTest::mouseClick(uitest::buttonWithText(qr, "Scanner un QR code"), Qt::LeftButton);
    platform.barcodeScanner().lastSession()->emitDetection({code});
    ConfirmDeviceForm* form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = openForm()) != nullptr; }));
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    // The task has stayed pending through two dismissed sheets and a camera failure; only the save
    // ends it.
    const std::optional<Device> device = runTask(std::move(task));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->id, "qr-1");
    EXPECT_EQ(device->name, "Borne <i>");
}

} // namespace
