/*
 * Drives a player's detail page in a real window against an HTTP player faked on this machine,
 * then checks the page's widgets, the requests the player received and the record left in the
 * local store. The base fixture opens the page on top of a root page and waits for its first read;
 * many tests then clear the request log, so that counts cover just the action under test. The send
 * fixtures add a photo on disk, stored programmes and, for a double-sided player, a choice of
 * faces. Loops that make a player per case drop the window and flush deferred deletions before
 * that player goes.
 */
#include "screens/device_detail_screen.h"
#include "screens/devices_tab.h"
#include "screens/screen_factory.h"
#include "services/local_store.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "support/test_platform.h"
#include "ui/app_bar.h"
#include "ui/bottom_sheet.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/page_stack.h"
#include "ui/progress_dialog.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/ui_test_helpers.h"
#include "widgets/send_chain.h"
#include "widgets/device_tile.h"
#include "widgets/screen_type_schematic.h"
#include "widgets/screen_type_selector.h"
#include "widgets/status_badge.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using Lines = QList<std::pair<QString, QString>>;

namespace {

// A port where nothing listens: every call fails at once.
int closedPort()
{
    FakeHttpServer server;
    server.listen();
    // Listening first yields a valid port number that was free on this machine. The server is a
    // local, so it is gone once the caller has the number.
    return server.port();
}

// Starts from the default report, sets the keys in changes, then erases those in without. Erasing
// comes last, so a key named in both ends up absent, and erasing a key that is not there does
// nothing. An empty {} for changes is a null JSON value with no items, so the default values stay.
Json infoWith(const Json& changes, const QStringList& without = {})
{
    Json info = FakePlayer::defaultInfo();
    for (const auto& [key, value] : changes.items())
        info[key] = value;
    for (const QString& key : without)
        info.erase(key.toStdString());
    return info;
}

// The reply is taken by value, so a temporary can be passed straight in and the caller's own reply
// is not altered. Holding an answer back gives a test time to look at the page while the request
// is under way.
FakeHttpServer::Reply delayed(FakeHttpServer::Reply reply, std::chrono::milliseconds delay)
{
    reply.delay = delay;
    return reply;
}

// The fixtures for sending derive from this one, so its destructor ends their tests too. A test
// may call open() more than once; each call builds a new window, stack and page.
class DeviceDetailScreenTest : public ::testing::Test {
protected:
    // The window is dropped in the body rather than left to the members' own destruction, because
    // the flush has to come after it and before the platform goes.
    ~DeviceDetailScreenTest() override
    {
        window.reset();
        uitest::flushDeletes();
        // Makers set by a test can capture its locals by reference, and the factory is reached
        // through static calls, so they must not be left for the next test.
        ScreenFactory::reset();
    }

    // The default id "d1" is also the default receiver in programme(), so a stored programme
    // counts as sent to this device unless a test says otherwise. The port alone decides which
    // fake player answers, or that none does.
    Device makeDevice(int port, const QString& id = QStringLiteral("d1"))
    {
        Device device;
        device.id = id;
        device.name = QStringLiteral("Hall");
        device.ip = FakePlayer::address();
        device.port = port;
        return device;
    }

    // runTask() turns the store's coroutines into plain calls, so a test can store its records,
    // open the page and compare what was kept without waiting for each step itself.
    void storeDevices(const QList<Device>& devices) { runTask(LocalStore().saveDevices(devices)); }
    QList<Device> storedDevices() { return runTask(LocalStore().loadDevices()); }

    // Opens the page above a root page and waits for its first refresh.
    void open(const Device& device, bool waitForRefresh = true)
    {
        // Assigning a new window deletes the former one with its stack and page, which lets a test
        // open a second device without any cleaning up.
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack(window.get());
        layout->addWidget(stack);
        // The empty root puts the page at depth 2 and leaves something to go back to when it is
        // popped.
        stack->setRoot(new QWidget);
        window->resize(800, 900);
        window->show();
        window->activateWindow();
        // Qt gives keyboard focus within the active window, and the rename dialog's focus is
        // checked later on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        page = new DeviceDetailScreen(device);
        // After an orientation the page waits kSettleDelay, 3 s, before it reads the player again;
        // 50 ms keeps the tests quick. It is set before the push, so that it holds from the page's
        // first refresh on.
        page->setSettleDelay(50ms);
        stack->push(page);
        if (waitForRefresh)
            ASSERT_TRUE(waitRefreshed());
    }

    // Both end states count, since a refresh that fails ends as offline. The test for a null page
    // covers one that is deleted during the wait. It returns at once when an earlier read has
    // already set one of these states.
    bool waitRefreshed()
    {
        return waitUntil([&] {
            return page && (page->status() == DeviceStatus::online || page->status() == DeviceStatus::offline);
        });
    }

    // Presses F5 on the page and waits for that refresh to end.
    void reload()
    {
        // The spy is made before the key press, so that a refresh that ends quickly is counted
        // too. The status would not do here: it still holds the result of the read before.
        QSignalSpy done(page, &DeviceDetailScreen::refreshed);
        QTest::keyClick(page->scrollArea()->widget(), Qt::Key_F5);
        ASSERT_TRUE(waitUntil([&] { return done.count() > 0; }));
    }

    // A bar that has been closed may still be the current one, so it counts as no text. An empty
    // result therefore means that nothing is being said to the user.
    QString snackText() const
    {
        SnackBar* bar = SnackBar::current(window.get());
        return bar && !bar->isClosed() ? bar->text() : QString();
    }

    // Searches from the page down. For the buttons of dialogs and sheets, shownButton() further
    // below goes over all top-level windows.
    QAbstractButton* button(const QString& text) const { return uitest::buttonWithText(page, text); }

    // The bodies of the "/command" requests, in order.
    static QList<Json> commands(const FakePlayer& player)
    {
        // Filtering by path keeps the "/info" reads that come before or after a command out of the
        // comparison.
        QList<Json> bodies;
        for (const auto& request : player.requests()) {
            if (request.path == "/command")
                bodies.append(request.json());
        }
        return bodies;
    }

    static int infoReads(const FakePlayer& player)
    {
        // The comparison gives 0 or 1, which is added up: "/info", "/command", "/info" makes 2.
        int count = 0;
        for (const auto& request : player.requests())
            count += request.path == "/info";
        return count;
    }

    // Answers the next modal dialog with the button `how`, or Escape.
    static void answerDialog(const QString& how, QString* title = nullptr, QString* text = nullptr)
    {
        // Call this before the click that opens the dialog; the callback runs later, once the
        // dialog is up. The button's text is copied into it, but title and text are pointers, so
        // the caller's strings must live until the dialog has been answered.
        uitest::whenModal([how, title, text](QWidget* modal) {
            auto* dialog = qobject_cast<MessageDialog*>(modal);
            ASSERT_TRUE(dialog);
            if (title)
                *title = dialog->titleLabel()->text();
            if (text)
                *text = dialog->textLabel()->text();
            // Other values are looked up as the text of one of the dialog's buttons.
            if (how == "Escape")
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog->button(how), Qt::LeftButton);
        });
    }

    // The first member is built before the others and destroyed after them. The constructor of
    // DeviceDetailSendTest already relies on its media folder.
    TestPlatform platform;
    std::unique_ptr<QWidget> window;
    // Owned by the window, so it dangles after window.reset() until open() sets it again.
    PageStack* stack = nullptr;
    // A guarded pointer: it turns null when the page is deleted, which is how a test can tell that
    // popping the page really removed it.
    QPointer<DeviceDetailScreen> page;
};

TEST_F(DeviceDetailScreenTest, ShowsTheReportLinesThePlayerGives)
{
    struct Case {
        const char* name;
        Json info;
        QStringList without;
        // Empty: the three lines of a bare report are expected, plus the "Carte" line found in
        // boards under the case's name, if it has one. "PC board" thus expects four lines, and
        // "empty board", which is not in boards, expects three.
        Lines lines;
    };
    // Programme and version keep their line with a dash when the player gives no value, while
    // identifier, battery, player version and board lose theirs. The board's suffix is there when
    // the flag is true or absent and goes when it is false; the PC board has none even with the
    // flag set. An empty board name gives no line at all.
    const Case cases[] = {
        {"full report",
         {{"shortId", "A1B2"},
          {"currentPlaylistName", "Accueil"},
          {"currentPlaylistVersion", "v-42"},
          {"batteryPercent", 87},
          {"appVersion", "2.3.1"},
          {"board", "RK3566"},
          {"vorlaneBoard", true}},
         {},
         {{"Identifiant", "A1B2"},
          {"Programme actuel", "Accueil"},
          {"Version", "v-42"},
          {"Résolution", "1920 × 1080"},
          {"Batterie", "87%"},
          {"Version Player", "2.3.1"},
          {"Carte", "RK3566 (Vorlane)"}}},
        {"bare report",
         {},
         {"appVersion"},
         {{"Programme actuel", "—"}, {"Version", "—"}, {"Résolution", "1920 × 1080"}}},
        {"board without the flag", {{"board", "RK3588"}}, {"appVersion"}, {}},
        {"PC board", {{"board", "PC Intel NUC"}, {"vorlaneBoard", true}}, {"appVersion"}, {}},
        {"other maker's board", {{"board", "RK3566"}, {"vorlaneBoard", false}}, {"appVersion"}, {}},
        {"empty board", {{"board", ""}, {"vorlaneBoard", true}}, {"appVersion"}, {}},
    };
    const QHash<QString, QString> boards = {{"board without the flag", "RK3588 (Vorlane)"},
                                            {"PC board", "PC Intel NUC"},
                                            {"other maker's board", "RK3566"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlayer player;
        player.setInfo(infoWith(c.info, c.without));
        Device device = makeDevice(player.playerPort());
        // Tags in the name show that the title takes it as typed: as rich text it would lose them
        // and read Hall in bold.
        device.name = QStringLiteral("<b>Hall</b>");
        storeDevices({device});
        open(device);

        EXPECT_EQ(page->appBar()->title(), "<b>Hall</b>");
        EXPECT_EQ(page->appBar()->titleLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(page->renameButton()->accessibleName(), "Renommer");
        EXPECT_EQ(page->addressLabel()->text(), QString("127.0.0.1:%1").arg(player.playerPort()));
        EXPECT_EQ(page->statusBadge()->label()->text(), "En ligne");
        EXPECT_FALSE(page->messageLabel()->isVisible());
        Lines expected = c.lines;
        if (expected.isEmpty()) {
            expected = {{"Programme actuel", "—"}, {"Version", "—"}, {"Résolution", "1920 × 1080"}};
            if (boards.contains(c.name))
                expected.append({"Carte", boards.value(c.name)});
        }
        EXPECT_EQ(page->infoLines(), expected);
        window.reset();
        uitest::flushDeletes();
    }
}

// A player stored without a name goes by "Écran sans nom" in the title, as
// in the list of players, never by an empty title.
TEST_F(DeviceDetailScreenTest, ANamelessPlayerGoesByTheNameTheListGivesIt)
{
    FakePlayer player;
    Device device = makeDevice(player.playerPort());
    device.name.clear();
    storeDevices({device});
    open(device);
    EXPECT_EQ(page->appBar()->title(), "Écran sans nom");
}

// Paris is one hour ahead of UTC in March and two in July, so 08:05 becomes 09:05 and then 10:05;
// a fixed offset would fail one of the two. Text that is not a full stamp, such as "v-2026" or a
// bare date, comes back unchanged, and no version at all gives a dash.
TEST_F(DeviceDetailScreenTest, VersionStampsReadInLocalTime)
{
    // An unset variable gives a null array, which lets the end of the test unset TZ again rather
    // than leave it set to nothing.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Paris");
    // The C library takes up a changed TZ here. The same call after restoring the old value keeps
    // the Paris zone from reaching later tests in this process.
    tzset();
    EXPECT_EQ(DeviceDetailScreen::formatVersion(QStringLiteral("2026-03-10T08:05:00Z")), "10/03/2026 09:05");
    EXPECT_EQ(DeviceDetailScreen::formatVersion(QStringLiteral("2026-07-10T08:05:00Z")), "10/07/2026 10:05");
    EXPECT_EQ(DeviceDetailScreen::formatVersion(QStringLiteral("v-2026")), "v-2026");
    EXPECT_EQ(DeviceDetailScreen::formatVersion(QStringLiteral("2026-03-10")), "2026-03-10");
    EXPECT_EQ(DeviceDetailScreen::formatVersion(std::nullopt), "—");
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

// The two halves differ in what the page already knows. With no read behind it, a failure puts its
// text where the lines would be; after one good read, a failure changes the badge alone, and the
// old lines stay with no message.
TEST_F(DeviceDetailScreenTest, AnUnreachablePlayerShowsTheFailureAndALaterFailureKeepsTheLines)
{
    const Device away = makeDevice(closedPort());
    storeDevices({away});
    // Not waiting catches the page in its first state, before the refused connection has been
    // dealt with.
    open(away, false);
    EXPECT_EQ(page->statusBadge()->label()->text(), "Vérification…");
    EXPECT_EQ(page->messageLabel()->text(), "Chargement…");
    ASSERT_TRUE(waitRefreshed());
    EXPECT_EQ(page->statusBadge()->label()->text(), "Hors ligne");
    ASSERT_TRUE(page->error().has_value());
    EXPECT_FALSE(page->error()->isEmpty());
    EXPECT_EQ(page->messageLabel()->text(), *page->error());
    EXPECT_EQ(page->messageLabel()->palette().color(QPalette::WindowText), Theme::scheme().error);
    EXPECT_TRUE(page->infoLines().isEmpty());
    // An attempt that fails leaves the time of last contact unset; an answer sets it, as the
    // second half checks.
    EXPECT_FALSE(storedDevices()[0].lastSeenAt.has_value());

    FakePlayer player;
    player.setInfo(infoWith({{"currentPlaylistName", "Accueil"}}));
    const Device device = makeDevice(player.playerPort());
    storeDevices({device});
    open(device);
    const Lines lines = page->infoLines();
    // The three lines of a bare report and the player's version, which the default report holds
    // and this one does not erase.
    ASSERT_EQ(lines.size(), 4);
    ASSERT_TRUE(storedDevices()[0].lastSeenAt.has_value());

    player.setReply("GET", "/info", FakeHttpServer::Reply::json({{"message", "Panne"}}, 500));
    reload();
    EXPECT_EQ(page->statusBadge()->label()->text(), "Hors ligne");
    EXPECT_EQ(page->infoLines(), lines);
    EXPECT_FALSE(page->messageLabel()->isVisible());
}

// The stored type goes before the reported one, and the reported one before a type worked out from
// the report. There the face count goes before the size: two faces on a 1920 × 1080 screen give
// "Double face", not landscape. By size alone, 1080 × 1920 is portrait, 4000 × 1000 a horizontal
// banner and 1000 × 1000 round. The default report names a type, so the cases that need it worked
// out erase that key.
TEST_F(DeviceDetailScreenTest, TheScreenTypeLineFollowsTheRecordThenTheReport)
{
    struct Case {
        const char* name;
        std::optional<QString> stored;
        std::optional<Json> info;  // none: the player does not answer
        QString title;
        QString subtitle;
    };
    const Case cases[] = {
        {"taller than wide", {}, infoWith({{"width", 1080}, {"height", 1920}}, {"screenType"}), "Portrait",
         "9:16, plus haut que large"},
        {"four times wider", {}, infoWith({{"width", 4000}, {"height", 1000}}, {"screenType"}), "Bandeau horizontal",
         "Très large et peu haut"},
        {"square", {}, infoWith({{"width", 1000}, {"height", 1000}}, {"screenType"}), "Rond",
         "Écran circulaire (image carrée)"},
        {"two faces", {}, infoWith({{"faceCount", 2}}, {"screenType"}), "Double face",
         "2 écrans dos à dos, un programme par face"},
        {"reported", {}, infoWith({{"screenType", "banner_vertical"}}), "Bandeau vertical",
         "Très haut et étroit (ex. 1080 × 3840)"},
        {"stored wins", QStringLiteral("round"), infoWith({{"screenType", "portrait"}}), "Rond",
         "Écran circulaire (image carrée)"},
        {"nothing known", {}, std::nullopt, "à choisir", "Touchez pour choisir la forme de cet écran."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlayer player;
        if (c.info)
            player.setInfo(*c.info);
        // Without a report the device gets a closed port. The page then ends offline, and with
        // nothing stored either it has no type to show, hence no schematic.
        Device device = makeDevice(c.info ? player.playerPort() : closedPort());
        device.screenType = c.stored;
        storeDevices({device});
        open(device);
        EXPECT_EQ(page->screenTypeRow()->title(), "Type d'écran : " + c.title);
        EXPECT_EQ(page->screenTypeRow()->subtitle(), c.subtitle);
        EXPECT_EQ(page->screenTypeSchematic()->isVisible(), c.info.has_value());
        if (c.info)
            EXPECT_EQ(ScreenTypeInfo::label(page->screenTypeSchematic()->type()), c.title);
        window.reset();
        uitest::flushDeletes();
    }
}

// The second value is the one button expected to be filled. For "reverse_portrait", which has no
// button of its own, none is; a player that does not answer leaves auto filled, and all the
// buttons stay enabled even then.
TEST_F(DeviceDetailScreenTest, TheReportedOrientationSelectsItsButton)
{
    const QList<std::pair<std::optional<QString>, std::optional<ScreenOrientationMode>>> cases = {
        {QStringLiteral("auto"), ScreenOrientationMode::auto_},
        {QStringLiteral("portrait"), ScreenOrientationMode::portrait},
        {QStringLiteral("landscape"), ScreenOrientationMode::landscape},
        {QStringLiteral("reverse_portrait"), std::nullopt},
        {std::nullopt, ScreenOrientationMode::auto_},  // the player does not answer
    };
    for (const auto& [reported, selected] : cases) {
        SCOPED_TRACE(reported.value_or("no report").toStdString());
        FakePlayer player;
        player.setInfo(infoWith({{"orientationMode", reported.value_or("auto").toStdString()}}));
        const Device device = makeDevice(reported ? player.playerPort() : closedPort());
        // This device is not in the store: the page works from the Device it is given.
        open(device);
        for (ScreenOrientationMode mode : ScreenOrientationModeInfo::values()) {
            const bool filled = page->orientationButton(mode)->kind() == MaterialButton::Kind::Filled;
            // An empty optional equals no mode, so a case with nullopt expects each button not to
            // be filled.
            EXPECT_EQ(filled, selected == mode) << ScreenOrientationModeInfo::wire(mode).toStdString();
            EXPECT_TRUE(page->orientationButton(mode)->isEnabled());
        }
        window.reset();
        uitest::flushDeletes();
    }
}

// All cases share one page and one player. Where body is empty, the dialog was turned down, by its
// button or by Escape, and the player must receive nothing.
TEST_F(DeviceDetailScreenTest, CommandsReachThePlayerAfterTheirConfirmation)
{
    struct Case {
        const char* button;
        const char* answer;  // to the confirmation; nullptr: none is asked
        std::optional<Json> body;
        QString question;
    };
    const Case cases[] = {
        {"Lecture", nullptr, Json{{"action", "play"}}, {}},
        {"Pause", nullptr, Json{{"action", "pause"}}, {}},
        {"Redémarrer", "Confirmer", Json{{"action", "reboot_app"}}, "Redémarrer l'application sur l'écran ?"},
        {"Redémarrer", "Annuler", std::nullopt, "Redémarrer l'application sur l'écran ?"},
        {"Redémarrer", "Escape", std::nullopt, "Redémarrer l'application sur l'écran ?"},
        {"Vider l'écran", "Confirmer", Json{{"action", "clear"}},
         "Vider le programme actuel de l'écran (écran noir) ? Cette action est distincte d'un nouvel envoi."},
    };
    FakePlayer player;
    const Device device = makeDevice(player.playerPort());
    storeDevices({device});
    open(device);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " / " + (c.answer ? c.answer : "-"));
        player.clearRequests();
        // The text of the case before would otherwise satisfy the wait for "Commande envoyée." at
        // once.
        if (SnackBar* bar = SnackBar::current(window.get()))
            bar->dismiss();
        QString title;
        QString question;
        if (c.answer)
            answerDialog(c.answer, &title, &question);
        QTest::mouseClick(button(c.button), Qt::LeftButton);
        if (c.body) {
            ASSERT_TRUE(waitUntil([&] { return snackText() == "Commande envoyée."; }));
            // The page stays busy until the read that follows the command is over, so the count of
            // "/info" is final from here on.
            ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
            EXPECT_EQ(commands(player), QList<Json>{*c.body});
            EXPECT_EQ(infoReads(player), 1) << "read again after the command";
        } else {
            // A refused command leaves no trace to wait for, so the wait is for the dialog to have
            // come and gone. The 100 ms after it give a request sent by mistake time to arrive.
            ASSERT_TRUE(waitUntil([&] { return !question.isEmpty() && !QApplication::activeModalWidget(); }));
            processEventsFor(100ms);
            EXPECT_EQ(player.requestCount(), 0);
        }
        if (c.answer) {
            EXPECT_EQ(title, "Confirmer");
            EXPECT_EQ(question, c.question);
        }
    }
}

TEST_F(DeviceDetailScreenTest, ARunningCommandDisablesOnlyTheCommandAndOrientationButtons)
{
    FakePlayer player;
    const Device device = makeDevice(player.playerPort());
    open(device);
    // The refusal is held back for 400 ms, which is the time the checks below have to see the page
    // busy.
    player.setReply("POST", "/command", delayed(FakeHttpServer::Reply::json({{"message", "Refusé"}}, 403), 400ms));
    QTest::mouseClick(button("Pause"), Qt::LeftButton);
    // The click is handled before mouseClick() returns, so the page must be busy already, with no
    // wait.
    ASSERT_TRUE(page->isBusy());
    for (PlayerCommand command : PlayerCommandInfo::values())
        EXPECT_FALSE(page->commandButton(command)->isEnabled());
    for (ScreenOrientationMode mode : ScreenOrientationModeInfo::values())
        EXPECT_FALSE(page->orientationButton(mode)->isEnabled());
    for (const char* text : {"Nouveau programme", "Renvoyer le dernier programme", "Planification (créneaux horaires)",
                             "Écran divisé en zones", "Guichet de file d'attente",
                             "Plaque de porte : changer mon état"})
        EXPECT_TRUE(button(text)->isEnabled()) << text;
    EXPECT_TRUE(page->screenTypeRow()->isEnabled());

    // The failure shows its text; the page is usable again.
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
    EXPECT_EQ(snackText(), "L'écran a répondu avec une erreur (code 403) : Refusé");
    EXPECT_TRUE(page->commandButton(PlayerCommand::pause)->isEnabled());
    // That one read is the page's first: the log is not cleared in this test.
    EXPECT_EQ(infoReads(player), 1) << "no refresh after a failure";
}

TEST_F(DeviceDetailScreenTest, AnOrientationIsSentThenThePlayerIsReadAgainAfterTheSettleDelay)
{
    EXPECT_EQ(DeviceDetailScreen::kSettleDelay, 3000ms);
    FakePlayer player;
    const Device device = makeDevice(player.playerPort());
    open(device);
    // Longer than the 50 ms set by open(), so that the look taken after 150 ms falls well inside
    // the wait.
    page->setSettleDelay(600ms);
    player.clearRequests();
    // The player's report changes after the page's first read, so the read after the delay has a
    // new orientation to bring.
    player.setInfo(infoWith({{"orientationMode", "portrait"}, {"width", 1080}, {"height", 1920}}));
    QTest::mouseClick(page->orientationButton(ScreenOrientationMode::portrait), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), "Orientation appliquée — l'écran redémarre brièvement (1-2 s).");
    EXPECT_EQ(commands(player), QList<Json>{Json({{"action", "set_orientation"}, {"orientation", "portrait"}})});
    processEventsFor(150ms);
    EXPECT_TRUE(page->isBusy()) << "busy through the wait";
    EXPECT_EQ(infoReads(player), 0);
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
    EXPECT_EQ(infoReads(player), 1);
    EXPECT_EQ(page->orientationButton(ScreenOrientationMode::portrait)->kind(), MaterialButton::Kind::Filled);
    EXPECT_EQ(page->orientationButton(ScreenOrientationMode::auto_)->kind(), MaterialButton::Kind::Outlined);
}

TEST_F(DeviceDetailScreenTest, RenamingStoresATrimmedNameAndSendsNothing)
{
    struct Case {
        const char* typed;  // nullptr: "Annuler"
        QString name;
    };
    // Blanks around a name are dropped. A name of blanks alone trims to nothing and leaves "Hall"
    // in place, as "Annuler" does.
    const Case cases[] = {{"  Salle d'attente  ", "Salle d'attente"}, {"   ", "Hall"}, {nullptr, "Hall"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "Annuler");
        FakePlayer player;
        const Device device = makeDevice(player.playerPort());
        storeDevices({device});
        open(device);
        player.clearRequests();
        // Starts empty and takes the field's first text, so it also tells the wait below that the
        // dialog has been shown. The callback captures by reference, which holds because that wait
        // does not succeed until the dialog is closed.
        QString initial;
        uitest::whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<MessageDialog*>(modal);
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->titleLabel()->text(), "Renommer l'écran");
            auto* field = dialog->findChild<QLineEdit*>();
            initial = field->text();
            EXPECT_EQ(dialog->focusWidget(), field);
            if (c.typed) {
                field->setText(c.typed);
                QTest::mouseClick(dialog->button("Enregistrer"), Qt::LeftButton);
            } else {
                QTest::mouseClick(dialog->button("Annuler"), Qt::LeftButton);
            }
        });
        QTest::mouseClick(page->renameButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !initial.isEmpty() && !QApplication::activeModalWidget(); }));
        // For the two cases that keep "Hall" this is true from the start. The 100 ms that follow
        // give an unwanted write time to show, and the stored name is then compared again.
        EXPECT_TRUE(waitUntil([&] { return storedDevices()[0].name == c.name; }));
        processEventsFor(100ms);
        EXPECT_EQ(initial, "Hall");
        EXPECT_EQ(page->appBar()->title(), c.name);
        EXPECT_EQ(storedDevices()[0].name, c.name);
        EXPECT_EQ(player.requestCount(), 0);
        window.reset();
        uitest::flushDeletes();
    }
}

// The pending mark goes when the player accepts the type, and also when the player reports one of
// its own, in which case nothing is sent. A refused push leaves it set. The stored type remains
// "portrait" in all three cases, even against a player that reports landscape.
TEST_F(DeviceDetailScreenTest, APendingScreenTypeIsPushedOnRefresh)
{
    struct Case {
        const char* name;
        Json info;
        int commandStatus;
        bool sent;
        bool pendingAfter;
    };
    const Case cases[] = {
        {"player without a type", infoWith({}, {"screenType"}), 200, true, false},
        {"player with its own type", infoWith({{"screenType", "landscape"}}), 200, false, false},
        {"push refused", infoWith({}, {"screenType"}), 500, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlayer player;
        player.setInfo(c.info);
        player.setReply("POST", "/command", FakeHttpServer::Reply::json({{"ok", c.commandStatus == 200}},
                                                                         c.commandStatus));
        Device device = makeDevice(player.playerPort());
        device.screenType = QStringLiteral("portrait");
        device.screenTypePending = true;
        storeDevices({device});
        open(device);

        const QList<Json> expected = c.sent ? QList<Json>{Json({{"action", "set_screen_type"}, {"screenType", "portrait"}})}
                                            : QList<Json>{};
        EXPECT_EQ(commands(player), expected);
        const Device stored = storedDevices()[0];
        EXPECT_EQ(stored.screenTypePending, c.pendingAfter);
        EXPECT_EQ(stored.screenType, QStringLiteral("portrait"));
        EXPECT_TRUE(stored.lastSeenAt.has_value());
        // The page's own copy of the device must follow the stored one, or the two would disagree
        // about what is still to be sent.
        EXPECT_EQ(page->device().screenTypePending, c.pendingAfter);
        EXPECT_EQ(page->status(), DeviceStatus::online) << "a failed push is silent";
        window.reset();
        uitest::flushDeletes();
    }
}

TEST_F(DeviceDetailScreenTest, ALateAnswerUpdatesTheStoredPlayerButNeverBringsItBack)
{
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed meanwhile" : "still stored");
        FakePlayer player;
        // Half a second leaves time to close the page while its request is under way.
        player.setReply("GET", "/info", delayed(FakeHttpServer::Reply::json(FakePlayer::defaultInfo()), 500ms));
        // A second device on the same port shows that the answer touches just the record it was
        // asked for. After the removal it must be the sole entry, equal to what was stored.
        Device other = makeDevice(player.playerPort(), QStringLiteral("other"));
        const Device device = makeDevice(player.playerPort());
        storeDevices({device, other});
        open(device, false);
        // The request has to have reached the player before the page closes; otherwise there would
        // be no late answer to test.
        ASSERT_TRUE(player.waitForRequests(1));
        // The page closes before the answer comes.
        stack->pop();
        uitest::flushDeletes();
        ASSERT_FALSE(page);
        if (removed)
            runTask(LocalStore().removeDevice(device.id));
        // After a removal there is no change to wait for, so 1.5 s are let pass, three times the
        // delay of the answer.
        if (removed)
            processEventsFor(1500ms);
        else
            EXPECT_TRUE(waitUntil([&] { return storedDevices()[0].lastSeenAt.has_value(); }));
        const QList<Device> stored = storedDevices();
        if (removed) {
            EXPECT_EQ(stored, QList<Device>{other});
        } else {
            ASSERT_EQ(stored.size(), 2);
            EXPECT_TRUE(stored[0].lastSeenAt.has_value());
            EXPECT_EQ(stored[0].screenType, QStringLiteral("landscape")) << "takes the reported type";
        }
        window.reset();
        uitest::flushDeletes();
    }
}

TEST_F(DeviceDetailScreenTest, PagesOpenThroughTheFactoryAndSomeReadThePlayerAgainWhenTheyClose)
{
    FakePlayer player;
    const Device device = makeDevice(player.playerPort());
    storeDevices({device});

    // refreshes tells whether closing the opened page makes this one read the player again.
    struct Case {
        const char* button;
        bool refreshes;
    };
    const Case cases[] = {{"Nouveau programme", true},
                          {"Planification (créneaux horaires)", false},
                          {"Écran divisé en zones", true},
                          {"Guichet de file d'attente", false},
                          {"Plaque de porte : changer mon état", false}};

    // Without makers nothing opens, and nothing is said.
    open(device);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        if (SnackBar* bar = SnackBar::current(window.get()))
            bar->dismiss();
        QTest::mouseClick(button(c.button), Qt::LeftButton);
        processEventsFor(100ms);
        EXPECT_EQ(snackText(), QString());
        EXPECT_EQ(stack->depth(), 2);
    }

    QStringList made;
    // The outer optional tells whether the editor's maker was called at all. The inner one is the
    // programme it was given, empty for a new one.
    std::optional<std::optional<SavedPlaylist>> editedProgramme;
    // Builds a maker that notes its own name and the device's id, such as "schedule:d1". The list
    // is captured by reference, but what is copied, because that parameter is gone by the time the
    // maker runs.
    const auto maker = [&](const char* what) {
        return [&made, what](const Device& d) {
            made << QString("%1:%2").arg(what, d.id);
            return new QWidget;
        };
    };
    ScreenFactory::setSchedule(maker("schedule"));
    ScreenFactory::setZoneEditor(maker("zones"));
    ScreenFactory::setDoorControl(maker("door"));
    ScreenFactory::setQueueAgent([&](const Device& d, bool standalone) {
        // A bool is written as 0 or 1, so "queue:d1:0" means that the page was not opened as
        // standalone.
        made << QString("queue:%1:%2").arg(d.id).arg(standalone);
        return new QWidget;
    });
    ScreenFactory::setPlaylistEditor([&](const std::optional<SavedPlaylist>& programme, const std::optional<Device>& d) {
        editedProgramme = programme;
        made << QString("editor:%1").arg(d ? d->id : "none");
        return new QWidget;
    });
    // In the same order as cases, since the two are matched by index.
    const QStringList expected = {"editor:d1", "schedule:d1", "zones:d1", "queue:d1:0", "door:d1"};
    for (int i = 0; i < 5; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.button);
        QTest::mouseClick(button(c.button), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return stack->depth() == 3; }));
        EXPECT_EQ(made.last(), expected[i]);
        // Cleared while the other page is on top, so that just the reads caused by closing it are
        // counted.
        player.clearRequests();
        stack->back();
        if (c.refreshes)
            EXPECT_TRUE(waitUntil([&] { return infoReads(player) == 1; }));
        // The extra time catches a second read, or a first one where none is expected.
        processEventsFor(150ms);
        EXPECT_EQ(stack->top(), page.data());
        EXPECT_EQ(infoReads(player), c.refreshes ? 1 : 0);
    }
    ASSERT_TRUE(editedProgramme.has_value());
    EXPECT_FALSE(editedProgramme->has_value()) << "a new programme";
}

TEST_F(DeviceDetailScreenTest, ChoosingAScreenTypeStoresItSendsItAndOffersTheOrientation)
{
    FakePlayer player;
    // With no type in the report, the page works out landscape from the 1920 × 1080 size. That is
    // why the sheet shows landscape as both the selected and the detected type.
    player.setInfo(infoWith({}, {"screenType"}));
    const Device device = makeDevice(player.playerPort());
    storeDevices({device});
    open(device);
    EXPECT_EQ(page->screenTypeRow()->title(), "Type d'écran : Paysage");
    player.clearRequests();

    QString question;
    QTest::mouseClick(page->screenTypeRow(), Qt::LeftButton);
    BottomSheet* sheet = nullptr;
    // Hidden sheets are found as well, so just a visible one is taken; the wait goes on until
    // there is one.
    ASSERT_TRUE(waitUntil([&] {
        for (BottomSheet* each : window->findChildren<BottomSheet*>())
            sheet = each->isVisible() ? each : sheet;
        return sheet != nullptr;
    }));
    auto* selector = sheet->findChild<ScreenTypeSelector*>();
    ASSERT_TRUE(selector);
    EXPECT_EQ(selector->selected(), ScreenType::landscape);
    EXPECT_EQ(selector->detected(), ScreenType::landscape);
    QTest::mouseClick(selector->tile(ScreenType::portrait), Qt::LeftButton);
    // Set up before "Valider", which leads to this question. The second argument receives the
    // dialog's title, so question holds the title here, not the longer text.
    answerDialog("Passer en portrait", &question);
    QTest::mouseClick(uitest::buttonWithText(sheet, "Valider"), Qt::LeftButton);

    // The read is counted when the request arrives, before its answer has been taken in; the
    // status tells when that has happened too.
    ASSERT_TRUE(waitUntil([&] { return infoReads(player) == 1 && page->status() == DeviceStatus::online; }));
    EXPECT_EQ(question, "Passer l'écran en portrait ?");
    // The type goes first and the orientation after it, each as a command of its own.
    EXPECT_EQ(commands(player), (QList<Json>{Json({{"action", "set_screen_type"}, {"screenType", "portrait"}}),
                                             Json({{"action", "set_orientation"}, {"orientation", "portrait"}})}));
    EXPECT_EQ(page->screenTypeRow()->title(), "Type d'écran : Portrait");
    const Device stored = storedDevices()[0];
    EXPECT_EQ(stored.screenType, QStringLiteral("portrait"));
    EXPECT_FALSE(stored.screenTypePending);
}

// Pulling from y 20 to y 140, 120 px, starts a read, while 20 px do not; the threshold lies
// somewhere between.
TEST_F(DeviceDetailScreenTest, PullingTheListDownReadsThePlayerAgain)
{
    FakePlayer player;
    open(makeDevice(player.playerPort()));
    player.clearRequests();
    QWidget* viewport = page->scrollArea()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 20));
    // Built by hand so that the move carries the left button as held, as it is during a real drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 140), viewport->mapToGlobal(QPointF(100, 140)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 140));
    ASSERT_TRUE(player.waitForRequests(1));
    EXPECT_EQ(infoReads(player), 1);
    // This read has to end before the log is cleared for the second drag.
    ASSERT_TRUE(waitRefreshed());

    // A short drag does nothing.
    player.clearRequests();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 20));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 40));
    processEventsFor(150ms);
    EXPECT_EQ(player.requestCount(), 0);
}

// open() is not used here, because the page has to come from a click on the list's tile, through
// the factory. The base fixture's window, stack and page are filled in by hand, so its helpers and
// its cleaning up still work.
TEST_F(DeviceDetailScreenTest, APlayersTileOpensThisScreenAndTheListShowsItsChangesWhenItCloses)
{
    FakePlayer player;
    storeDevices({makeDevice(player.playerPort())});
    ScreenFactory::setDeviceDetail([](const Device& d) { return new DeviceDetailScreen(d); });
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    stack = new PageStack(window.get());
    layout->addWidget(stack);
    auto* tab = new DevicesTab;
    stack->setRoot(tab);
    window->resize(800, 900);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return tab->tiles().size() == 1; }));

    QTest::mouseClick(tab->tiles()[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 2; }));
    // The cast gives null for a page of another class, so the check after it also proves which
    // page the tile opened.
    page = qobject_cast<DeviceDetailScreen*>(stack->top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->device().id, "d1");
    ASSERT_TRUE(waitRefreshed());

    uitest::whenModal([](QWidget* modal) {
        modal->findChild<QLineEdit*>()->setText(QStringLiteral("Salle d'attente"));
        QTest::mouseClick(qobject_cast<MessageDialog*>(modal)->button("Enregistrer"), Qt::LeftButton);
    });
    QTest::mouseClick(page->renameButton(), Qt::LeftButton);
    // The name is waited for in the store first, so that the list finds it there when the page
    // closes.
    ASSERT_TRUE(waitUntil([&] { return storedDevices()[0].name == "Salle d'attente"; }));
    stack->back();
    ASSERT_TRUE(waitUntil([&] {
        return tab->tiles().size() == 1 && tab->tiles()[0]->titleLabel()->text() == "Salle d'attente";
    }));
}

// ---- Sending ----------------------------------------------------------------

class DeviceDetailSendTest : public DeviceDetailScreenTest {
protected:
    // Done in the constructor rather than in SetUp(), because DoubleSidedSendTest calls
    // programme() while its members are being initialized, and the photo's path must be set by
    // then.
    DeviceDetailSendTest()
    {
        // Picked photos are kept in the media folder: only those are sent.
        QDir().mkpath(platform.mediaDir());
        photo = platform.mediaDir() + QStringLiteral("/photo.jpg");
        QFile file(photo);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The content is no real image, just a known number of bytes that the upload checks
        // compare with. The file is closed when the constructor ends, so a test finds it complete.
        file.write(QByteArray(512 * 1024, 'x'));
    }

    // Pass std::nullopt as sentTo for a programme that was never sent. The version "old" is a
    // marker: as long as it is there, no send has been recorded. The item's id comes from the
    // programme's, so "p1" gives "p1-photo".
    SavedPlaylist programme(const QString& id, const QString& name, const QDateTime& updatedAt,
                            std::optional<QString> sentTo = QStringLiteral("d1"))
    {
        const PlaylistItem item = PlaylistItem::image({.id = id + QStringLiteral("-photo"), .durationSec = 10,
                                                       .localFilePath = photo});
        return SavedPlaylist({.localId = id, .name = name, .items = {item}, .updatedAt = updatedAt,
                              .lastSentToDeviceId = sentTo, .lastSentVersion = QStringLiteral("old")});
    }

    // Replaces the whole stored list, which is how a loop puts its first state back between two
    // passes.
    void storePlaylists(const QList<SavedPlaylist>& list) { runTask(LocalStore().savePlaylists(list)); }
    QList<SavedPlaylist> storedPlaylists() { return runTask(LocalStore().loadPlaylists()); }

    // The "/playlist" requests: their face and the manifest they carried.
    struct Upload {
        // Without a value when the request names no face, as for a player with a single one.
        std::optional<QString> face;
        Json manifest;
    };
    static QList<Upload> uploads(const FakePlayer& player)
    {
        QList<Upload> result;
        for (const auto& request : player.requests()) {
            if (request.path != "/playlist")
                continue;
            // The manifest stays null if no part of the request bears that name.
            Upload upload{request.queryValue(QStringLiteral("face")), Json()};
            for (const auto& part : request.parts) {
                if (part.name == "manifest")
                    upload.manifest = Json::parse(part.data.toStdString());
            }
            result.append(upload);
        }
        return result;
    }

    // A shown button with that text in any window, dialog or sheet.
    static QAbstractButton* shownButton(const QString& text)
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (QAbstractButton* button : top->findChildren<QAbstractButton*>()) {
                // Hidden widgets are found too, hence the check for visibility. The accessible
                // name is compared as well, for buttons that show no text.
                if (button->isVisible() && (button->text() == text || button->accessibleName() == text))
                    return button;
            }
        }
        return nullptr;
    }
    static bool clickWhenShown(const QString& text)
    {
        // The result is false when the wait ends without such a button, so that the caller can
        // assert on it.
        if (!waitUntil([&] { return shownButton(text) != nullptr; }))
            return false;
        QTest::mouseClick(shownButton(text), Qt::LeftButton);
        return true;
    }
    static ProgressDialog* progressDialog()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (ProgressDialog* dialog : top->findChildren<ProgressDialog*>()) {
                if (dialog->isVisible())
                    return dialog;
            }
            // findChildren() does not return the object it is called on, so a dialog that is
            // itself a top-level window needs this second look.
            if (auto* dialog = qobject_cast<ProgressDialog*>(top); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    QString photo;
};

// Among the programmes last sent to this player, the one with the latest updatedAt is taken. A
// newer one sent elsewhere does not count: "Autre écran" is from now, yet "Hier" goes out. With
// equal times the first in the stored list wins.
TEST_F(DeviceDetailSendTest, ResendingTakesTheNewestProgrammeSentToThisPlayer)
{
    const QDateTime now = QDateTime::currentDateTime();
    struct Case {
        const char* name;
        QList<SavedPlaylist> stored;
        QString sent;  // empty: nothing to send
    };
    const Case cases[] = {
        {"none sent here",
         {programme("p1", "Ailleurs", now.addDays(-1), QStringLiteral("other")),
          programme("p2", "Jamais", now.addDays(-1), std::nullopt)},
         {}},
        {"yesterday beats last week",
         {programme("p1", "Semaine", now.addDays(-7)), programme("p2", "Hier", now.addDays(-1)),
          programme("p3", "Autre écran", now, QStringLiteral("other"))},
         "Hier"},
        {"equal times: the first stored",
         {programme("p1", "Premier", now.addDays(-2)), programme("p2", "Second", now.addDays(-2))},
         "Premier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlayer player;
        const Device device = makeDevice(player.playerPort());
        storeDevices({device});
        storePlaylists(c.stored);
        open(device);
        player.clearRequests();
        const QDateTime before = QDateTime::currentDateTime();
        QTest::mouseClick(button("Renvoyer le dernier programme"), Qt::LeftButton);
        if (c.sent.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); }));
            EXPECT_EQ(snackText(), "Aucun programme n'a encore été envoyé à cet écran depuis cette appli.");
            processEventsFor(100ms);
            // With nothing to send, the player is not even asked for its report.
            EXPECT_EQ(player.requestCount(), 0);
            EXPECT_EQ(storedPlaylists().size(), c.stored.size());
        } else {
            ASSERT_TRUE(waitUntil([&] { return snackText() == "Programme envoyé à l'écran."; }));
            const QList<Upload> sent = uploads(player);
            ASSERT_EQ(sent.size(), 1);
            EXPECT_FALSE(sent[0].face.has_value());
            EXPECT_EQ(sent[0].manifest["name"], c.sent.toStdString());
            // Stored again: now the newest sent here.
            for (const SavedPlaylist& stored : storedPlaylists()) {
                if (stored.name() != c.sent)
                    continue;
                // One millisecond of slack is allowed between the time taken before the click and
                // the stored one.
                EXPECT_GE(stored.updatedAt(), before.addMSecs(-1));
                EXPECT_EQ(stored.lastSentVersion(), QString::fromStdString(sent[0].manifest["version"]));
            }
        }
        window.reset();
        uitest::flushDeletes();
    }
}

// A double-sided player with one stored programme sent to it before.
class DoubleSidedSendTest : public DeviceDetailSendTest {
protected:
    void SetUp() override
    {
        // The report has to name two faces before the page opens, and the log is cleared last, so
        // each test counts its requests from the button press. The base class does its own setting
        // up in the constructor, so there is no SetUp() to call first.
        player.setInfo(infoWith({{"faceCount", 2}}));
        device = makeDevice(player.playerPort());
        storeDevices({device});
        // Three days back, so that a recorded send, which moves the time to now, stands out
        // clearly.
        before = programme("p1", "Accueil", QDateTime::currentDateTime().addDays(-3));
        storePlaylists({before});
        open(device);
        player.clearRequests();
    }

    // Presses "Renvoyer le dernier programme" and picks the faces.
    void sendTo(const QString& faces)
    {
        QTest::mouseClick(button("Renvoyer le dernier programme"), Qt::LeftButton);
        // With two faces the page asks where to send. This returns once the choice has been
        // clicked, while the upload may still be running.
        ASSERT_TRUE(clickWhenShown(faces));
    }

    // Returns null when no visible dialog bears that title, so it serves to check that one is
    // absent as well.
    static MessageDialog* shownDialog(const QString& title)
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (MessageDialog* dialog : top->findChildren<MessageDialog*>()) {
                if (dialog->isVisible() && dialog->titleLabel()->text() == title)
                    return dialog;
            }
        }
        return nullptr;
    }

    // The stored programme "p1".
    SavedPlaylist stored()
    {
        const QList<SavedPlaylist> list = storedPlaylists();
        EXPECT_EQ(list.size(), 1);
        // With an empty list the size check has already failed, and the default lets the test go
        // on without reading out of range.
        return list.value(0, before);
    }

    void expectUnchanged()
    {
        // Version and time are compared first, as they are what a recorded send changes; the JSON
        // then covers the other fields.
        const SavedPlaylist now = stored();
        EXPECT_EQ(now.lastSentVersion(), QStringLiteral("old"));
        EXPECT_EQ(now.updatedAt(), before.updatedAt());
        EXPECT_EQ(now.toJson(), before.toJson());
    }

    static FakeHttpServer::Reply ok(std::chrono::milliseconds delay = 0ms)
    {
        return delayed(FakeHttpServer::Reply::json({{"status", "ok"}}), delay);
    }

    FakePlayer player;
    Device device;
    // This value just fills the member until SetUp() puts the older programme in its place.
    SavedPlaylist before = programme("p1", "Accueil", QDateTime::currentDateTime());
};

TEST_F(DoubleSidedSendTest, EachChosenFaceGetsOneUploadAndTheRecordFollowsTheLast)
{
    const QList<std::pair<QString, QStringList>> cases = {
        {"Face A", {"A"}}, {"Face B", {"B"}}, {"Les 2 faces", {"A", "B"}}};
    for (const auto& [choice, faces] : cases) {
        SCOPED_TRACE(choice.toStdString());
        // The pass before has recorded its own version, so the old record is put back first.
        storePlaylists({before});
        player.clearRequests();
        if (SnackBar* bar = SnackBar::current(window.get()))
            bar->dismiss();
        // Each face answers late: the progress dialog shows the whole body sent,
        // and nothing is recorded before the last face.
        QStringList shares;
        QList<bool> unchangedMeanwhile;
        player.setHandler("POST", "/playlist", [&](const FakeHttpServer::Request&) {
            // 150 ms is half the delay of the answer. By then the player has the whole request but
            // has not replied, so the dialog still stands and the record must still be the old
            // one.
            QTimer::singleShot(150, [&] {
                if (ProgressDialog* dialog = progressDialog())
                    shares << dialog->titleLabel()->text() + " " + dialog->percentText();
                unchangedMeanwhile << (storedPlaylists().value(0, before).lastSentVersion() == "old");
            });
            return ok(300ms);
        });
        const QDateTime start = QDateTime::currentDateTime();
        sendTo(choice);
        ASSERT_TRUE(waitUntil([&] { return snackText() == "Programme envoyé à l'écran."; }));
        EXPECT_EQ(progressDialog(), nullptr);

        const QList<Upload> sent = uploads(player);
        QStringList sentFaces;
        for (const Upload& upload : sent)
            sentFaces << upload.face.value_or("none");
        EXPECT_EQ(sentFaces, faces);
        ASSERT_FALSE(sent.isEmpty());
        const std::string version = sent[0].manifest["version"];
        for (const Upload& upload : sent)
            EXPECT_EQ(upload.manifest["version"], version) << "one manifest for every face";
        EXPECT_EQ(sent[0].manifest["name"], "Accueil");
        for (const auto& request : player.requests()) {
            if (request.path == "/playlist") {
                ASSERT_EQ(request.parts.size(), 2u);
                // The second part is the photo: its size must be that of the file written in the
                // constructor.
                EXPECT_EQ(request.parts[1].size, 512 * 1024);
            }
        }
        // One entry for each upload. "Les 2 faces" expects the same text twice, because the
        // dialog's title does not name the face.
        QStringList expectedShares;
        for (qsizetype i = 0; i < faces.size(); ++i)
            expectedShares << "Envoi de « Accueil »… 100 %";
        EXPECT_EQ(shares, expectedShares);
        EXPECT_EQ(unchangedMeanwhile, QList<bool>(faces.size(), true));

        const SavedPlaylist now = stored();
        EXPECT_EQ(now.lastSentToDeviceId(), QStringLiteral("d1"));
        EXPECT_EQ(now.lastSentVersion(), QString::fromStdString(version));
        EXPECT_GE(now.updatedAt(), start.addMSecs(-1));
        // Nothing else changes.
        EXPECT_EQ(now.copyWith({.updatedAt = before.updatedAt(), .lastSentVersion = QStringLiteral("old")}).toJson(),
                  before.toJson());
        // Then the player is read again.
        ASSERT_TRUE(waitUntil([&] { return page->status() == DeviceStatus::online; }));
        EXPECT_EQ(infoReads(player), 2) << "the face check, then the refresh";
    }
}

TEST_F(DoubleSidedSendTest, AnnulerAbortsTheUploadQuietly)
{
    FakeHttpServer::Reply silent;
    // An upload without an answer keeps the progress dialog open until it is cancelled.
    silent.neverAnswer = true;
    player.setReply("POST", "/playlist", silent);
    sendTo("Les 2 faces");
    ASSERT_TRUE(player.waitForRequests(2));  // "/info", then face A
    ProgressDialog* dialog = progressDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->cancelButton());
    EXPECT_EQ(dialog->cancelButton()->text(), "Annuler");
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return progressDialog() == nullptr; }));
    // More time, in which an upload to face B or a message about the failure would show up if
    // cancelling had not stopped everything.
    processEventsFor(300ms);

    EXPECT_EQ(shownDialog("Échec de l'envoi"), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(snackText(), QString());
    EXPECT_EQ(stack->top(), page.data());
    const QList<Upload> sent = uploads(player);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].face, QStringLiteral("A"));
    expectUnchanged();
}

TEST_F(DoubleSidedSendTest, AFailureOnTheSecondFaceRecordsNothingAndRetryingSendsANewManifest)
{
    for (const QString answer : {"Fermer", "Réessayer"}) {
        SCOPED_TRACE(answer.toStdString());
        storePlaylists({before});
        player.clearRequests();
        // Counts through the whole pass, retry included: 1 is face A, 2 is face B, which fails,
        // and 3 and 4 are the retry's A and B.
        int uploadsSeen = 0;
        player.setHandler("POST", "/playlist", [&](const FakeHttpServer::Request&) {
            // The first face B fails; every other upload succeeds.
            return ++uploadsSeen == 2 ? FakeHttpServer::Reply::json({{"message", "Disque plein"}}, 500) : ok();
        });
        sendTo("Les 2 faces");
        MessageDialog* failure = nullptr;
        // The assignment within the condition keeps the dialog that was found for the checks
        // below.
        ASSERT_TRUE(waitUntil([&] { return (failure = shownDialog("Échec de l'envoi")) != nullptr; }));
        EXPECT_EQ(progressDialog(), nullptr);
        EXPECT_EQ(failure->textLabel()->text(), "Erreur sur l'écran lors de l'écriture du programme : Disque plein");
        ASSERT_TRUE(failure->button("Fermer"));
        ASSERT_TRUE(failure->button("Réessayer"));
        // Face A holds the new programme, but nothing is recorded.
        expectUnchanged();

        if (answer == "Fermer") {
            QTest::mouseClick(failure->button("Fermer"), Qt::LeftButton);
            processEventsFor(200ms);
            EXPECT_EQ(uploads(player).size(), 2);
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            expectUnchanged();
            continue;
        }
        // A new version stamp needs a new second.
        processEventsFor(1100ms);
        QTest::mouseClick(failure->button("Réessayer"), Qt::LeftButton);
        ASSERT_TRUE(clickWhenShown("Les 2 faces")) << "the faces are asked again";
        ASSERT_TRUE(waitUntil([&] { return snackText() == "Programme envoyé à l'écran."; }));
        const QList<Upload> sent = uploads(player);
        ASSERT_EQ(sent.size(), 4);
        // The retry starts over with face A, although its first upload had succeeded.
        EXPECT_EQ(sent[2].face, QStringLiteral("A"));
        EXPECT_EQ(sent[3].face, QStringLiteral("B"));
        EXPECT_NE(sent[2].manifest["version"], sent[0].manifest["version"]);
        EXPECT_EQ(stored().lastSentVersion(), QString::fromStdString(sent[3].manifest["version"]));
    }
}

TEST_F(DoubleSidedSendTest, AFailedRecordIsToldAsSentButNotRecorded)
{
    // The uploads still succeed while writes to the store fail, which separates a programme that
    // reached the screen from one that was recorded.
    platform.preferences().setFailWrites(true);
    sendTo("Les 2 faces");
    MessageDialog* told = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (told = shownDialog("Programme envoyé")) != nullptr; }));
    EXPECT_EQ(told->textLabel()->text(),
              SendChain::notRecordedText(QStringLiteral("Impossible d'enregistrer les préférences.")));
    EXPECT_EQ(progressDialog(), nullptr);
    EXPECT_EQ(shownDialog("Échec de l'envoi"), nullptr);
    EXPECT_EQ(uploads(player).size(), 2);
    QTest::mouseClick(told->button("Fermer"), Qt::LeftButton);
    processEventsFor(200ms);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Any other text is allowed, or none, but not the plain message of success.
    EXPECT_NE(snackText(), "Programme envoyé à l'écran.");
    platform.preferences().setFailWrites(false);
    expectUnchanged();
}

}  // namespace
