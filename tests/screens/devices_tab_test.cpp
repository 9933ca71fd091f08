/*
 * Drives a real DevicesTab inside a shown window and checks what the operator sees, what ends up
 * in the preference store and which requests the players receive. A test usually writes a device
 * list straight into the store, opens the window, waits for the load and then acts by mouse, key,
 * wheel or accessibility action. Players are small local HTTP servers whose delays hold a check
 * pending long enough to look at the states in between. Pages that the tab opens come from makers
 * registered in ScreenFactory, so a test can replace them with bare widgets and pop them with a
 * chosen result. The fixture owns the window and the test platform; its stack and tab pointers are
 * renewed by each open() and must not be used once the window is reset.
 */
#include "screens/devices_tab.h"
#include "screens/screen_factory.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "support/test_platform.h"
#include "ui/app_bar.h"
#include "ui/bottom_sheet.h"
#include "ui/circular_progress.h"
#include "ui/icon_button.h"
#include "ui/floating_action_button.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/page_stack.h"
#include "ui/snack_bar.h"
#include "ui/ui_test_helpers.h"
#include "ui/waiting_pane.h"
#include "utils/iso_date_time.h"
#include "widgets/device_tile.h"
#include "widgets/status_badge.h"

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The tests read and write the store directly under these keys, so the two strings must stay equal
// to the ones the tab uses; otherwise a prepared list would simply not be found.
const QString kDevicesKey = QStringLiteral("vorlane_tamblorin.devices.v1");
const QString kLastQueueKey = QStringLiteral("vorlane_tamblorin.queue_agent.last_device");

// Fields not set here, such as screenType and lastSeenAt, keep their defaults. Tests that compare
// whole records rely on that: a device that never answered must still equal the one made here.
Device makeDevice(const QString& id, const QString& name, int port)
{
    Device device;
    device.id = id;
    device.name = name;
    device.ip = QStringLiteral("127.0.0.1");
    device.port = port;
    return device;
}

// A port where nothing listens: the check fails at once.
int closedPort()
{
    // The number is read while the server still exists; the server is destroyed on return, which
    // is what leaves the port without a listener.
    FakeHttpServer server;
    server.listen();
    return server.port();
}

// The body is the same for every status, so info(300ms, 500) differs from a good answer by its
// status alone. The delay is what makes the "checking" state observable before the answer arrives.
FakeHttpServer::Reply info(std::chrono::milliseconds delay, int status = 200)
{
    FakeHttpServer::Reply reply = FakeHttpServer::Reply::json(FakePlayer::defaultInfo(), status);
    reply.delay = delay;
    return reply;
}

class DevicesTabTest : public ::testing::Test {
protected:
    ~DevicesTabTest() override
    {
        // The makers in ScreenFactory may capture locals of the test body by reference, and those
        // are already gone here. The window goes first and its deferred deletions are run, then
        // the makers are dropped so that the next test does not inherit them.
        window.reset();
        uitest::flushDeletes();
        ScreenFactory::reset();
    }

    // Replaces the whole list behind the tab's back and keeps its order. Before open() it prepares
    // the first load; later it plays the part of a change made elsewhere, which the tab shows only
    // after it loads again.
    void store(const QList<Device>& devices)
    {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const Device& device : devices)
            array.push_back(device.toJson());
        platform.preferences().setString(kDevicesKey, QString::fromStdString(array.dump()));
    }

    // A missing key and an empty text both give an empty list. Malformed text makes the parser
    // throw, so the tests with damaged lists compare the raw string instead of calling this.
    QList<Device> stored()
    {
        QList<Device> result;
        const auto text = platform.preferences().getString(kDevicesKey);
        if (text && !text->isEmpty()) {
            for (const auto& element : nlohmann::ordered_json::parse(text->toStdString()))
                result.append(Device::fromJson(element));
        }
        return result;
    }

    // Call it after store() if the first load is to find the devices. A failed ASSERT in here
    // returns from this helper only; the calling test carries on.
    void open()
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack(window.get());
        layout->addWidget(stack);
        tab = new DevicesTab;
        // Counter and connection are set up before the tab enters the stack, so that no round of
        // this tab is missed. The connection ends with the tab, so an earlier tab cannot add to
        // the count.
        checkRounds = 0;
        QObject::connect(tab, &DevicesTab::allChecked, [this] { ++checkRounds; });
        stack->setRoot(tab);
        window->resize(800, 600);
        window->show();
        window->activateWindow();
        // Keyboard focus and window shortcuts depend on the window being active, so the tests that
        // press keys rely on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Only the reading of the list has ended here. The players' checks may still be running,
        // hence the separate wait for allSettled() in many tests.
        ASSERT_TRUE(waitUntil([&] { return !tab->isLoading(); }));
    }

    // The status "unknown" counts as unsettled too, because a check that has not begun yet would
    // otherwise pass for a finished one. An empty list is settled at once.
    bool allSettled()
    {
        for (const Device& device : tab->devices()) {
            const DeviceStatus status = tab->statusOf(device.id);
            if (status == DeviceStatus::unknown || status == DeviceStatus::checking)
                return false;
        }
        return true;
    }

    // Looks through the current tiles at each call and gives null for an id that has none. Prefer
    // a new call to a kept pointer across a reload, since the set of tiles can change then.
    DeviceTile* tileOf(const QString& id) const
    {
        for (DeviceTile* tile : tab->tiles()) {
            if (tile->device().id == id)
                return tile;
        }
        return nullptr;
    }

    QStringList tileTitles() const
    {
        QStringList titles;
        for (DeviceTile* tile : tab->tiles())
            titles << tile->titleLabel()->text();
        return titles;
    }

    // A bar that is closed but still exists counts as no bar, so an empty result means that no
    // message is being shown.
    QString snackText() const
    {
        SnackBar* bar = SnackBar::current(window.get());
        return bar && !bar->isClosed() ? bar->text() : QString();
    }

    // A sheet can remain a child of the window while hidden; only a visible one counts, and null
    // means that none is open.
    BottomSheet* shownSheet() const
    {
        for (BottomSheet* sheet : window->findChildren<BottomSheet*>()) {
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }

    // Answers the removal dialog once it shows.
    void answerRemoval(const QString& how, QString* text = nullptr)
    {
        // Has to be set up before the click that opens the dialog, because the answer is given
        // from this callback. The value of how is a button's text or "Escape"; the string behind
        // text must live until the dialog has been answered.
        uitest::whenModal([how, text](QWidget* modal) {
            auto* dialog = qobject_cast<MessageDialog*>(modal);
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->titleLabel()->text(), "Supprimer cet écran ?");
            // Copied before the answer is given, so a caller that finds the text filled knows that
            // the dialog did appear.
            if (text)
                *text = dialog->textLabel()->text();
            if (how == "Escape")
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog->button(how), Qt::LeftButton);
        });
    }

    // Declared before the window, so it is constructed first and destroyed last: the preference
    // store outlives any tab that uses it.
    TestPlatform platform;
    std::unique_ptr<QWidget> window;
    PageStack* stack = nullptr;
    DevicesTab* tab = nullptr;
    int checkRounds = 0;  // checks of every player ended since the tab was made
};

TEST_F(DevicesTabTest, WithoutPlayersShowsTheEmptyTextAndGuichetOnlyExplains)
{
    int queueScreens = 0;
    // Counts the calls, so that the zero expected further down proves the queue screen was never
    // even made, not just that it is not on top.
    ScreenFactory::setQueueAgent([&](const Device&, bool) {
        ++queueScreens;
        return new QWidget;
    });
    open();
    EXPECT_EQ(tab->appBar()->title(), "Écrans");
    EXPECT_EQ(tab->currentBody(), tab->emptyPage());
    QStringList texts;
    for (QLabel* label : tab->emptyPage()->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_EQ(texts, QStringList({"Aucun écran enregistré.", "Appuyez sur + pour en ajouter un."}));
    EXPECT_EQ(tab->addButton()->text(), "Ajouter un écran");

    QTest::mouseClick(tab->queueButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), "Ajoutez d'abord l'écran de la salle d'attente (bouton +).");
    EXPECT_EQ(queueScreens, 0);
    EXPECT_EQ(shownSheet(), nullptr);
    EXPECT_EQ(stack->depth(), 1);
}

TEST_F(DevicesTabTest, AnUnreadableStoredListSaysWhyAndIsLeftAsItIs)
{
    const QString damaged =
        QStringLiteral("Liste des écrans enregistrés illisible : les bornes ne peuvent pas être affichées.");
    struct Row {
        const char* stored;  // the stored list's text; null: the preference store cannot be read
        QString message;
    };
    // The first text is cut off before its closing brackets, the second has a number as id, the
    // third is an object instead of a list. All three must give the same message; in the fourth
    // row the read itself fails, which has a message of its own.
    const Row rows[] = {
        {"[{\"id\": \"a\", \"name\": \"Entrée\"", damaged},
        {"[{\"id\": 3, \"name\": \"Hall\"}]", damaged},
        {"{\"id\": \"a\"}", damaged},
        {nullptr, QStringLiteral("Impossible de lire les préférences.")},
    };
    // A QPointer turns null when its page is deleted, so the wait for the add page cannot be
    // satisfied by a dangling page from the row before.
    QPointer<QWidget> addPage;
    ScreenFactory::setAddDevice([&] { return addPage = new QWidget; });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored ? row.stored : "read failure");
        // The tab of the previous row must be gone before the store changes under it. In the first
        // row there is no window and this does nothing.
        window.reset();
        uitest::flushDeletes();
        // For the read failure a valid empty list is stored, so the failure can come from the
        // reading alone and there is still a text to compare at the end.
        const QString text = QString::fromUtf8(row.stored ? row.stored : "[]");
        platform.preferences().setString(kDevicesKey, text);
        // Stays switched on until the end of the row, so the first load, the F5 and the attempt to
        // add all meet the same failure.
        platform.preferences().setFailReads(!row.stored);
        open();
        EXPECT_EQ(tab->loadFailure(), row.message);
        // In the list's place, instead of a spinner for ever, and announced.
        EXPECT_EQ(tab->currentBody(), tab->loadingPage());
        EXPECT_FALSE(tab->loadingPage()->progress()->isVisible());
        QLabel* line = tab->loadingPage()->textLabel();
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->text(), row.message);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(line);
        EXPECT_EQ(iface->role(), QAccessible::AlertMessage);
        EXPECT_EQ(iface->text(QAccessible::Name), row.message);
        EXPECT_TRUE(tab->tiles().isEmpty());

        // Checking again keeps the explanation.
        QSignalSpy checked(tab, &DevicesTab::allChecked);
        QTest::keyClick(window.get(), Qt::Key_F5);
        ASSERT_TRUE(waitUntil([&] { return checked.count() == 1 && !tab->isRefreshing(); }));
        EXPECT_EQ(tab->currentBody(), tab->loadingPage());
        EXPECT_EQ(line->text(), row.message);

        // A player paired now cannot be added to a list that cannot be read:
        // the operator is told why, and the stored text stays as it was.
        QTest::mouseClick(tab->addButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return addPage && stack->top() == addPage; }));
        stack->popPage(addPage, QVariant::fromValue(makeDevice("n", "Nouveau", closedPort())));
        ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); }));
        EXPECT_EQ(snackText(), row.message);
        EXPECT_EQ(tab->currentBody(), tab->loadingPage());

        // Reads must work again before the test itself can look at the stored text.
        platform.preferences().setFailReads(false);
        EXPECT_EQ(platform.preferences().getString(kDevicesKey), text);
        // Equal text alone would not rule out that the same content was written again; the count
        // does.
        EXPECT_EQ(platform.preferences().documentWriteCount(kDevicesKey), 0);
    }
}

TEST_F(DevicesTabTest, ChecksEveryPlayerAndStoresTheTimeLastSeenOfThoseThatAnswer)
{
    FakePlayer answering;
    // The 300 ms keep this player in the "checking" state long enough for the badge and stripe to
    // be examined.
    answering.setReply("GET", "/info", info(300ms));
    FakePlayer failing;
    failing.setReply("GET", "/info", info(300ms, 500));
    Device a = makeDevice("a", "Accueil", answering.playerPort());
    a.screenType = QStringLiteral("landscape");
    const Device b = makeDevice("b", "Salle B", failing.playerPort());
    // With the 500 answer of "b" this covers two ways of being offline: a player that replies with
    // an error and one that cannot be reached. Both must look the same.
    const Device c = makeDevice("c", "Éteint", closedPort());
    store({a, b, c});
    // Taken before the checks start; together with the time taken after they settle it encloses
    // the moment that must be stored as last seen.
    const QDateTime before = QDateTime::currentDateTime();

    open();
    ASSERT_EQ(tileTitles(), QStringList({"Accueil", "Salle B", "Éteint"}));
    EXPECT_EQ(tab->currentBody(), tab->listPage());
    EXPECT_EQ(tileOf("a")->subtitleLabel()->text(), "Paysage · 127.0.0.1");

    // While the answers are on their way.
    ASSERT_TRUE(waitUntil([&] { return tab->statusOf("a") == DeviceStatus::checking; }));
    DeviceTile* tileA = tileOf("a");
    EXPECT_EQ(tileA->statusBadge()->label()->text(), "Vérification…");
    EXPECT_TRUE(tileA->statusBadge()->spinner()->isVisible());
    EXPECT_EQ(tileA->leftStripeColor(), QColor::fromRgba(0xFF9AA5B1));

    ASSERT_TRUE(waitUntil([&] { return allSettled(); }));
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_EQ(tileOf("a")->statusBadge()->label()->text(), "En ligne");
    EXPECT_EQ(tileOf("a")->leftStripeColor(), QColor::fromRgba(0xFF1F9D55));
    for (const char* id : {"b", "c"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(tileOf(id)->statusBadge()->label()->text(), "Hors ligne");
        EXPECT_EQ(tileOf(id)->leftStripeColor(), QColor::fromRgba(0xFFD64545));
    }

    const QList<Device> now = stored();
    ASSERT_EQ(now.size(), 3);
    ASSERT_TRUE(now[0].lastSeenAt.has_value());
    // The lower bound has one millisecond of slack: if before ends in .500, a stored .499 still
    // passes. The upper bound needs none, as it was taken after the answer.
    EXPECT_GE(*now[0].lastSeenAt, before.addMSecs(-1));
    EXPECT_LE(*now[0].lastSeenAt, after);
    // Stored as local time without a zone designator.
    const auto text = platform.preferences().getString(kDevicesKey);
    // The pattern has no space after the colon, so it matches compact JSON only.
    EXPECT_TRUE(text->contains(QString("\"lastSeenAt\":\"%1\"").arg(formatLocalIsoDateTime(*now[0].lastSeenAt))));
    // The time cannot be known in advance, so it is taken over from the stored record after its
    // range was checked. The comparison of whole records then shows that nothing else in "a"
    // changed and that the offline players got no time at all.
    a.lastSeenAt = now[0].lastSeenAt;
    EXPECT_EQ(now[0], a);
    EXPECT_EQ(now[1], b);
    EXPECT_EQ(now[2], c);
}

// Pulls `surface` down from near its top: a drag of 100 px, or wheel turns
// upwards worth two notches, as the operator does.
void pullDown(QWidget* surface, bool wheel)
{
    // The start lies 20 px below the top, in the middle. childAt() finds the child under that
    // point, which would get the real event; if there is none, the surface itself receives it.
    const QPoint from(surface->width() / 2, 20);
    if (wheel) {
        for (int notch = 0; notch < 2; ++notch) {
            // An angle delta of 120 is one notch and positive means upwards, so the two events add
            // up to 240. The notch number is added to the timestamp to keep the second event later
            // than the first.
            QWheelEvent event(from, surface->mapToGlobal(from), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            event.setTimestamp(QDateTime::currentMSecsSinceEpoch() + notch);
            QApplication::sendEvent(surface->childAt(from) ? surface->childAt(from) : surface, &event);
        }
        return;
    }
    QWidget* start = surface->childAt(from) ? surface->childAt(from) : surface;
    QTest::mousePress(start, Qt::LeftButton, {}, start->mapFrom(surface, from));
    // Released on the same widget that was pressed, as Qt's mouse grab would do, at y = 20 + 100 =
    // 120 of the surface. mapFrom() turns both points into that widget's own coordinates.
    QTest::mouseRelease(start, Qt::LeftButton, {}, start->mapFrom(surface, from + QPoint(0, 100)));
}

TEST_F(DevicesTabTest, PullOrF5ChecksAgainAndStaysBusyUntilEveryCheckEnded)
{
    FakePlayer fast;
    FakePlayer slow;
    store({makeDevice("fast", "Rapide", fast.playerPort()), makeDevice("slow", "Lent", slow.playerPort())});
    open();
    ASSERT_TRUE(waitUntil([&] { return allSettled(); }));
    EXPECT_FALSE(tab->refreshIndicator()->isVisible());
    // One way for the players list and the detail screen: no refresh button.
    EXPECT_FALSE(uitest::buttonWithText(tab, "Actualiser"));

    for (const char* how : {"pull", "wheel", "F5"}) {
        SCOPED_TRACE(how);
        // Requests of the first load or of the previous gesture are dropped, so the counts below
        // belong to this round alone.
        fast.clearRequests();
        slow.clearRequests();
        // The long delay separates the two players: "fast" is back online while "slow" is still
        // being checked, which is the moment when the indicator must not vanish yet.
        slow.setReply("GET", "/info", info(700ms));
        QSignalSpy checked(tab, &DevicesTab::allChecked);
        if (QString(how) == "F5")
            QTest::keyClick(window.get(), Qt::Key_F5);
        else
            pullDown(static_cast<QScrollArea*>(tab->currentBody())->viewport(), QString(how) == "wheel");
        ASSERT_TRUE(waitUntil([&] { return tab->isRefreshing(); }));
        EXPECT_TRUE(tab->refreshIndicator()->isVisible());

        // "fast" was online before the gesture as well. Waiting for its request first makes sure
        // that the status read next belongs to a check that has really begun.
        ASSERT_TRUE(fast.waitForRequests(1));
        ASSERT_TRUE(waitUntil([&] { return tab->statusOf("fast") == DeviceStatus::online; }));
        EXPECT_EQ(tab->statusOf("slow"), DeviceStatus::checking);
        EXPECT_TRUE(tab->refreshIndicator()->isVisible()) << "still waiting for the slow player";

        ASSERT_TRUE(waitUntil([&] { return !tab->isRefreshing(); }));
        EXPECT_EQ(tab->statusOf("slow"), DeviceStatus::online);
        EXPECT_FALSE(tab->refreshIndicator()->isVisible());
        EXPECT_EQ(checked.count(), 1);
        // One round must send one request, even for the wheel, whose pull consists of two separate
        // events.
        EXPECT_EQ(slow.requestCount(), 1);
    }
}

TEST_F(DevicesTabTest, TheEmptyListAnswersThePullGestureToo)
{
    open();
    ASSERT_EQ(tab->currentBody(), tab->emptyPage());
    QSignalSpy checked(tab, &DevicesTab::allChecked);
    const int before = checked.count();
    pullDown(tab->emptyPage(), false);
    // Without players there is nothing to wait for, but the round must still end with its signal,
    // or the gesture would leave the tab busy.
    ASSERT_TRUE(waitUntil([&] { return checked.count() == before + 1; }));
    EXPECT_FALSE(tab->isRefreshing());
}

TEST_F(DevicesTabTest, RemovalAsksFirstAndOnlyYesRemoves)
{
    FakePlayer player;
    // The name contains tags that must appear literally in the question, neither removed nor
    // escaped. Both devices share one port, so only their ids tell them apart.
    store({makeDevice("a", "<i>Hall</i>", player.playerPort()), makeDevice("b", "Salle B", player.playerPort())});
    open();
    ASSERT_TRUE(waitUntil([&] { return allSettled(); }));
    QSignalSpy loads(tab, &DevicesTab::loaded);

    for (const char* how : {"Annuler", "Escape"}) {
        SCOPED_TRACE(how);
        QString text;
        answerRemoval(how, &text);
        QTest::mouseClick(tileOf("a")->deleteButton(), Qt::LeftButton);
        // The filled text shows that the dialog came up, the missing modal widget that it has
        // closed again. Either alone could be true too early.
        ASSERT_TRUE(waitUntil([&] { return !text.isEmpty() && !QApplication::activeModalWidget(); }));
        EXPECT_EQ(text, "« <i>Hall</i> » sera retiré de la liste (le contenu déjà envoyé reste sur l'écran).");
        // Something that must not happen gives no event to wait for, so a removal or reload is
        // given a short time to show itself.
        processEventsFor(50ms);
        EXPECT_EQ(stored().size(), 2);
        EXPECT_EQ(loads.count(), 0) << "no reload";
    }

    answerRemoval("Supprimer");
    QTest::mouseClick(tileOf("a")->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return loads.count() == 1; }));
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored()[0].id, "b");
    EXPECT_EQ(tileTitles(), QStringList({"Salle B"}));
}

TEST_F(DevicesTabTest, ALateCheckNeitherRevivesARemovedPlayerNorOverwritesANewerRecord)
{
    FakePlayer slowA;
    // The 800 ms leave room to change the stored list twice while both checks are still waiting
    // for their answers.
    slowA.setReply("GET", "/info", info(800ms));
    FakePlayer slowB;
    slowB.setReply("GET", "/info", info(800ms));
    store({makeDevice("a", "Hall", slowA.playerPort()), makeDevice("b", "Salle B", slowB.playerPort())});
    open();
    ASSERT_TRUE(waitUntil([&] { return tab->statusOf("a") == DeviceStatus::checking; }));

    // "b" is stored anew (renamed elsewhere) while its check is pending.
    Device renamed = makeDevice("b", "Salle B renommée", slowB.playerPort());
    // The check under way began with the old record. If its result were saved by writing that
    // record back, "Salle B" would return in place of the new name.
    QList<Device> list = stored();
    list[1] = renamed;
    store(list);
    // "a" is removed while its check is pending.
    answerRemoval("Supprimer");
    // The removal has to start from the stored list, not from the tab's older copy, or it would
    // undo the renaming as well.
    QTest::mouseClick(tileOf("a")->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return stored().size() == 1; }));

    ASSERT_TRUE(slowA.waitForRequests(1));
    // Every check of both loads has ended, with what it stored.
    ASSERT_TRUE(waitUntil([&] { return checkRounds == 2; }, 10s));
    const QList<Device> now = stored();
    ASSERT_EQ(now.size(), 1);
    EXPECT_EQ(now[0].id, "b");
    EXPECT_EQ(now[0].name, "Salle B renommée");
    EXPECT_EQ(tileTitles(), QStringList({"Salle B renommée"}));
}

TEST_F(DevicesTabTest, GuichetPicksThePlayerAndAYesOffersTheChoice)
{
    FakePlayer player;
    const Device one = makeDevice("one", "Accueil", player.playerPort());
    const Device two = makeDevice("two", "Salle 2", player.playerPort());
    QStringList opened;  // the players the queue screen was opened for
    QList<QPointer<QWidget>> pages;
    ScreenFactory::setQueueAgent([&](const Device& device, bool) {
        opened << device.id;
        auto* page = new QWidget;
        pages << page;
        return page;
    });
    auto closeQueueScreen = [&](const QVariant& result) {
        // Pages of earlier cases stay in the list as null pointers once deleted. The last one must
        // therefore exist and be on top before it may be popped, otherwise the result would reach
        // no queue screen.
        ASSERT_TRUE(waitUntil([&] { return !pages.isEmpty() && pages.last() && stack->top() == pages.last(); }));
        stack->popPage(pages.last(), result);
    };
    // Waits for the sheet, collects the row titles for the caller and picks a row by its index
    // from 0; with both players stored, 1 is "Salle 2".
    auto chooseInSheet = [&](int row, QStringList* titles) {
        ASSERT_TRUE(waitUntil([&] { return shownSheet() != nullptr; }));
        BottomSheet* sheet = shownSheet();
        const QList<ListRow*> rows = sheet->findChildren<ListRow*>();
        for (ListRow* r : rows)
            *titles << r->title();
        QStringList labels;
        for (QLabel* label : sheet->findChildren<QLabel*>())
            labels << label->text();
        EXPECT_TRUE(labels.contains("Écran de la salle d'attente"));
        EXPECT_TRUE(labels.contains("Celui qui affiche les numéros appelés (élément « File d'attente »)."));
        QTest::mouseClick(rows.at(row), Qt::LeftButton);
    };

    struct Case {
        const char* name;
        QList<Device> devices;
        QString remembered;
        bool sheet;        // the choice sheet is shown first (the second line is chosen)
        QString expected;  // the player the queue screen opens for
    };
    // A single player is taken without asking, even when "two" is remembered. With two players the
    // remembered one is used only if it is still stored: "two" opens directly, while "gone" leads
    // to the sheet, where row 1 gives "two".
    const Case cases[] = {
        {"one player, another remembered", {one}, "two", false, "one"},
        {"remembered player", {one, two}, "two", false, "two"},
        {"remembered player no longer stored", {one, two}, "gone", true, "two"},
        {"nothing remembered", {one, two}, {}, true, "two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        opened.clear();
        store(c.devices);
        // Opening a queue screen may leave a remembered player behind, so each case starts without
        // one and sets its own.
        platform.preferences().remove(kLastQueueKey);
        if (!c.remembered.isEmpty())
            platform.preferences().setString(kLastQueueKey, c.remembered);
        open();
        QTest::mouseClick(tab->queueButton(), Qt::LeftButton);
        QStringList titles;
        if (c.sheet) {
            chooseInSheet(1, &titles);
            EXPECT_EQ(titles, QStringList({"Accueil", "Salle 2"}));
        }
        closeQueueScreen(QVariant(false));
        EXPECT_EQ(opened, QStringList({c.expected}));
        EXPECT_EQ(shownSheet(), nullptr);
    }

    // A yes from the queue screen offers the choice again, although a player
    // is remembered; a no ends it.
    window.reset();
    opened.clear();
    store({one, two});
    platform.preferences().setString(kLastQueueKey, "two");
    open();
    QTest::mouseClick(tab->queueButton(), Qt::LeftButton);
    closeQueueScreen(QVariant(true));
    QStringList titles;
    // Row 0 is picked on purpose: "one" differs from the remembered "two", so the order of opened
    // proves that the choice counted and not the memory.
    chooseInSheet(0, &titles);
    closeQueueScreen(QVariant(false));
    // Gives an unwanted third offer time to appear after the no.
    processEventsFor(50ms);
    EXPECT_EQ(opened, QStringList({"two", "one"}));
    EXPECT_EQ(shownSheet(), nullptr);
    EXPECT_EQ(stack->depth(), 1);
}

TEST_F(DevicesTabTest, AddAndDetailScreensComeFromTheFactoryAndReloadTheList)
{
    FakePlayer player;
    store({makeDevice("a", "Hall", player.playerPort())});
    QPointer<QWidget> addPage;
    QPointer<QWidget> detailPage;
    QString detailFor;
    open();

    // Without makers nothing opens.
    QTest::mouseClick(tab->addButton(), Qt::LeftButton);
    QTest::mouseClick(tileOf("a"), Qt::LeftButton);
    processEventsFor(50ms);
    EXPECT_EQ(stack->depth(), 1);

    // Registered after the tab was made: the tab has to ask the factory at the moment of the
    // click, not keep what it found at the start.
    ScreenFactory::setAddDevice([&] { return addPage = new QWidget; });
    ScreenFactory::setDeviceDetail([&](const Device& device) {
        detailFor = device.id;
        return detailPage = new QWidget;
    });
    QSignalSpy loads(tab, &DevicesTab::loaded);

    QTest::mouseClick(tab->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return addPage && stack->top() == addPage; }));
    stack->popPage(addPage);  // nothing returned: nothing happens
    processEventsFor(50ms);
    EXPECT_EQ(loads.count(), 0);

    QTest::mouseClick(tab->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return addPage && stack->top() == addPage; }));
    stack->popPage(addPage, QVariant::fromValue(makeDevice("n", "Nouveau <b>", player.playerPort())));
    // The reload and the message are awaited together, so the test does not depend on which of
    // them comes first.
    ASSERT_TRUE(waitUntil([&] { return loads.count() == 1 && !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), "Écran « Nouveau <b> » enregistré.");
    EXPECT_EQ(tileTitles(), QStringList({"Hall", "Nouveau <b>"}));
    ASSERT_EQ(stored().size(), 2);

    QTest::mouseClick(tileOf("a"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return detailPage && stack->top() == detailPage; }));
    EXPECT_EQ(detailFor, "a");
    // The record changes while the detail page is open and nobody tells the tab. Going back
    // returns no result, yet the list must load again to show the new name, unlike the add page,
    // where no result means no reload.
    QList<Device> list = stored();
    list[0].name = "Hall renommé";
    store(list);
    stack->back();
    ASSERT_TRUE(waitUntil([&] { return loads.count() == 2; }));
    EXPECT_EQ(tileTitles(), QStringList({"Hall renommé", "Nouveau <b>"}));
}

TEST_F(DevicesTabTest, ATileOpensByEnterAndByItsAccessiblePressAction)
{
    FakePlayer player;
    store({makeDevice("a", "Hall", player.playerPort())});
    int opened = 0;
    ScreenFactory::setDeviceDetail([&](const Device&) {
        ++opened;
        return new QWidget;
    });
    open();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(tileOf("a"));
    ASSERT_TRUE(iface && iface->actionInterface());
    EXPECT_EQ(iface->role(), QAccessible::Button);
    EXPECT_EQ(iface->text(QAccessible::Name), "Hall");
    // The description includes the status, so it is compared only after the check has ended.
    ASSERT_TRUE(waitUntil([&] { return tab->statusOf("a") == DeviceStatus::online; }));
    // Asked for again after the wait, so that the text is read from the tile shown now.
    iface = QAccessible::queryAccessibleInterface(tileOf("a"));
    EXPECT_EQ(iface->text(QAccessible::Description), FakePlayer::address() + " · En ligne");
    ASSERT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] { return opened == 1 && stack->depth() == 2; }));
    stack->back();
    // The return may load the list again, so the tile must be there before the key is sent to it.
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 1 && tileOf("a"); }));

    tileOf("a")->setFocus();
    QTest::keyClick(tileOf("a"), Qt::Key_Return);
    // Two openings in total: the key must have opened the page once more, on top of the one from
    // the press action.
    ASSERT_TRUE(waitUntil([&] { return opened == 2 && stack->depth() == 2; }));
}

}  // namespace
