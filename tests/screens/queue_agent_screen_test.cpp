/*
 * Drives the queue agent page against a fake player that answers GET and POST on /queue, and
 * checks what the page shows, what it stores in the preferences and the exact bodies it sends. Two
 * plain tests cover the static text and key helpers; the others use a fixture that owns the test
 * platform, the fake player and one window at a time. A test sets the replies and preferences
 * first, opens the page, waits until it is no longer busy, then presses controls and compares the
 * recorded requests. Replies and stored choices must be in place before the page opens, because
 * its first read starts there. The last test goes through the devices tab instead, to follow how
 * the last used player is found again.
 */
#include "screens/devices_tab.h"
#include "screens/queue_agent_screen.h"
#include "screens/screen_factory.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "support/test_platform.h"
#include "ui/app_bar.h"
#include "ui/bottom_sheet.h"
#include "ui/card.h"
#include "ui/chip_group.h"
#include "ui/icon_button.h"
#include "ui/circular_progress.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/page_stack.h"
#include "ui/ui_test_helpers.h"
#include "ui/waiting_pane.h"
#include "vorlane_tamblorin_app.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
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

// Shares its prefix with the per-player keys, so an id spelled "last_device" would land on this
// very key if ids were stored unencoded. The key test below starts from this value to rule that
// out.
const QString kLastKey = QStringLiteral("vorlane_tamblorin.queue_agent.last_device");
const QString kDevicesKey = QStringLiteral("vorlane_tamblorin.devices.v1");

// The delay holds back the answer, not the request: the player has already recorded a request
// while its reply is still pending. The test on late polls depends on that gap.
Reply queueReply(const Json& state, std::chrono::milliseconds delay = 0ms)
{
    Reply reply = Reply::json(state);
    reply.delay = delay;
    return reply;
}

// Two queues ("A" and "b", read as B) and two desks (G1, G2), numbers only.
Json twoQueues()
{
    // The odd entries are deliberate input: a lower-case letter, a bare 7 among the queues, a desk
    // padded with spaces and a desk without a name. The tests expect two chips and two desks from
    // it. The last number 6.7 counts as 6, so B's next number reads "B 007", while A goes from 41
    // to "A 042".
    return {
        {"config",
         {{"queues", Json::array({{{"letter", "A"}, {"name", "Accueil"}}, {{"letter", "b"}, {"name", ""}}, 7})},
          {"desks", Json::array({{{"name", "G1"}}, {{"name", " G2 "}}, {{"name", ""}}})}}},
        {"waiting", {{"A", 1}, {"B", 3}}},
        {"last", {{"A", 41}, {"B", 6.7}}},
        {"history", Json::array({{{"desk", "G1"}, {"queue", "A"}, {"number", 41}},
                                 {{"desk", "G2"}, {"queue", "B"}, {"number", 6}}})},
    };
}

// The local time of day on a fixed date, in milliseconds since the epoch.
qint64 msAt(int hour, int minute, int second = 0)
{
    // QDateTime built from a date and a time is local time, and the expected texts quote local
    // hours, so the cases hold in whatever time zone the tests run.
    return QDateTime(QDate(2024, 5, 14), QTime(hour, minute, second)).toMSecsSinceEpoch();
}

// Owns what one page needs: preferences, a player with working default replies, and a window. A
// test may close the window and open another, and the preferences and the player's replies carry
// over between the two, which is how remembered choices are tested.
class QueueAgentScreenTest : public ::testing::Test {
protected:
    QueueAgentScreenTest()
    {
        device.id = QStringLiteral("guichet-1");
        device.name = QStringLiteral("Salle d'attente");
        device.ip = FakePlayer::address();
        device.port = player.playerPort();
        // Both methods answer the same state by default, so an action pressed without its own
        // reply brings the page back to twoQueues(), whatever state it was opened with.
        player.setReply("GET", "/queue", queueReply(twoQueues()));
        player.setReply("POST", "/queue", queueReply(twoQueues()));
    }

    ~QueueAgentScreenTest() override
    {
        // The window goes first, and its deferred deletions are run, while the player and the
        // platform still exist. The poll interval and the screen factory are static state that
        // would otherwise leak from a test that changed them into the next one.
        window.reset();
        uitest::flushDeletes();
        QueueAgentScreen::setPollInterval(QueueAgentScreen::kPollInterval);
        ScreenFactory::reset();
    }

    void makeWindow()
    {
        // Assigning a new window deletes the previous one with its widgets, so the stack pointer
        // is renewed here and the screen pointer must be set again by the caller. The window is
        // really shown because isVisible() is false for children of a hidden window.
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack(window.get());
        layout->addWidget(stack);
        window->resize(600, 900);
        window->show();
    }

    // Opens the page above a root page and waits for its first answer (or
    // failure).
    void open(bool standalone = false)
    {
        // The assertions in this helper return from the helper alone; a test goes on after a
        // failure here. The page is pushed above an empty root so that it can be popped again.
        makeWindow();
        stack->setRoot(new QWidget);
        screen = new QueueAgentScreen(device, standalone);
        stack->push(screen);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
    }

    void reopen(const Json& state)
    {
        // Destroys the old page before the reply changes, so no poll of that page can pick up the
        // new state. Widget pointers taken from the screen earlier are dangling afterwards and
        // must be fetched again.
        window.reset();
        player.setReply("GET", "/queue", queueReply(state));
        open();
    }

    QList<QByteArray> postBodies() const
    {
        // Bodies come in the order the player received them and are compared byte for byte, so the
        // order of the JSON keys is part of what the tests fix.
        QList<QByteArray> bodies;
        for (const auto& request : player.requests()) {
            if (request.method == "POST")
                bodies << request.body;
        }
        return bodies;
    }

    int reads() const
    {
        // Counts the reads recorded since the last clearRequests(), the first read of an opened
        // page included.
        int count = 0;
        for (const auto& request : player.requests())
            count += request.method == "GET" ? 1 : 0;
        return count;
    }

    // Clicks and waits for the request and its answer.
    void press(QAbstractButton* button)
    {
        ASSERT_TRUE(button);
        // Rows made by the last answer are shown from the event loop.
        ASSERT_TRUE(waitUntil([&] { return button->isVisible(); }));
        // A click on a disabled button is silently ignored, and the wait below would then succeed
        // at once. Checking here makes the failure show at its cause.
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
    }

    std::optional<QStringList> remembered(const QString& id)
    {
        // The stored list holds the queue letter first and the desk name second, as in {"B",
        // "G2"}.
        return platform.preferences().getStringList(QueueAgentScreen::prefsKey(id));
    }

    QStringList chipTexts() const
    {
        // Stays empty when the page has no chips at all, which is the case with a single queue or
        // none.
        QStringList texts;
        if (ChipGroup* chips = screen->queueChips()) {
            for (int i = 0; i < chips->count(); ++i)
                texts << chips->chip(i)->text();
        }
        return texts;
    }

    // Members are destroyed in reverse order, so the platform and the player outlive the window
    // declared after them.
    TestPlatform platform;
    FakePlayer player;
    Device device;
    std::unique_ptr<QWidget> window;
    // Neither pointer owns anything: the stack is a child of the window and the page is handed to
    // the stack. Both dangle once the window is reset, until the next open.
    PageStack* stack = nullptr;
    QueueAgentScreen* screen = nullptr;
};

// The details are the name, service, arrival time and wait, joined by dots, with missing or blank
// parts left out. The current time is a parameter, which lets the cases pin the wait to the
// minute.
TEST(QueueAgentTicketDetails, NameServiceArrivalAndWait)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(msAt(10, 20));
    struct Case {
        const char* name;
        Json ticket;
        std::optional<QString> expected;
    };
    // From 9:05 to 10:20 is 75 minutes, written "1 h 15"; 8:15 to 10:20 gives "2 h 05" with the
    // minutes padded. Less than a minute and a time in the future both read "à l’instant", so a
    // player's clock running ahead gives no negative wait. Fields of the wrong type are ignored,
    // and when nothing is left the result is no value rather than an empty text.
    const Case cases[] = {
        {"75 minutes", {{"name", " Alice "}, {"service", "Carte grise"}, {"createdMs", msAt(9, 5)}},
         "Alice · Carte grise · arrivée à 09:05 · attend depuis 1 h 15"},
        {"30 seconds", {{"createdMs", msAt(10, 19, 30)}}, "arrivée à 10:19 · à l’instant"},
        {"one minute", {{"createdMs", msAt(10, 19)}}, "arrivée à 10:19 · attend depuis 1 min"},
        {"59 minutes", {{"service", "Passeports"}, {"createdMs", msAt(9, 21)}},
         "Passeports · arrivée à 09:21 · attend depuis 59 min"},
        {"2 h 05, a real number", {{"createdMs", double(msAt(8, 15)) + 0.75}}, "arrivée à 08:15 · attend depuis 2 h 05"},
        {"later than now", {{"createdMs", msAt(10, 30)}}, "arrivée à 10:30 · à l’instant"},
        {"name only", {{"name", "Bob"}, {"service", "  "}}, "Bob"},
        {"nothing to tell", {{"name", ""}, {"service", 3}, {"createdMs", "hier"}, {"label", "A 004"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QueueAgentScreen::ticketDetails(c.ticket, now), c.expected);
    }
}

TEST(QueueAgentPrefsKey, PlainIdsKeepTheirKeyOthersAreEncoded)
{
    const QString prefix = QStringLiteral("vorlane_tamblorin.queue_agent.");
    // ASCII letters, digits and hyphens pass unchanged; other characters become percent codes of
    // their UTF-8 bytes, so "é" gives %C3%A9. The underscore and the percent sign are encoded too:
    // the first keeps "last_device" away from the last-player key, the second keeps an id
    // containing "%2F" distinct from one containing a slash.
    const std::pair<QString, QString> cases[] = {
        {"abc-123", prefix + "abc-123"},
        {"3F2504E0-4F89-11D3-9A0C-0305E82C3301", prefix + "3F2504E0-4F89-11D3-9A0C-0305E82C3301"},
        {"", prefix},
        {"last_device", prefix + "last%5Fdevice"},
        {"salle/1", prefix + "salle%2F1"},
        {"salle\\1", prefix + "salle%5C1"},
        {"écran.1 %", prefix + "%C3%A9cran%2E1%20%25"},
    };
    // Each key is added after its check, so a case fails if its key equals the last-player key or
    // that of an earlier case.
    QStringList keys{kLastKey};
    for (const auto& [id, key] : cases) {
        EXPECT_EQ(QueueAgentScreen::prefsKey(id), key) << id.toStdString();
        EXPECT_FALSE(keys.contains(key)) << id.toStdString();
        keys << key;
    }
}

// Without tickets in the state, the next number is worked out from the last one called, and the
// main button stays enabled even if nobody is known to wait.
TEST_F(QueueAgentScreenTest, NumbersModeShowsTheNextNumber)
{
    struct Case {
        const char* name;
        Json state;
        QString current;
        QString next;
        QString title;
        bool setupCard;
    };
    const Json oneQueue{{"queues", Json::array({{{"letter", "a"}}})}, {"desks", Json::array({{{"name", "Accueil"}}})}};
    // Numbers run from 001 to 999 and wrap, so 999 is followed by 001. A "last" that is not an
    // object counts as nothing called. Without queues, the last number sits under the empty
    // letter: 41 gives "042" with no letter in front. The called number 1041 is shown whole, since
    // three digits are a minimum width and not a cut, and it appears although it belongs to desk Z
    // because no desk is chosen.
    const Case cases[] = {
        {"998 then 999", {{"config", oneQueue}, {"last", {{"A", 998}}}}, "—", "A 999", "Accueil", false},
        {"999 then 001", {{"config", oneQueue}, {"last", {{"A", 999}}}}, "—", "A 001", "Accueil", false},
        {"nothing called yet", {{"config", oneQueue}, {"last", "x"}}, "—", "A 001", "Accueil", false},
        {"without queues",
         {{"last", {{"", 41}}}, {"history", Json::array({"x", {{"desk", "Z"}, {"number", 1041}}})}},
         "1041", "042", "Guichet de file d'attente", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopen(c.state);
        ASSERT_EQ(screen->currentBody(), screen->queuePage());
        EXPECT_EQ(screen->currentLabel()->text(), c.current);
        EXPECT_EQ(screen->nextTitle()->text(), "Appeler le suivant");
        EXPECT_EQ(screen->nextValue()->text(), c.next);
        EXPECT_TRUE(screen->nextDetails()->isHidden());
        EXPECT_TRUE(screen->nextButton()->isEnabled());
        EXPECT_EQ(screen->appBar()->title(), c.title);
        EXPECT_EQ(screen->setupCard()->isVisible(), c.setupCard);
        // With one queue or none there is nothing to choose, so the chips are not created at all,
        // whereas the desk row exists and is merely not visible.
        EXPECT_EQ(screen->queueChips(), nullptr);
        EXPECT_FALSE(screen->deskRow()->isVisible());
        EXPECT_TRUE(screen->waitingCount()->isHidden());
        EXPECT_TRUE(screen->waitingHeading()->isHidden());
    }

    // Without queues the actions carry the empty queue, and the reset asks
    // about all numbers.
    player.setReply("POST", "/queue", queueReply(cases[3].state));
    // The page still open is the one from the last case, without queues. The POST reply was set to
    // that same state so that the page keeps it between the two actions.
    player.clearRequests();
    press(screen->nextButton());
    // The handler has to be registered before the click that opens the dialog, because it is what
    // answers the modal.
    uitest::whenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<MessageDialog*>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->titleLabel()->text(), "Remettre à zéro ?");
        EXPECT_EQ(dialog->textLabel()->text(),
                  "Les numéros repartent de 001 (ils repartent aussi tout seuls chaque matin).");
        QTest::mouseClick(dialog->button("Remettre à zéro"), Qt::LeftButton);
    });
    QTest::mouseClick(screen->resetButton(), Qt::LeftButton);
    // The reset is sent after the dialog has been confirmed, so "not busy" could already hold
    // before it starts. Counting both bodies closes that gap.
    ASSERT_TRUE(waitUntil([&] { return postBodies().size() == 2 && !screen->isBusy(); }));
    EXPECT_EQ(postBodies(), QList<QByteArray>({R"({"action":"next","queue":"","desk":""})",
                                                R"({"action":"reset","queue":""})"}));
}

// Tickets switch the page from computed numbers to a list of waiting people. The main button then
// offers the first person of that list instead of the last number plus one.
TEST_F(QueueAgentScreenTest, TicketModeShowsWaitingTicketsOldestFirst)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const Json config{{"queues", Json::array({{{"letter", "C"}, {"name", "Cartes"}}})}};
    // Of the six tickets, three belong to queue C and are waiting. C 011 has no time and comes
    // first; C 012 and C 013 share the same time and keep the player's order. D 001 is in another
    // queue, C 010 is called and C 009 is done, so none of them is listed. C 010 still supplies
    // the name and service for the current call, matched through the history by queue and number.
    Json state{
        {"config", config},
        {"waiting", {{"C", 3}}},
        {"tickets",
         Json::array({
             {{"queue", "C"}, {"number", 12}, {"status", "waiting"}, {"label", "C 012"}, {"createdMs", now - 60000}},
             {{"queue", "C"}, {"number", 13}, {"status", "waiting"}, {"label", "<b>C 013</b>"}, {"name", "Eve"},
              {"createdMs", now - 60000}},
             {{"queue", "C"}, {"number", "11"}, {"status", "waiting"}, {"label", "C 011"}, {"service", "Retrait"}},
             {{"queue", "D"}, {"number", 1}, {"status", "waiting"}, {"label", "D 001"}, {"createdMs", 0}},
             {{"queue", "C"}, {"number", 10}, {"status", "called"}, {"label", "C 010"}, {"name", "Ali"},
              {"service", "Dépôt"}},
             {{"queue", "C"}, {"number", 9}, {"status", "done"}, {"label", "C 009"}, {"name", "Zoé"}},
         })},
        {"history", Json::array({{{"desk", "G1"}, {"queue", "C"}, {"number", 10}}})},
    };
    reopen(state);
    // The ticket without a time first, equal times in the player's order.
    const QList<QStringList> waiting = screen->waitingTexts();
    ASSERT_EQ(waiting.size(), 3);
    EXPECT_EQ(waiting[0], QStringList({"C 011", "Retrait"}));
    EXPECT_EQ(waiting[1].value(0), "C 012");
    EXPECT_TRUE(waiting[1].value(1).endsWith(" · attend depuis 1 min"));
    EXPECT_EQ(waiting[2].value(0), "<b>C 013</b>");
    EXPECT_TRUE(waiting[2].value(1).startsWith("Eve · arrivée à "));
    EXPECT_EQ(screen->waitingHeading()->text(), "En attente (3) — premier arrivé en haut");
    EXPECT_EQ(screen->waitingCount()->text(), "3 personnes en attente");
    // Labels and names come from the player, and QLabel would by default guess rich text from
    // something like "<b>". Plain text on each label keeps such markup visible as typed.
    for (QLabel* label : screen->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    // The ticket whose number is not a number cannot be called.
    const QList<QPushButton*> calls = screen->waitingCallButtons();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_FALSE(calls[0]->isEnabled());
    EXPECT_TRUE(calls[1]->isEnabled());

    EXPECT_EQ(screen->nextTitle()->text(), "Appeler le suivant");
    EXPECT_EQ(screen->nextValue()->text(), "C 011");
    EXPECT_EQ(screen->nextDetailsText(), "Retrait");
    EXPECT_EQ(screen->currentLabel()->text(), "C 010");
    EXPECT_EQ(screen->currentDetails()->text(), "Ali · Dépôt");
    EXPECT_TRUE(screen->receivedButton()->isVisible());
    EXPECT_TRUE(screen->absentButton()->isVisible());
    EXPECT_EQ(screen->historyTexts(), QList<QStringList>({{"C 010", "Ali", "G1"}}));

    // Calling a waiting ticket sends its number as the player gave it.
    player.clearRequests();
    // The default POST reply carries no tickets, so this answer takes the page out of ticket mode.
    // The test reopens it below before looking at tickets again.
    press(calls[1]);
    EXPECT_EQ(postBodies(), QList<QByteArray>({R"({"action":"call","queue":"C","desk":"","number":12})"}));

    // Every ticket called: nobody waits and the main button is off.
    for (Json& ticket : state["tickets"])
        ticket["status"] = "called";
    // The tickets are still present, merely called, so the page stays in ticket mode with an empty
    // list. It must not fall back to offering a computed number.
    state["waiting"] = Json::object();
    reopen(state);
    EXPECT_EQ(screen->nextTitle()->text(), "Personne en attente");
    EXPECT_EQ(screen->nextValue()->text(), "—");
    EXPECT_FALSE(screen->nextButton()->isEnabled());
    EXPECT_TRUE(screen->waitingHeading()->isHidden());
    EXPECT_TRUE(screen->waitingTexts().isEmpty());
}

// The history is newest first: the current call is the first entry of the agent's own desk, not
// the first entry overall.
TEST_F(QueueAgentScreenTest, LastCallsAndTheCallAtTheAgentsDesk)
{
    Json state = twoQueues();
    Json history = Json::array();
    // Numbers run from 30 down to 21, with G1 on even indexes and G2 on odd ones. The eight newest
    // are 30 to 23; 28 loses its number and 25 becomes a string, which leaves 30, 29, 27, 26, 24
    // and 23.
    for (int i = 0; i < 10; ++i)
        history.push_back({{"desk", i % 2 ? "G2" : "G1"}, {"queue", "A"}, {"number", 30 - i}});
    history[2].erase("number");
    history[5]["number"] = "25";
    state["history"] = history;
    // Two tickets share queue and number, and the later one in the list supplies the name shown.
    state["tickets"] = Json::array({{{"queue", "A"}, {"number", 29}, {"status", "called"}, {"name", "Léa"}},
                                    {{"queue", "A"}, {"number", 29}, {"status", "called"}, {"name", "Léa B."}}});
    // Stored before the page opens, so G2 is already the desk when the first state is applied. Its
    // newest call is then 29, at index 1, and not G1's 30.
    platform.preferences().setStringList(QueueAgentScreen::prefsKey(device.id), {"A", "G2"});
    reopen(state);
    // Eight entries looked at, two without a number: six lines.
    EXPECT_EQ(screen->historyTexts(), QList<QStringList>({{"A 030", "G1"},
                                                          {"A 029", "Léa B.", "G2"},
                                                          {"A 027", "G2"},
                                                          {"A 026", "G1"},
                                                          {"A 024", "G1"},
                                                          {"A 023", "G2"}}));
    EXPECT_EQ(screen->appBar()->title(), "G2");
    EXPECT_EQ(screen->currentLabel()->text(), "A 029");
    EXPECT_EQ(screen->currentDetails()->text(), "Léa B.");
    EXPECT_TRUE(screen->receivedButton()->isVisible());
    EXPECT_TRUE(screen->recallButton()->isEnabled());

    // "Reçu" and "Absent" name the current call; "Rappeler" the desk.
    player.setReply("POST", "/queue", queueReply(state));
    player.clearRequests();
    // Three presses in a row work because the POST reply repeats the same state, so the call at
    // this desk stays current and its buttons stay visible.
    press(screen->receivedButton());
    press(screen->absentButton());
    press(screen->recallButton());
    EXPECT_EQ(postBodies(), QList<QByteArray>({R"({"action":"done","queue":"A","number":29})",
                                                R"({"action":"absent","queue":"A","number":29})",
                                                R"({"action":"recall","desk":"G2"})"}));

    // No call at this desk: nothing to recall, nothing received.
    state["history"] = Json::array({{{"desk", "G1"}, {"queue", "A"}, {"number", 3}}});
    // The only call left was made at G1 while the agent is still at G2. Calling a number by hand
    // needs no current call, so that button stays enabled.
    reopen(state);
    EXPECT_EQ(screen->currentLabel()->text(), "—");
    EXPECT_FALSE(screen->recallButton()->isEnabled());
    EXPECT_FALSE(screen->receivedButton()->isVisible());
    EXPECT_TRUE(screen->callNumberButton()->isEnabled());
}

TEST_F(QueueAgentScreenTest, LastCallsSkipElementsThatAreNoCallsBeforeTakingEight)
{
    Json state = twoQueues();
    // These three elements are not objects and must not use up any of the eight places. If they
    // did, the list would end three calls too early.
    Json history = Json::array({1, "x", nullptr});
    for (int i = 0; i < 9; ++i)
        history.push_back({{"desk", "G1"}, {"queue", "A"}, {"number", 40 - i}});
    // The array goes in as one nested element at index 5, after 40 and 39. It has to be inserted
    // before the next line, which then finds 38 at index 6. The eight objects taken are 40 to 33;
    // without 38, seven lines remain and 32 falls outside.
    history.insert(history.begin() + 5, Json::array({1, 2}));
    history[6].erase("number");
    state["history"] = history;
    reopen(state);
    // The first eight calls (objects), one of them without a number: seven lines.
    QList<QStringList> expected;
    for (int n : {40, 39, 37, 36, 35, 34, 33})
        expected.append({QStringLiteral("A 0%1").arg(n), "G1"});
    EXPECT_EQ(screen->historyTexts(), expected);
}

// Follows the stored pair of letter and desk through three situations: a desk that no longer
// exists, two players with separate choices, and a config that names no desks.
TEST_F(QueueAgentScreenTest, QueuesAndDesksAreChosenAndRememberedPerPlayer)
{
    // A stored desk that the config no longer has: the first desk is taken,
    // the stored value stays until the agent picks one.
    device.id = QStringLiteral("salle/1");
    const QString key = QueueAgentScreen::prefsKey(device.id);
    // Merely opening the page must not overwrite "G9": falling back to G1 is for display and
    // actions, and the stored desk could be listed again later.
    platform.preferences().setStringList(key, {"B", "G9"});
    open();
    EXPECT_EQ(platform.preferences().getString(kLastKey), "salle/1");
    EXPECT_EQ(screen->queue(), "B");
    EXPECT_EQ(screen->desk(), "G1");
    EXPECT_EQ(screen->appBar()->title(), "G1");
    EXPECT_EQ(remembered(device.id), QStringList({"B", "G9"}));
    EXPECT_EQ(chipTexts(), QStringList({"A · Accueil", "b"}));
    EXPECT_FALSE(screen->queueChips()->isSelected(0));
    EXPECT_TRUE(screen->queueChips()->isSelected(1));
    ASSERT_TRUE(screen->deskRow()->isVisible());
    EXPECT_EQ(screen->deskBox()->count(), 2);
    EXPECT_EQ(screen->deskBox()->currentText(), "G1");
    EXPECT_EQ(screen->nextValue()->text(), "B 007");
    EXPECT_EQ(screen->waitingCount()->text(), "3 personnes en attente");

    // Picking a desk, then a queue, stores both under the player's own key.
    screen->deskBox()->setCurrentIndex(1);
    // QComboBox emits activated for a choice made by the user and not for setCurrentIndex(), so
    // the test emits it by hand to stand for the agent's pick.
    emit screen->deskBox()->activated(1);
    EXPECT_EQ(screen->appBar()->title(), "G2");
    EXPECT_EQ(remembered(device.id), QStringList({"B", "G2"}));
    QTest::mouseClick(screen->queueChips()->chip(0), Qt::LeftButton);
    EXPECT_EQ(screen->queue(), "A");
    EXPECT_EQ(remembered(device.id), QStringList({"A", "G2"}));
    EXPECT_EQ(screen->nextValue()->text(), "A 042");
    EXPECT_EQ(screen->waitingCount()->text(), "1 personne en attente");
    EXPECT_EQ(screen->currentLabel()->text(), "B 006");  // the desk's last call, whatever its queue
    // The complete list of keys shows that choosing a queue and a desk writes nowhere else than
    // under this player's key and the last-player key.
    EXPECT_EQ(platform.preferences().keys(), QStringList({kLastKey, key}));
    EXPECT_EQ(key, "vorlane_tamblorin.queue_agent.salle%2F1");

    // Another player keeps its own choice; the first one's comes back.
    window.reset();
    const Device first = device;
    // The awkward id on purpose: its choice and the name of the last player must both survive side
    // by side, as the two checks after the pick show.
    device.id = QStringLiteral("last_device");
    open();
    EXPECT_EQ(screen->queue(), "A");  // the first letter: nothing stored for it
    EXPECT_EQ(screen->desk(), "G1");
    screen->deskBox()->setCurrentIndex(1);
    emit screen->deskBox()->activated(1);
    EXPECT_EQ(remembered("last_device"), QStringList({"A", "G2"}));
    EXPECT_EQ(platform.preferences().getString(kLastKey), "last_device");
    window.reset();
    device = first;
    open();
    EXPECT_EQ(screen->queue(), "A");
    EXPECT_EQ(screen->desk(), "G2");

    // A config without desks keeps the remembered desk: the title, the
    // current call and the actions follow it.
    Json state = twoQueues();
    state["config"].erase("desks");
    // The newest call, 41, belongs to G1. Showing 40 proves that the desk name is still compared
    // although the config no longer lists any desk.
    state["history"] = Json::array({{{"desk", "G1"}, {"queue", "A"}, {"number", 41}},
                                    {{"desk", "Comptoir"}, {"queue", "A"}, {"number", 40}}});
    platform.preferences().setStringList(key, {"A", "Comptoir"});
    reopen(state);
    EXPECT_FALSE(screen->deskRow()->isVisible());
    EXPECT_EQ(screen->appBar()->title(), "Comptoir");
    EXPECT_EQ(screen->currentLabel()->text(), "A 040");
    player.clearRequests();
    press(screen->nextButton());
    EXPECT_EQ(postBodies(), QList<QByteArray>({R"({"action":"next","queue":"A","desk":"Comptoir"})"}));
}

TEST_F(QueueAgentScreenTest, NumberDialogAndResetSendOnlyWhatWasConfirmed)
{
    platform.preferences().setStringList(QueueAgentScreen::prefsKey(device.id), {"B", "G2"});
    open();
    // Accepted input is a whole number from 1 to 999, with spaces around it trimmed. With 0, 1000,
    // a word or "Annuler", the dialog closes and no request goes out.
    struct Case {
        const char* typed;   // nullptr: "Annuler"
        QByteArray body;     // empty: nothing is sent
    };
    const Case cases[] = {
        {" 12 ", R"({"action":"call","queue":"B","desk":"G2","number":12})"},
        {"999", R"({"action":"call","queue":"B","desk":"G2","number":999})"},
        {"0", ""},
        {"1000", ""},
        {"douze", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "Annuler");
        player.clearRequests();
        // Before the dialog opens there is no active modal either, so the wait below would pass
        // too early without this flag. It also proves that the handler ran.
        bool seen = false;
        uitest::whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<MessageDialog*>(modal);
            ASSERT_TRUE(dialog);
            seen = true;
            EXPECT_EQ(dialog->titleLabel()->text(), "Appeler un numéro");
            QStringList texts;
            for (QLabel* label : dialog->findChildren<QLabel*>())
                texts << label->text();
            EXPECT_TRUE(texts.contains("Numéro (1 à 999)"));
            EXPECT_TRUE(texts.contains("B "));
            auto* field = dialog->findChild<QLineEdit*>();
            ASSERT_TRUE(field);
            // The field must already hold the focus so that the agent can type the number straight
            // away.
            EXPECT_EQ(dialog->focusWidget(), field);
            if (c.typed) {
                QTest::keyClicks(field, QString::fromUtf8(c.typed));
                QTest::mouseClick(dialog->button("Appeler"), Qt::LeftButton);
            } else {
                QTest::mouseClick(dialog->button("Annuler"), Qt::LeftButton);
            }
        });
        QTest::mouseClick(screen->callNumberButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return seen && !QApplication::activeModalWidget(); }));
        // Absence of a request can't be waited for, so the loop leaves time for one to start.
        // Without this pause the cases that must send nothing would pass without having proved it.
        processEventsFor(100ms);
        ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
        EXPECT_EQ(postBodies(), c.body.isEmpty() ? QList<QByteArray>() : QList<QByteArray>({c.body}));
    }

    // Declining comes first, with the requests cleared before each round, so a body in the second
    // round can come from nothing but the confirmation.
    for (const bool yes : {false, true}) {
        player.clearRequests();
        uitest::whenModal([yes](QWidget* modal) {
            auto* dialog = qobject_cast<MessageDialog*>(modal);
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->textLabel()->text(), "La file B repart de 001 (elle repart aussi toute seule chaque matin).");
            QTest::mouseClick(dialog->button(yes ? "Remettre à zéro" : "Annuler"), Qt::LeftButton);
        });
        QTest::mouseClick(screen->resetButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !QApplication::activeModalWidget(); }));
        processEventsFor(100ms);
        ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
        EXPECT_EQ(postBodies(), yes ? QList<QByteArray>({R"({"action":"reset","queue":"B"})"}) : QList<QByteArray>());
    }
}

// A failed read matters to the agent only while there is no queue to show. Once one is displayed,
// failed polls stay silent, whereas a failed action is reported.
TEST_F(QueueAgentScreenTest, PollsEveryTenSecondsQuietly)
{
    open();
    EXPECT_EQ(QueueAgentScreen::kPollInterval, 10s);
    EXPECT_EQ(screen->pollTimer()->interval(), 10000);
    EXPECT_FALSE(screen->pollTimer()->isSingleShot());
    EXPECT_TRUE(screen->pollTimer()->isActive());
    EXPECT_EQ(player.requestCount(), 1);

    // Shortened: a failed first read shows its text in the middle until a
    // poll brings the queue; a failed poll afterwards shows nothing.
    window.reset();
    player.clearRequests();
    // Set before the page is opened so that its timer starts with the short interval; the
    // fixture's destructor puts the normal one back.
    QueueAgentScreen::setPollInterval(100ms);
    // For a 404 the page shows its own sentence about updating the Player and not the message from
    // the reply, unlike the 409 on an action further down.
    player.setReply("GET", "/queue", Reply::json({{"message", "Route inconnue"}}, 404));
    open();
    EXPECT_EQ(screen->currentBody(), screen->waitingPage());
    EXPECT_EQ(screen->waitingPage()->textLabel()->text(),
              "Cet écran n’a pas encore la file d’attente : mettez à jour le Player.");
    EXPECT_TRUE(screen->waitingPage()->progress()->isHidden());
    player.setReply("GET", "/queue", queueReply(twoQueues()));
    ASSERT_TRUE(waitUntil([&] { return screen->currentBody() == screen->queuePage(); }));
    player.setReply("GET", "/queue", Reply::json({{"message", "panne"}}, 500));
    const int before = reads();
    // Waiting for three further reads shows that polling goes on after failures. The short pause
    // that follows lets the answer to the last read arrive before the page is checked.
    ASSERT_TRUE(waitUntil([&] { return reads() >= before + 3; }));
    processEventsFor(50ms);
    EXPECT_FALSE(screen->error().has_value());
    EXPECT_TRUE(screen->errorText()->isHidden());
    EXPECT_EQ(screen->currentBody(), screen->queuePage());
    for (const auto& request : player.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, "/queue");
        EXPECT_EQ(request.bodySize, 0);
    }

    // A failed action shows the player's message in red and keeps the queue;
    // the next applied answer clears it.
    player.setReply("POST", "/queue", Reply::json({{"message", "File fermée"}}, 409));
    // Reads still answer 500 at this point, which keeps a poll from clearing the error before it
    // has been checked. They are made to succeed again just after.
    press(screen->nextButton());
    EXPECT_EQ(screen->errorText()->text(), "File fermée");
    EXPECT_TRUE(screen->errorText()->isVisible());
    EXPECT_EQ(screen->nextValue()->text(), "A 042");
    player.setReply("GET", "/queue", queueReply(twoQueues()));
    ASSERT_TRUE(waitUntil([&] { return screen->errorText()->isHidden(); }));

    // Closed, it asks nothing more.
    stack->pop();
    uitest::flushDeletes();
    const int count = player.requestCount();
    // Three poll intervals long, so a timer that outlived the page would show up as extra
    // requests.
    processEventsFor(300ms);
    EXPECT_EQ(player.requestCount(), count);
}

TEST_F(QueueAgentScreenTest, APollOlderThanAnActionIsDropped)
{
    open();
    ASSERT_EQ(screen->nextValue()->text(), "A 042");
    Json before = twoQueues();
    Json after = twoQueues();
    // The two states differ visibly: before gives 41 and next "A 043" can come from this one
    // alone, since 42 plus one is 43.
    after["last"]["A"] = 42;
    after["history"] = Json::array({{{"desk", "G1"}, {"queue", "A"}, {"number", 42}}});

    // The poll starts first and is answered last, with the state from before.
    player.setReply("GET", "/queue", queueReply(before, 500ms));
    player.setReply("POST", "/queue", queueReply(after));
    // Fires a single poll at once. Left repeating, a timer restarted with 0 ms would fire on each
    // pass of the event loop and flood the player with reads.
    screen->pollTimer()->setSingleShot(true);
    screen->pollTimer()->start(0);
    // The first read came from opening the page and the second is this poll. Waiting until the
    // player has it guarantees that the poll is older than the POST sent next.
    ASSERT_TRUE(waitUntil([&] { return reads() == 2; }));
    press(screen->nextButton());
    EXPECT_EQ(screen->nextValue()->text(), "A 043");
    EXPECT_EQ(screen->currentLabel()->text(), "A 042");
    // Longer than the 500 ms delay of the poll's reply, so the stale state has arrived by now.
    // Applied, it would put the page back to "A 042" as the next number.
    processEventsFor(700ms);  // the poll has been answered
    EXPECT_EQ(screen->nextValue()->text(), "A 043");
    EXPECT_EQ(screen->currentLabel()->text(), "A 042");
    ASSERT_EQ(postBodies().size(), 1);
    EXPECT_EQ(postBodies()[0], R"({"action":"next","queue":"A","desk":"G1"})");
}

TEST_F(QueueAgentScreenTest, AutreEcranOnlyStandaloneAndItAnswersTrue)
{
    open(false);
    EXPECT_EQ(screen->otherScreenButton(), nullptr);
    EXPECT_EQ(uitest::buttonWithText(screen, "Autre écran"), nullptr);

    window.reset();
    makeWindow();
    stack->setRoot(new QWidget);
    // Built by hand and not through open(), because the page has to be pushed with pushForResult()
    // for its answer to be received.
    screen = new QueueAgentScreen(device, true);
    std::optional<QVariant> result;
    // The coroutine reaches its captures through the closure object, so the lambda is kept in a
    // named variable that outlives the suspension. Called as a temporary, it would be gone when
    // the result comes in.
    auto waiting = [&]() -> QCoro::Task<void> { result = co_await stack->pushForResult(screen); };
    auto task = waiting();
    ASSERT_TRUE(waitUntil([&] { return screen->isVisible() && !screen->isBusy(); }));
    ASSERT_NE(screen->otherScreenButton(), nullptr);
    EXPECT_EQ(screen->otherScreenButton()->text(), "Autre écran");
    QTest::mouseClick(screen->otherScreenButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    // The type is checked as well, since QVariant would also convert other values, such as a
    // non-zero number, to true.
    EXPECT_EQ(result->typeId(), QMetaType::Bool);
    EXPECT_TRUE(result->toBool());
}

TEST_F(QueueAgentScreenTest, GuichetOpensTheRememberedPlayerAndAutreEcranOffersTheChoice)
{
    VorlaneTamblorinApp app;  // registers the application's screens
    Device second = device;
    second.id = QStringLiteral("guichet-2");
    second.name = QStringLiteral("Mairie annexe");
    Json list = Json::array({device.toJson(), second.toJson()});
    // The device list must be stored before the tab is created, as the tab loads it from the
    // preferences.
    platform.preferences().setString(kDevicesKey, QString::fromStdString(list.dump()));

    makeWindow();
    auto* tab = new DevicesTab;
    stack->setRoot(tab);
    ASSERT_TRUE(waitUntil([&] { return !tab->isLoading(); }));
    auto shownSheet = [&]() -> BottomSheet* {
        // Looks for a visible sheet and not just any sheet, so one that is closed but not yet
        // deleted is passed over.
        for (BottomSheet* sheet : window->findChildren<BottomSheet*>()) {
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    };
    auto choose = [&](const QString& name) {
        ASSERT_TRUE(waitUntil([&] { return shownSheet() != nullptr; }));
        for (ListRow* row : shownSheet()->findChildren<ListRow*>()) {
            if (row->title() == name)
                QTest::mouseClick(row, Qt::LeftButton);
        }
    };
    // Null whenever the top page is something else, so the same helper serves to wait for the page
    // and to inspect it.
    auto queueScreen = [&]() { return qobject_cast<QueueAgentScreen*>(stack->top()); };

    // Nothing remembered: the choice, then the page for the chosen player,
    // which is remembered.
    QTest::mouseClick(tab->queueButton(), Qt::LeftButton);
    choose("Mairie annexe");
    ASSERT_TRUE(waitUntil([&] { return queueScreen() != nullptr; }));
    EXPECT_EQ(queueScreen()->device().id, "guichet-2");
    EXPECT_TRUE(queueScreen()->isStandalone());
    EXPECT_EQ(platform.preferences().getString(kLastKey), "guichet-2");

    // "Autre écran" offers the choice again.
    QTest::mouseClick(queueScreen()->otherScreenButton(), Qt::LeftButton);
    choose("Salle d'attente");
    // Waiting for the id and not just for a queue page matters here: the page of the first player
    // is of the same type and could still be on top.
    ASSERT_TRUE(waitUntil([&] { return queueScreen() && queueScreen()->device().id == "guichet-1"; }));
    EXPECT_EQ(platform.preferences().getString(kLastKey), "guichet-1");

    // Left by its back arrow, then "Guichet" again: the last player opens
    // at once.
    QTest::mouseClick(queueScreen()->appBar()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return stack->top() == tab; }));
    QTest::mouseClick(tab->queueButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return queueScreen() != nullptr; }));
    EXPECT_EQ(queueScreen()->device().id, "guichet-1");
    // No sheet may appear this time: the remembered id is enough to open the page without asking.
    EXPECT_EQ(shownSheet(), nullptr);

    // The detail screen's form has no "Autre écran".
    std::unique_ptr<QWidget> page(ScreenFactory::queueAgent(device, false));
    auto* fromDetail = qobject_cast<QueueAgentScreen*>(page.get());
    ASSERT_NE(fromDetail, nullptr);
    EXPECT_FALSE(fromDetail->isStandalone());
    EXPECT_EQ(fromDetail->otherScreenButton(), nullptr);
    page.reset();
    // The application object is local to this test and would be destroyed before the fixture's
    // destructor runs. Closing the window here ends its pages while that object still exists.
    window.reset();
}

}  // namespace
