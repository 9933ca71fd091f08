/*
 * Drives the Canva playlist editor from its settings object up to the whole dialog. The settings
 * tests turn an item or a chosen design into settings, change them and compare the JSON and
 * duration written back. The dialog tests script a fake web service by path, open the dialog,
 * click its buttons and compare the linking phase, the texts shown, the requests received and the
 * stored account records. A reply has to be in place before the step that sends its request, and
 * results that arrive through the event loop are awaited with waitUntil before they are checked.
 */
#include "config/app_config.h"
#include "models/module_items.h"
#include "editors/canva_dialog.h"
#include "services/canva_api.h"
#include "support/coro_test_helpers.h"
#include "support/fake_web_service.h"
#include "support/test_clock.h"
#include "support/test_platform.h"
#include "ui/busy_button.h"
#include "ui/ui_test_helpers.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// Preference key under which a link still being made is stored. It has to match the key used by
// CanvaApi::savePending, or the checks that the record is gone would pass without proving
// anything.
const QString kPending = QStringLiteral("canva_pending_v1");

// Gives the number of a port on which nothing answers. The number is read while the server
// listens, and the local server is destroyed on return, which frees the port before the caller
// uses it.
int closedPort()
{
    FakeHttpServer server;
    server.listen();
    return server.port();
}

// Builds a stored item around the given "canva" settings. The id "c-1" and the "headerClock" entry
// beside them let a test see whether an edit keeps what the dialog does not own.
PlaylistItem canvaItem(const Json& cfg, std::optional<qint64> duration = std::nullopt)
{
    PlaylistItem::Fields f;
    f.id = QStringLiteral("c-1");
    f.rawType = QStringLiteral("canva");
    f.durationSec = duration;
    f.extra = Json{{"canva", cfg}, {"headerClock", true}};
    return PlaylistItem(f);
}

// The default 1920 by 1080 is landscape and saves "portrait" as false; passing 1080 by 1920 saves
// it as true. The last field stays 0, for which designLine shows no date.
CanvaDesign design(const char* id, qint64 pages, qint64 width = 1920, qint64 height = 1080)
{
    return CanvaDesign{id, QStringLiteral("Affiche"), QString(), width, height, pages, 0};
}

// The settings of the item as the dialog reads, changes and writes them.
TEST(CanvaItemSettingsTest, SavedSettingsAndDuration)
{
    // The linked account given to toItem. Its id must come out as "connection" in the rows below,
    // since their designs are picked with this account.
    const auto linked = std::optional<QString>(QStringLiteral("cv-1"));
    const struct {
        const char* name;
        // Works on freshly read settings, the way clicks in the dialog would, so a row describes a
        // sequence of user choices.
        std::function<void(CanvaItemSettings&)> edit;
        Json config;
        qint64 duration;
    } rows[] = {
        {"four pages, every page",
         [](CanvaItemSettings& s) { s.choose(design("d-1", 4)); },
         Json{{"connection", "cv-1"}, {"portrait", false}, {"design", "d-1"}, {"title", "Affiche"}, {"kind", "images"},
              {"pageCount", 4}, {"perPage", 10}, {"auto", true}},
         40},
        {"pages 3 and 1",
         [](CanvaItemSettings& s) {
             // With no explicit selection the whole design is used, so the pages are first
             // selected as 1 to 4. Toggling 2 and 4 then leaves 1 and 3, written in ascending
             // order, and the duration is 2 pages × 10 s = 20.
             s.choose(design("d-1", 4, 1080, 1920));
             s.selectAllPages();
             s.togglePage(2);
             s.togglePage(4);
         },
         Json{{"connection", "cv-1"}, {"portrait", true}, {"design", "d-1"}, {"title", "Affiche"}, {"kind", "images"},
              {"pages", {1, 3}}, {"pageCount", 4}, {"perPage", 10}, {"auto", true}},
         20},
        {"every page chosen one by one",
         [](CanvaItemSettings& s) {
             // Selecting every page by hand must save the same as selecting none: no "pages"
             // entry, and 4 × 10 = 40 s.
             s.choose(design("d-1", 4));
             s.selectAllPages();
         },
         Json{{"connection", "cv-1"}, {"portrait", false}, {"design", "d-1"}, {"title", "Affiche"}, {"kind", "images"},
              {"pageCount", 4}, {"perPage", 10}, {"auto", true}},
         40},
        {"the last page stays",
         [](CanvaItemSettings& s) {
             // From pages 1 and 2, the first toggle leaves 2. The second would empty the selection
             // and is ignored, so "pages" is still {2} and the item lasts 10 s.
             s.choose(design("d-1", 2));
             s.selectAllPages();
             s.togglePage(1);
             s.togglePage(2);
         },
         Json{{"connection", "cv-1"}, {"portrait", false}, {"design", "d-1"}, {"title", "Affiche"}, {"kind", "images"},
              {"pages", {2}}, {"pageCount", 2}, {"perPage", 10}, {"auto", true}},
         10},
        {"200 pages at 30 s",
         [](CanvaItemSettings& s) {
             // 200 × 30 s would make 6000 s; the item's duration stops at 3600, while "pageCount"
             // and "perPage" keep their real values.
             s.choose(design("d-1", 200));
             s.perPage = 30;
         },
         Json{{"connection", "cv-1"}, {"portrait", false}, {"design", "d-1"}, {"title", "Affiche"}, {"kind", "images"},
              {"pageCount", 200}, {"perPage", 30}, {"auto", true}},
         3600},
        {"video in portrait, 4 s",
         [](CanvaItemSettings& s) {
             // "portrait" follows the size of the design and stays false here, while the chosen
             // orientation goes into "quality". The typed 4 s is too short and gives the default
             // of 30 s.
             s.choose(design("d-1", 1));
             s.kind = QStringLiteral("video");
             s.orientation = QStringLiteral("vertical");
             s.durationText = QStringLiteral("4");
         },
         Json{{"connection", "cv-1"}, {"portrait", false}, {"design", "d-1"}, {"title", "Affiche"}, {"kind", "video"},
              {"pageCount", 1}, {"perPage", 10}, {"quality", "vertical_1080p"}, {"auto", true}},
         30},
    };
    // Settings are read anew for each row, so a selection or duration from one row cannot reach
    // the next.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CanvaItemSettings s = CanvaItemSettings::read(std::nullopt);
        row.edit(s);
        // No initial item means a new one, hence the empty id below. The time 1000 appears in no
        // expected config, because syncNow is not set.
        const PlaylistItem item = s.toItem(std::nullopt, linked, 1000);
        EXPECT_EQ(item.id(), QString());
        EXPECT_EQ(item.rawType(), QStringLiteral("canva"));
        // ordered_json compares objects entry by entry in sequence, so this checks the order of
        // the keys as well as their values.
        EXPECT_EQ(item.extra(), (Json{{"canva", row.config}}));
        EXPECT_EQ(item.durationSec(), row.duration);
    }
    // A video's duration comes from the typed text. Spaces around it are dropped, 5 is accepted,
    // and text that is empty, not a number or below 5 gives 30 rather than being raised to 5.
    const struct {
        const char* text;
        qint64 seconds;
    } durations[] = {{"4", 30}, {"abc", 30}, {"", 30}, {" 45 ", 45}, {"5", 5}};
    for (const auto& d : durations) {
        CanvaItemSettings s = CanvaItemSettings::read(std::nullopt);
        s.kind = QStringLiteral("video");
        s.durationText = QString::fromUtf8(d.text);
        EXPECT_EQ(s.durationSec(), d.seconds) << d.text;
    }
}

TEST(CanvaItemSettingsTest, ReadingAnItem)
{
    // Stored values are brought into 3 to 600: 1 becomes 3 and 1000 becomes 600. A fraction is
    // cut, 12.7 to 12, and a number stored as text counts as missing and gives 10.
    const struct {
        Json perPage;
        qint64 read;
    } perPages[] = {{1, 3}, {1000, 600}, {12.7, 12}, {"20", 10}, {20, 20}};
    for (const auto& p : perPages)
        EXPECT_EQ(CanvaItemSettings::read(canvaItem(Json{{"perPage", p.perPage}})).perPage, p.read) << p.perPage;

    // A record with odd page entries: "x" is dropped and 1.9 is cut to 1, so the list is read as
    // pages 1 and 3.
    const Json stored{{"connection", "old"}, {"portrait", true}, {"design", "d-9"}, {"title", "Menu"},
                      {"kind", "video"}, {"pages", {3, "x", 1.9}}, {"pageCount", 5}, {"perPage", 15},
                      {"quality", "vertical_1080p"}, {"auto", false}, {"sync", 77}};
    CanvaItemSettings s = CanvaItemSettings::read(canvaItem(stored, 50));
    EXPECT_EQ(s.design, QStringLiteral("d-9"));
    EXPECT_EQ(s.pages, (QSet<qint64>{1, 3}));
    EXPECT_EQ(s.orientation, QStringLiteral("vertical"));
    EXPECT_EQ(s.durationText, QStringLiteral("50"));
    // Not linked any more: saved with the stored account, "sync" kept.
    EXPECT_TRUE(s.canSave(false));
    // Going from video to images drops "quality" on saving. The duration is worked out again as 2
    // pages × 15 s = 30 instead of the stored 50.
    s.kind = QStringLiteral("images");
    const PlaylistItem edited = s.toItem(canvaItem(stored, 50), std::nullopt, 1234);
    EXPECT_EQ(edited.id(), QStringLiteral("c-1"));
    EXPECT_EQ(edited.extra()["headerClock"], true);
    const Json cfg = edited.extra()["canva"];
    EXPECT_EQ(cfg["connection"], "old");
    EXPECT_EQ(cfg["sync"], 77);
    EXPECT_FALSE(cfg.contains("quality"));
    EXPECT_EQ(cfg["pages"], (Json{1, 3}));
    EXPECT_EQ(edited.durationSec(), 30);
    // "Synchroniser maintenant" writes the time; a design picked here uses the linked account.
    s.syncNow = true;
    s.choose(design("d-9", 5));
    const Json again = s.toConfig(QStringLiteral("cv-2"), 1234);
    EXPECT_EQ(again["sync"], 1234);
    EXPECT_EQ(again["connection"], "cv-2");
    EXPECT_EQ(again["pages"], (Json{1, 3}));  // the same design keeps its pages
    // Once a design has been picked here, the stored "old" account no longer stands in for a
    // missing one, and "connection" is written as null.
    EXPECT_EQ(s.toConfig(std::nullopt, 1)["connection"], nullptr);
}

TEST(CanvaDialogLayoutTest, ColumnsAndCardLine)
{
    // 439 still gives two columns and 660 gives three, so the step between them lies in that
    // range; the widest case gives four.
    EXPECT_EQ(CanvaDialog::columnsFor(300), 2);
    EXPECT_EQ(CanvaDialog::columnsFor(439), 2);
    EXPECT_EQ(CanvaDialog::columnsFor(660), 3);
    EXPECT_EQ(CanvaDialog::columnsFor(2000), 4);
    // A page count of 0 is shown as one page.
    EXPECT_EQ(CanvaDialog::designLine(design("a", 0)), QStringLiteral("1 page"));
    EXPECT_EQ(CanvaDialog::designLine(design("a", 3)), QStringLiteral("3 pages"));
    CanvaDesign dated = design("a", 1);
    // Noon in local time keeps the calendar day well away from midnight, so the line reads 5
    // March, day first.
    dated.updatedAt = QDateTime(QDate(2026, 3, 5), QTime(12, 0)).toSecsSinceEpoch();
    EXPECT_EQ(CanvaDialog::designLine(dated), QStringLiteral("1 page · modifié le 05/03"));
}

// A design as the web service lists it. It has two pages, so choosing it with the default 10 s per
// page gives an item of 20 s.
Json designJson(const char* id, const char* title)
{
    return Json{{"id", id}, {"title", title}, {"width", 1920}, {"height", 1080}, {"pages", 2}};
}

// The dialog against the fake web service over TLS, poll timers 100 times faster.
class CanvaDialogTest : public ::testing::Test {
protected:
    // The speed-up is set before any dialog exists, and the replies form the ordinary course: a
    // link can be started, stays pending until a test changes "/canva/status", and one design is
    // listed.
    CanvaDialogTest()
    {
        LinkingMachine::setSpeedupForTesting(100);
        web.reply("/canva/start", Json{{"connection", "cv-1"}, {"secret", "cv-secret"},
                                       {"authorizeUrl", "https://auth.example/canva"}});
        web.reply("/canva/status", Json{{"state", "pending"}});
        web.reply("/canva/designs", Json{{"items", Json::array({designJson("d-1", "Affiche")})}});
        web.reply("/canva/disconnect", Json::object());
    }
    // The dialog goes first, while the service, clock and platform it uses still exist, and
    // deferred deletions are run next. The speed-up is a static setting that outlives the fixture,
    // so it is put back to 1.
    ~CanvaDialogTest() override
    {
        dialog.reset();
        uitest::flushDeletes();
        LinkingMachine::setSpeedupForTesting(1);
    }
    // Stores a finished link, as if made in an earlier session. Call it before open(), which is
    // when the dialog looks for a stored account.
    void link()
    {
        std::optional<CanvaConnection> account = CanvaConnection{"cv-1", "cv-secret", "Mairie"};
        runTask(CanvaApi::save(account));
    }
    // Returns once the dialog has left Loading. The new dialog is built before the assignment
    // destroys the previous one, so a test that reopens resets the pointer first.
    void open(std::optional<PlaylistItem> initial = std::nullopt)
    {
        dialog = std::make_unique<CanvaDialog>(std::move(initial));
        dialog->show();
        ASSERT_TRUE(waitUntil([&] { return dialog->phase() != LinkingPhase::Loading; }));
    }
    bool waitPhase(LinkingPhase phase) { return waitUntil([&] { return dialog->phase() == phase; }); }
    bool shows(const QString& text) { return uitest::showsText(dialog.get(), text); }
    // Null while no button carries the text; tests use this to wait for a design card to appear.
    QAbstractButton* button(const QString& text) { return uitest::buttonWithText(dialog.get(), text); }

    // Members are destroyed in reverse order, so the dialog, declared last, never outlives the
    // objects it works with.
    TestPlatform platform;
    TestClock clock;
    FakeWebService web;
    std::unique_ptr<CanvaDialog> dialog;
};

TEST_F(CanvaDialogTest, FirstLinkThenDesignsAndSave)
{
    open();
    EXPECT_EQ(dialog->phase(), LinkingPhase::Idle);
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    button(QStringLiteral("Connecter mon compte Canva"))->click();
    ASSERT_TRUE(waitPhase(LinkingPhase::Waiting));
    // The interval reported is the real one; the speed-up shortens the wait itself, to about 30
    // ms.
    EXPECT_EQ(dialog->linking()->pollInterval(), 3s);
    EXPECT_EQ(platform.urlLauncher().openedUrls().value(0), QUrl(QStringLiteral("https://auth.example/canva")));
    // Changed once the dialog is waiting, so a later poll brings the connected state and the
    // account name, which the reply to "/canva/start" did not contain.
    web.reply("/canva/status", Json{{"state", "connected"}, {"name", "Mairie"}});
    ASSERT_TRUE(waitPhase(LinkingPhase::Linked));
    ASSERT_TRUE(waitUntil([&] { return dialog->designs().size() == 1; }));
    EXPECT_TRUE(shows(QStringLiteral("Connecté : compte Canva « Mairie »")));
    // A finished link moves from the pending record to the saved account: the first must be gone
    // and the second must carry the name.
    EXPECT_FALSE(platform.preferences().contains(kPending));
    EXPECT_EQ(runTask(CanvaApi::saved())->name, QStringLiteral("Mairie"));

    // A filled design list does not prove that its card has been built, so the button itself is
    // awaited before it is used.
    ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("Affiche")) != nullptr; }));
    button(QStringLiteral("Affiche"))->click();
    EXPECT_TRUE(shows(QStringLiteral("Design choisi : Affiche")));
    ASSERT_TRUE(dialog->saveButton()->isEnabled());
    dialog->saveButton()->click();
    ASSERT_TRUE(dialog->result());
    EXPECT_EQ(dialog->result()->extra(),
              (Json{{"canva", {{"connection", "cv-1"}, {"portrait", false}, {"design", "d-1"}, {"title", "Affiche"},
                               {"kind", "images"}, {"pageCount", 2}, {"perPage", 10}, {"auto", true}}}}));
    EXPECT_EQ(dialog->result()->durationSec(), 20);
}

TEST_F(CanvaDialogTest, WaitingEndings)
{
    // Three ways for the wait to end without a link. The first two come from the service; in the
    // last the state stays "pending" and the time limit has to end it.
    const struct {
        const char* state;
        QString message;
        bool moveClock;
    } rows[] = {
        {"denied", QStringLiteral("Accès non accordé dans Canva."), false},
        {"expired", QStringLiteral("La connexion n’a pas abouti : recommencez."), false},
        {"pending", QStringLiteral("Temps dépassé : recommencez la connexion."), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        // A link being made, stored by an earlier opening: resumed and polled at once.
        std::optional<CanvaConnection> pending = CanvaConnection{"cv-1", "cv-secret", ""};
        runTask(CanvaApi::savePending(pending));
        web.reply("/canva/status", Json{{"state", "pending"}});
        // The service counts requests across the whole test, so each row measures from its own
        // starting point.
        const int before = web.count("/canva/status");
        dialog.reset();
        open();
        ASSERT_EQ(dialog->phase(), LinkingPhase::Waiting);
        ASSERT_TRUE(web.waitForCount("/canva/status", before + 1));
        // Done after a first poll has been counted, so the link was still alive before the 31
        // minutes passed.
        if (row.moveClock)
            clock.advance(31min);
        web.reply("/canva/status", Json{{"state", row.state}});
        ASSERT_TRUE(waitPhase(LinkingPhase::Idle));
        EXPECT_EQ(dialog->errorText(), row.message);
        EXPECT_FALSE(platform.preferences().contains(kPending));
    }
    // Leaves time for a stray request to arrive; checked at once, a count of 0 would prove little.
    processEventsFor(50ms);
    EXPECT_EQ(web.count("/canva/disconnect"), 0);
}

TEST_F(CanvaDialogTest, AbandonKeepsTheMessageAndBrowserFailureKeepsThePendingLink)
{
    // The browser refuses to open. The link has already been started by then, so the dialog
    // returns to Idle with a message but keeps the pending record.
    platform.urlLauncher().setResult(false);
    open();
    button(QStringLiteral("Connecter mon compte Canva"))->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->errorText().has_value(); }));
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Impossible d’ouvrir le navigateur."));
    EXPECT_EQ(dialog->phase(), LinkingPhase::Idle);
    EXPECT_TRUE(platform.preferences().contains(kPending));

    dialog.reset();
    open();
    // The kept record makes the next opening resume the wait without another click on the connect
    // button.
    ASSERT_EQ(dialog->phase(), LinkingPhase::Waiting);
    // A recognisable text, to show that abandoning neither clears nor replaces the message.
    dialog->linking()->setMessage(QStringLiteral("avant"));
    button(QStringLiteral("Abandonner"))->click();
    EXPECT_EQ(dialog->phase(), LinkingPhase::Idle);
    EXPECT_EQ(dialog->errorText(), QStringLiteral("avant"));
    // The phase changes with the click itself, but the stored record may be removed a little
    // later.
    ASSERT_TRUE(waitUntil([&] { return !platform.preferences().contains(kPending); }));
    EXPECT_EQ(web.count("/canva/disconnect"), 0);
}

TEST_F(CanvaDialogTest, DesignPagesAndSearch)
{
    link();
    web.reply("/canva/status", Json{{"state", "connected"}});
    // The first request gets one design and a continuation. A request carrying that continuation
    // gets the last part, where the text "bad" is not a design and must be skipped, so the list
    // grows to 2 and not 3.
    web.handle("/canva/designs", [](const FakeHttpServer::Request& request) {
        const Json body = request.json();
        if (body.contains("continuation"))
            return FakeHttpServer::Reply::json(Json{{"items", Json::array({designJson("d-2", "Menu"), Json("bad")})}});
        return FakeHttpServer::Reply::json(
            Json{{"items", Json::array({designJson("d-1", "Affiche")})}, {"continuation", "next"}});
    });
    open();
    // Waiting for the load to end as well keeps the click on "Afficher plus" from falling into a
    // request still running.
    ASSERT_TRUE(waitUntil([&] { return dialog->designs().size() == 1 && !dialog->isLoadingDesigns(); }));
    // Account name kept from the record when the reply has none.
    EXPECT_TRUE(shows(QStringLiteral("Connecté : compte Canva « Mairie »")));
    QAbstractButton* more = button(QStringLiteral("Afficher plus"));
    ASSERT_TRUE(more && more->isVisibleTo(dialog.get()));
    more->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->designs().size() == 2; }));
    EXPECT_EQ(dialog->designs().at(1).id, QStringLiteral("d-2"));
    // The second part came without a continuation, so there is nothing more to fetch and the
    // button hides.
    EXPECT_FALSE(more->isVisibleTo(dialog.get()));
    EXPECT_EQ(web.bodies("/canva/designs").at(1)["continuation"], "next");

    // A blank search is sent without "query" or "continuation". It replaces the list instead of
    // adding to it, so the size goes from 2 back to 1.
    dialog->searchField()->setText(QStringLiteral("   "));
    QTest::keyClick(dialog->searchField(), Qt::Key_Return);
    ASSERT_TRUE(web.waitForCount("/canva/designs", 3));
    EXPECT_EQ(web.bodies("/canva/designs").at(2), (Json{{"connection", "cv-1"}, {"secret", "cv-secret"}}));
    ASSERT_TRUE(waitUntil([&] { return dialog->designs().size() == 1; }));
    dialog->searchField()->setText(QStringLiteral(" menu "));
    QTest::keyClick(dialog->searchField(), Qt::Key_Return);
    ASSERT_TRUE(web.waitForCount("/canva/designs", 4));
    EXPECT_EQ(web.bodies("/canva/designs").at(3)["query"], "menu");
}

TEST_F(CanvaDialogTest, RevokedDesignsForgetTheAccountButKeepTheChoice)
{
    link();
    web.reply("/canva/status", Json{{"state", "connected"}});
    open();
    ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("Affiche")) != nullptr; }));
    button(QStringLiteral("Affiche"))->click();
    // Put in place after the first list has loaded and a design is chosen, so it is the refresh
    // that meets the refusal.
    web.reply("/canva/designs", Json{{"error", "revoked"}}, 403);
    uitest::buttonWithText(dialog.get(), QStringLiteral("Actualiser"))->click();
    ASSERT_TRUE(waitPhase(LinkingPhase::Idle));
    EXPECT_EQ(dialog->errorText(), CanvaApi::message(CanvaResult(403, Json{{"error", "revoked"}})));
    EXPECT_EQ(dialog->settings().design, QStringLiteral("d-1"));
    EXPECT_TRUE(shows(QStringLiteral("Design de cet élément : Affiche")));
    // The choice was made with the account just lost, so it cannot be saved. An item that brings
    // its own stored account can be, as the editing test below shows.
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !runTask(CanvaApi::saved()).has_value(); }));
}

TEST_F(CanvaDialogTest, NoAnswerKeepsTheStoredAccountAndDisconnectForgetsIt)
{
    link();
    // No answer: the web-service host points at a closed port.
    const QString deadHost = QStringLiteral("127.0.0.1:%1").arg(closedPort());
    // Set before open(), so the first requests of the dialog already go to the dead host.
    AppConfig::setOverride(QStringLiteral("web_service_host"), QStringLiteral("https://") + deadHost);
    open();
    // Silence is not a refusal: the stored account stays linked and a message explains the empty
    // list, whereas "revoked" drops the account.
    EXPECT_EQ(dialog->phase(), LinkingPhase::Linked);
    EXPECT_EQ(dialog->errorText(), CanvaApi::message(CanvaResult()));
    EXPECT_TRUE(shows(QStringLiteral("Aucun design trouvé.")));

    // Registered before the click, because the confirmation opens during it. The search runs
    // inside the modal window, as the dialog behind it has a button with the same text.
    uitest::whenModal([](QWidget* modal) {
        if (QAbstractButton* yes = uitest::buttonWithText(modal, QStringLiteral("Déconnecter")))
            yes->click();
    });
    uitest::buttonWithText(dialog.get(), QStringLiteral("Déconnecter"))->click();
    ASSERT_TRUE(waitPhase(LinkingPhase::Idle));
    ASSERT_TRUE(waitUntil([&] { return !runTask(CanvaApi::saved()).has_value(); }));
}

TEST_F(CanvaDialogTest, DisconnectLeavesTheConnectedViewWithoutWaitingForTheAnswer)
{
    link();
    FakeHttpServer::Reply late = FakeHttpServer::Reply::json(Json::object());
    // Three times the 20 s allowed below, so the test can pass only if the dialog does not wait
    // for this reply.
    late.delay = 60s;
    web.reply("/canva/disconnect", late);
    open();
    ASSERT_EQ(dialog->phase(), LinkingPhase::Linked);
    uitest::whenModal([](QWidget* modal) {
        if (QAbstractButton* yes = uitest::buttonWithText(modal, QStringLiteral("Déconnecter")))
            yes->click();
    });
    uitest::buttonWithText(dialog.get(), QStringLiteral("Déconnecter"))->click();
    // Long before the service answers: disconnected, the stored account forgotten.
    ASSERT_TRUE(waitUntil([&] { return dialog->phase() == LinkingPhase::Idle; }, 20s));
    EXPECT_TRUE(shows(QStringLiteral("Connecter mon compte Canva")) || uitest::buttonWithText(dialog.get(), QStringLiteral("Connecter mon compte Canva")));
    ASSERT_TRUE(waitUntil([&] { return !runTask(CanvaApi::saved()).has_value(); }));
    // The service was told all the same.
    ASSERT_TRUE(waitUntil([&] { return web.count("/canva/disconnect") == 1; }, 20s));
}

TEST_F(CanvaDialogTest, EditingAnItemWithoutALinkedAccount)
{
    // No account is linked in this test, so saving depends on the "old" connection stored in the
    // item.
    const Json stored{{"connection", "old"}, {"portrait", false}, {"design", "d-9"}, {"title", "Menu"},
                      {"kind", "images"}, {"pageCount", 4}, {"perPage", 10}, {"auto", true}};
    open(canvaItem(stored, 40));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Modifier le design Canva"));
    EXPECT_TRUE(shows(QStringLiteral("Design de cet élément : Menu")));
    EXPECT_TRUE(shows(QStringLiteral("Durée de l’élément : 40 s")));
    button(QStringLiteral("Vidéo (MP4)"))->click();
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Format de la vidéo")); }));
    ASSERT_TRUE(dialog->saveButton()->isEnabled());
    EXPECT_EQ(dialog->saveButton()->text(), QStringLiteral("Enregistrer"));
    dialog->saveButton()->click();
    ASSERT_TRUE(dialog->result());
    const Json cfg = dialog->result()->extra()["canva"];
    EXPECT_EQ(cfg["connection"], "old");
    EXPECT_EQ(cfg["kind"], "video");
    // The item holds no "quality", so a switch to video starts from the horizontal format.
    EXPECT_EQ(cfg["quality"], "horizontal_1080p");
    // The 40 s belonged to the images, 4 pages × 10 s. The video does not inherit them and starts
    // from 30.
    EXPECT_EQ(dialog->result()->durationSec(), 30);
    EXPECT_EQ(dialog->result()->id(), QStringLiteral("c-1"));
}

}  // namespace
