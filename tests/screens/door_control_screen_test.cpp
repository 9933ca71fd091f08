/*
 * Drives the door plate page against a fake player over HTTP, and checks both what the operator
 * sees and what is sent. The fixture describes a device that points at the fake; open() builds a
 * new window, stack and page and returns once the first read has ended, so a test sets its GET
 * answer before calling it. force() and pollOnce() then start one operator request or one read at
 * a chosen moment, while posts() and reads() look at what reached the fake. The poll interval is
 * static, so tests that shorten it do so before open(), and the destructor puts it back.
 */
#include "screens/door_control_screen.h"
#include "screens/screen_factory.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "support/test_platform.h"
#include "ui/app_bar.h"
#include "ui/bottom_sheet.h"
#include "ui/circular_progress.h"
#include "ui/list_row.h"
#include "ui/page_stack.h"
#include "ui/waiting_pane.h"
#include "ui/theme.h"
#include "ui/ui_test_helpers.h"
#include "vorlane_tamblorin_app.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using Reply = FakeHttpServer::Reply;

namespace {

// Expected when the first read is answered with a 404: the page shows its own advice, not the
// message found in the player's reply.
const QString kMissing = QStringLiteral("Cet écran n’a pas encore la plaque de porte : mettez à jour le Player.");

// The delay holds the answer back, which lets a test have one request overtaken by a later one.
Reply doorReply(const Json& door, std::chrono::milliseconds delay = 0ms)
{
    Reply reply = Reply::json({{"door", door}});
    reply.delay = delay;
    return reply;
}

class DoorControlScreenTest : public ::testing::Test {
protected:
    DoorControlScreenTest()
    {
        device.id = QStringLiteral("plaque-1");
        device.name = QStringLiteral("Bureau 12");
        device.ip = FakePlayer::address();
        device.port = player.playerPort();
        // A test that calls open() without setting a reply starts on a plate that says
        // "Disponible".
        player.setReply("GET", "/door", doorReply({{"state", "available"}, {"name", "Mme Roy"}}));
    }

    ~DoorControlScreenTest() override
    {
        // The page goes and deferred deletions run before the static interval and factory are put
        // back, so no page of one test lives on into the next.
        window.reset();
        uitest::flushDeletes();
        DoorControlScreen::setPollInterval(DoorControlScreen::kPollInterval);
        ScreenFactory::reset();
    }

    // Opens the page on a stack above a root page, and waits for its first
    // answer (or failure).
    void open()
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack(window.get());
        layout->addWidget(stack);
        stack->setRoot(new QWidget);
        window->resize(600, 800);
        window->show();
        screen = new DoorControlScreen(device);
        stack->push(screen);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Ends after a failed first read too, so a test that depends on the plate must check which
        // body is shown.
        ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
    }

    QString bannerText() const { return screen->banner()->text(); }
    QString stateOnScreen() const
    {
        // Gives an empty text when there is no door or no "state". value() throws on a state that
        // is not text, so the cases that send a number compare the banner instead.
        return screen->door() ? QString::fromStdString(screen->door()->value("state", "")) : QString();
    }

    BottomSheet* shownSheet() const
    {
        for (BottomSheet* sheet : window->findChildren<BottomSheet*>()) {
            // A hidden sheet does not count, which lets force() take null as the sign that the
            // sheet has closed.
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }

    // Presses a state's button and picks a hold row of the sheet (or
    // dismisses the sheet when `row` is empty).
    void force(const QString& wire, const QString& row)
    {
        QTest::mouseClick(screen->stateButton(wire), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return shownSheet() != nullptr; }));
        BottomSheet* sheet = shownSheet();
        QStringList titles;
        for (ListRow* r : sheet->findChildren<ListRow*>())
            titles << r->title();
        // Checked at each call, order included. `row` must equal one of these titles exactly: with
        // another text nothing is clicked and the wait below fails.
        EXPECT_EQ(titles, QStringList({"Jusqu’à nouvel ordre", "30 minutes", "1 heure", "2 heures"}));
        if (row.isEmpty()) {
            sheet->reject();
        } else {
            for (ListRow* r : sheet->findChildren<ListRow*>()) {
                if (r->title() == row)
                    QTest::mouseClick(r, Qt::LeftButton);
            }
        }
        // The sheet has closed, but the request it led to may still be unsent or unanswered;
        // callers wait for that themselves.
        ASSERT_TRUE(waitUntil([&] { return shownSheet() == nullptr; }));
    }

    std::vector<FakeHttpServer::Request> posts() const
    {
        std::vector<FakeHttpServer::Request> result;
        for (const auto& request : player.requests()) {
            if (request.method == "POST")
                result.push_back(request);
        }
        return result;
    }

    int reads() const
    {
        int count = 0;
        for (const auto& request : player.requests())
            count += request.method == "GET" ? 1 : 0;
        return count;
    }

    // Lets the poll timer fire once more, and no more.
    void pollOnce()
    {
        // Counted before the timer is restarted, so that the read it causes is seen as a new one.
        const int before = reads();
        // start(0) also replaces the period with 0, so a repeating timer would fire at each turn
        // of the event loop. The timer stays single-shot afterwards, and later polls happen only
        // when a test asks.
        screen->pollTimer()->setSingleShot(true);
        screen->pollTimer()->start(0);
        // Waits until the fake has recorded the read, not until its answer is on screen.
        ASSERT_TRUE(waitUntil([&] { return reads() > before; }));
    }

    // Members are destroyed in reverse order, so the platform and the fake player outlive the
    // window.
    TestPlatform platform;
    FakePlayer player;
    Device device;
    std::unique_ptr<QWidget> window;
    // Both pointers are borrowed from the window's tree and dangle after window.reset() until
    // open() sets them again.
    PageStack* stack = nullptr;
    DoorControlScreen* screen = nullptr;
};

TEST_F(DoorControlScreenTest, ShowsThePlateAsThePlayerDescribesIt)
{
    struct Case {
        const char* name;
        Json door;
        QString title;
        QString banner;
        QColor bannerColor;
        QStringList buttons;  // available, busy, dnd, away
    };
    const QStringList standard{"Disponible", "Occupée", "Ne pas déranger", "Absente"};
    // The colour for a state that is none of the four known ones.
    const QColor grey = Theme::scheme().outline;
    // The label wins over the state's wording, but the colour follows the state alone: with state
    // 1 and a label, the banner shows the label on grey. A value of the wrong type counts as
    // absent, so name 12 gives "Plaque de porte" and busyLabel 3 leaves "Occupée". An unknown
    // state without a label gives a dash.
    const Case cases[] = {
        {"own wording",
         {{"state", "busy"}, {"name", "M. Tanguy"}, {"label", "En réunion"}, {"busyLabel", "Occupé"}, {"awayLabel", "Absent"}},
         "Plaque de M. Tanguy", "En réunion", QColor(0xD6, 0x45, 0x45),
         {"Disponible", "Occupé", "Ne pas déranger", "Absent"}},
        {"no label", {{"state", "busy"}, {"name", ""}}, "Plaque de porte", "Occupée", QColor(0xD6, 0x45, 0x45), standard},
        {"dnd", {{"state", "dnd"}, {"name", 12}}, "Plaque de porte", "Ne pas déranger", QColor(0x6B, 0x3F, 0xA0), standard},
        {"away", {{"state", "away"}}, "Plaque de porte", "Absente", QColor(0x6B, 0x77, 0x85), standard},
        {"available", {{"state", "available"}}, "Plaque de porte", "Disponible", QColor(0x1F, 0x9D, 0x55), standard},
        {"unknown state", {{"state", "vacances"}, {"busyLabel", 3}}, "Plaque de porte", "—", grey, standard},
        {"texts of the player stay plain",
         {{"state", 1}, {"name", "<b>R&D</b>"}, {"label", "<i>x</i>"}, {"busyLabel", "R&D"}},
         "Plaque de <b>R&D</b>", "<i>x</i>", grey, {"Disponible", "R&&D", "Ne pas déranger", "Absente"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old page goes before the reply changes, so the new reply is first read by the page
        // under test.
        window.reset();
        player.setReply("GET", "/door", doorReply(c.door));
        open();
        ASSERT_EQ(screen->currentBody(), screen->platePage());
        EXPECT_EQ(screen->appBar()->title(), c.title);
        // A QLabel left on automatic format would take "<b>R&D</b>" for markup and hide the tags.
        EXPECT_EQ(screen->appBar()->titleLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(bannerText(), c.banner);
        EXPECT_EQ(screen->banner()->textFormat(), Qt::PlainText);
        EXPECT_EQ(screen->bannerColor(), c.bannerColor);
        QStringList buttons;
        for (const QString& wire : DoorControlScreen::stateWires()) {
            buttons << screen->stateButton(wire)->text();
            EXPECT_TRUE(screen->stateButton(wire)->isEnabled());
        }
        // Follows the order of stateWires(). The name "R&D" is expected as "R&&D" because Qt reads
        // a single ampersand in a button's text as a shortcut mark.
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(screen->autoButton()->text(), "Automatique (agenda ou statut Teams)");
        EXPECT_TRUE(screen->autoButton()->isEnabled());
        EXPECT_TRUE(screen->errorText()->isHidden());
    }
}

TEST_F(DoorControlScreenTest, SendsTheChosenStateAndHold)
{
    struct Case {
        const char* name;
        QString wire;
        QString row;          // empty: the sheet is dismissed
        QByteArray body;      // empty: nothing is sent
    };
    // Bodies are compared byte for byte, so "state" must come before "minutes". A hold is sent in
    // minutes, "2 heures" as 120, and an open-ended one has no "minutes" key at all.
    const Case cases[] = {
        {"until further notice", "dnd", "Jusqu’à nouvel ordre", R"({"state":"dnd"})"},
        {"two hours", "away", "2 heures", R"({"state":"away","minutes":120})"},
        {"one hour", "busy", "1 heure", R"({"state":"busy","minutes":60})"},
        {"half an hour", "available", "30 minutes", R"({"state":"available","minutes":30})"},
        {"dismissed", "busy", "", ""},
    };
    // The same answer is given whatever state is asked for, so seeing "Forcé" after asking for
    // "away" proves that the page shows the player's answer and not its own guess.
    player.setReply("POST", "/door", doorReply({{"state", "busy"}, {"label", "Forcé"}}));
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player.clearRequests();
        force(c.wire, c.row);
        // Leaves a request time to start before the wait for the end of the busy state, and in the
        // dismissed case lets an unwanted request show up.
        processEventsFor(50ms);
        ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
        const auto sent = posts();
        if (c.body.isEmpty()) {
            EXPECT_EQ(player.requestCount(), 0);
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].path, "/door");
        EXPECT_EQ(sent[0].body, c.body);
        EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
        EXPECT_EQ(bannerText(), "Forcé");
    }

    player.clearRequests();
    QTest::mouseClick(screen->autoButton(), Qt::LeftButton);
    ASSERT_TRUE(player.waitForRequests(1));
    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
    ASSERT_EQ(posts().size(), 1u);
    // The automatic mode goes out at once as a state of its own, with no sheet and no hold.
    EXPECT_EQ(posts()[0].body, R"({"state":"auto"})");
}

TEST_F(DoorControlScreenTest, PollsEveryTwentySecondsQuietly)
{
    open();
    // The real period, on a repeating timer that started with the page.
    EXPECT_EQ(DoorControlScreen::kPollInterval, 20s);
    EXPECT_EQ(screen->pollTimer()->interval(), 20000);
    EXPECT_FALSE(screen->pollTimer()->isSingleShot());
    EXPECT_TRUE(screen->pollTimer()->isActive());
    // Only the first read: the timer is running, but its first shot is twenty seconds away.
    EXPECT_EQ(player.requestCount(), 1);

    // Shortened: reads without a body follow one another; a failed one
    // after the plate was shown changes nothing on screen.
    window.reset();
    player.clearRequests();
    DoorControlScreen::setPollInterval(80ms);
    open();
    // Set once the first read has succeeded, so the plate is already shown when the polls begin to
    // fail.
    player.setReply("GET", "/door", Reply::json({{"message", "panne"}}, 500));
    ASSERT_TRUE(player.waitForRequests(4, 3s));
    // Gives the answer to the last counted read time to reach the page.
    processEventsFor(100ms);
    for (const auto& request : player.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, "/door");
        EXPECT_EQ(request.bodySize, 0);
    }
    EXPECT_EQ(screen->currentBody(), screen->platePage());
    EXPECT_EQ(bannerText(), "Disponible");
    EXPECT_TRUE(screen->errorText()->isHidden());
    EXPECT_FALSE(screen->isBusy());

    // A failed request of the operator shows its text under the buttons; the
    // next answer clears it.
    player.setReply("POST", "/door", Reply::json({}, 500));
    QTest::mouseClick(screen->autoButton(), Qt::LeftButton);
    // Reads still fail at this point, so the error must outlast failing polls; it goes only after
    // the good GET answer set below.
    ASSERT_TRUE(waitUntil([&] { return screen->error().has_value(); }));
    EXPECT_FALSE(screen->errorText()->isHidden());
    EXPECT_EQ(screen->errorText()->text(), "Erreur sur l'écran lors de l'écriture du programme.");
    EXPECT_EQ(bannerText(), "Disponible");
    player.setReply("GET", "/door", doorReply({{"state", "away"}}));
    ASSERT_TRUE(waitUntil([&] { return bannerText() == "Absente"; }));
    EXPECT_TRUE(screen->errorText()->isHidden());

    // Once the page is closed, nothing more is asked.
    stack->pop();
    // Runs the deferred deletion, so that the page and its timer are really gone before counting.
    uitest::flushDeletes();
    const int count = player.requestCount();
    // More than three periods of 80 ms, enough for a surviving timer to betray itself.
    processEventsFor(300ms);
    EXPECT_EQ(player.requestCount(), count);
}

TEST_F(DoorControlScreenTest, AFailedFirstReadShowsItsTextUntilAPollSucceeds)
{
    DoorControlScreen::setPollInterval(150ms);
    player.setReply("GET", "/door", Reply::json({{"message", "Route inconnue : GET /door"}}, 404));
    open();
    EXPECT_EQ(screen->currentBody(), screen->waitingPage());
    EXPECT_EQ(screen->waitingPage()->textLabel()->text(), kMissing);
    // The page has stopped looking as if it were loading, although polls go on behind it.
    EXPECT_TRUE(screen->waitingPage()->progress()->isHidden());
    EXPECT_FALSE(screen->waitingPage()->textLabel()->isHidden());
    EXPECT_EQ(screen->appBar()->title(), "Plaque de porte");

    player.setReply("GET", "/door", doorReply({{"state", "dnd"}, {"name", "Salle B"}}));
    // No click is needed: the next good poll swaps the waiting page for the plate and fills in the
    // title.
    ASSERT_TRUE(waitUntil([&] { return screen->currentBody() == screen->platePage(); }));
    EXPECT_EQ(bannerText(), "Ne pas déranger");
    EXPECT_EQ(screen->appBar()->title(), "Plaque de Salle B");
    EXPECT_TRUE(screen->errorText()->isHidden());
}

TEST_F(DoorControlScreenTest, AnOlderAnswerNeverReplacesANewerOne)
{
    open();
    ASSERT_EQ(bannerText(), "Disponible");

    // A poll is under way (its answer is late) when the operator forces
    // "Occupée": the late poll still tells "Disponible" and is dropped.
    player.setReply("GET", "/door", doorReply({{"state", "available"}}, 500ms));
    player.setReply("POST", "/door", doorReply({{"state", "busy"}}));
    pollOnce();
    force("busy", "Jusqu’à nouvel ordre");
    ASSERT_TRUE(waitUntil([&] { return stateOnScreen() == "busy"; }));
    // Once the plate is shown, a read under way does not make the page busy; only the operator's
    // requests do.
    EXPECT_FALSE(screen->isBusy());
    // Longer than the poll's 500 ms delay, so its stale answer has come in and had its chance to
    // overwrite the banner.
    processEventsFor(700ms);  // the poll has been answered
    EXPECT_EQ(stateOnScreen(), "busy");
    EXPECT_EQ(bannerText(), "Occupée");

    // The operator's request is late and fails after a later poll was shown:
    // its failure is dropped, but the buttons come back with its end.
    player.setReply("GET", "/door", doorReply({{"state", "dnd"}}));
    Reply late = Reply::json({{"message", "trop tard"}}, 500);
    late.delay = 500ms;
    player.setReply("POST", "/door", late);
    force("away", "1 heure");
    // Two, because the "busy" request above is still in the list. The second must have reached the
    // player before the poll starts, or the poll would not be the later of the two.
    ASSERT_TRUE(waitUntil([&] { return screen->isBusy() && posts().size() == 2; }));
    pollOnce();
    ASSERT_TRUE(waitUntil([&] { return stateOnScreen() == "dnd"; }));
    EXPECT_TRUE(screen->isBusy());
    EXPECT_FALSE(screen->stateButton("available")->isEnabled());
    EXPECT_FALSE(screen->autoButton()->isEnabled());
    // A press meanwhile does nothing.
    QTest::mouseClick(screen->autoButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }, 2s));
    // Still two, so the click made while the page was busy sent nothing.
    EXPECT_EQ(posts().size(), 2u);
    EXPECT_FALSE(screen->error().has_value());
    EXPECT_TRUE(screen->errorText()->isHidden());
    EXPECT_EQ(bannerText(), "Ne pas déranger");
    EXPECT_TRUE(screen->stateButton("available")->isEnabled());
    EXPECT_TRUE(screen->autoButton()->isEnabled());
}

TEST_F(DoorControlScreenTest, TheApplicationOpensItThroughTheScreenFactory)
{
    // Built only for its effect on the factory, so it must come before the doorControl() call; the
    // fixture's destructor resets the factory.
    VorlaneTamblorinApp app;
    // The page has no parent here, so the unique_ptr owns it.
    std::unique_ptr<QWidget> page(ScreenFactory::doorControl(device));
    auto* door = qobject_cast<DoorControlScreen*>(page.get());
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->device(), device);
}

}  // namespace
