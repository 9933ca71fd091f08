/*
 * Drives the social accounts screen through real widgets, with a fake web service answering its
 * requests and a test platform holding its preferences, and checks how the Facebook and Instagram
 * link behaves. A test usually prepares replies or a stored link, calls open(), clicks or waits,
 * then checks the visible text, the linking phase, the stored data and the requests received.
 * Linking runs asynchronously, so results are awaited with waitUntil instead of read at once.
 * Replies have to be set before the step that triggers the request, and a changed reply is how a
 * test moves the link to its next state.
 */
#include "widgets/social_accounts_screen.h"
#include "services/meta_api.h"
#include "support/coro_test_helpers.h"
#include "support/fake_web_service.h"
#include "support/test_clock.h"
#include "support/test_platform.h"
#include "ui/app_bar.h"
#include "ui/busy_button.h"
#include "ui/list_row.h"
#include "ui/page_stack.h"
#include "ui/ui_test_helpers.h"
#include "widgets/linking_machine.h"
#include "widgets/tiktok_account_card.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// Preference keys the tests look up, largely to see that an entry is gone. They must match the
// names the app stores under, since an outdated name would pass an absence check.
const QString kMetaPending = QStringLiteral("meta_pending_v1");
const QString kMetaSaved = QStringLiteral("meta_connection_v1");
const QString kNoPageChosen = QStringLiteral("Connecté. Choisissez la Page sur laquelle publier.");

// Builds one entry of the "pages" list in a status reply. Without the third argument the
// "instagram" key is still sent, as an empty string, which stands for a Page with no linked
// Instagram account.
Json page(const char* id, const char* name, const char* instagram = "")
{
    return Json{{"id", id}, {"name", name}, {"instagram", instagram}};
}

// GoogleTest builds a new fixture for each test, so replies, preferences and request counts start
// afresh. The speed-up is the exception: it is static, so the destructor has to put it back.
class SocialAccountsScreenTest : public ::testing::Test {
protected:
    SocialAccountsScreenTest()
    {
        LinkingMachine::setSpeedupForTesting(100);
        // By default the service accepts a start and then keeps answering "pending", so a link
        // stays in the Waiting phase until a test changes the status reply.
        web.reply("/meta/start", Json{{"connection", "m-1"}, {"secret", "meta-secret"},
                                      {"authorizeUrl", "https://auth.example/meta"}});
        web.reply("/meta/status", Json{{"state", "pending"}});
        web.reply("/tiktok/status", Json{{"state", "pending"}});
        web.reply("/meta/disconnect", Json::object());
    }
    ~SocialAccountsScreenTest() override
    {
        // The window goes first, and its deferred deletes are flushed, while the fake service,
        // clock and platform still exist for the widgets to use.
        window.reset();
        uitest::flushDeletes();
        LinkingMachine::setSpeedupForTesting(1);
    }

    // Can be called again within a test to simulate reopening the screen; screen then points to
    // the new one. Returns once the Meta card has left Loading, but a refresh of a stored link may
    // still be running.
    void open()
    {
        window = std::make_unique<PageStack>();
        // A plain page below the screen gives window->back() something to return to.
        window->setRoot(new QWidget);
        screen = new SocialAccountsScreen;
        window->push(screen);
        window->resize(700, 900);
        window->show();
        ASSERT_TRUE(waitUntil([&] { return meta()->phase() != LinkingPhase::Loading; }));
    }
    LinkingMachine* meta() const { return screen->metaCard()->machine(); }
    bool waitPhase(LinkingPhase phase) { return waitUntil([&] { return meta()->phase() == phase; }); }
    QAbstractButton* changePage() const
    {
        return uitest::buttonWithText(screen->metaCard(), QStringLiteral("Changer de Page"));
    }

    // Saves a finished link, so call it before open() for the screen to start out linked. With no
    // argument the link has no Page chosen. The connection and secret are the same as in the
    // default start reply.
    void storeLink(std::optional<MetaPage> chosen = std::nullopt)
    {
        std::optional<MetaConnection> link = MetaConnection{"m-1", "meta-secret", chosen};
        runTask(MetaApi::save(link));
    }

    TestPlatform platform;
    TestClock clock;
    FakeWebService web;
    std::unique_ptr<PageStack> window;
    SocialAccountsScreen* screen = nullptr;
};

TEST_F(SocialAccountsScreenTest, ShowsBothCardsNotLinked)
{
    open();
    EXPECT_EQ(screen->findChild<AppBar*>()->title(), QStringLiteral("Réseaux sociaux"));
    EXPECT_TRUE(uitest::showsText(screen, QStringLiteral("Reliez la Page Facebook de votre établissement (et son compte "
                                                 "Instagram professionnel) et votre compte TikTok : vos écrans "
                                                 "pourront afficher vos dernières publications, et vous pourrez "
                                                 "publier les photos et vidéos d’un programme.")));
    EXPECT_TRUE(uitest::showsText(screen->metaCard(), QStringLiteral("Il faut un compte Facebook qui gère la Page de votre "
                                                             "établissement. Pour Instagram, le compte doit être "
                                                             "professionnel et relié à cette Page.")));
    EXPECT_TRUE(uitest::buttonWithText(screen->metaCard(), QStringLiteral("Connecter Facebook et Instagram")));
    // open() waits for the Meta card only, so the TikTok card needs its own wait before its button
    // is checked.
    ASSERT_TRUE(waitUntil([&] { return screen->tiktokCard()->linking()->phase() == LinkingPhase::Idle; }));
    EXPECT_TRUE(uitest::buttonWithText(screen->tiktokCard(), QStringLiteral("Connecter TikTok")));
}

TEST_F(SocialAccountsScreenTest, MetaLinkedByPollingThenRefreshedWithItsPage)
{
    open();
    screen->metaCard()->connectButton()->click();
    ASSERT_TRUE(waitPhase(LinkingPhase::Waiting));
    // Changed only after Waiting is reached, so it is a later poll that finds the link connected.
    web.reply("/meta/status", Json{{"state", "connected"}, {"pages", Json::array({page("p-1", "Mairie", "mairie")})},
                                   {"page", "p-1"}});
    ASSERT_TRUE(waitUntil([&] { return uitest::showsText(screen->metaCard(), QStringLiteral("Page Facebook : Mairie")); }));
    EXPECT_TRUE(uitest::showsText(screen->metaCard(), QStringLiteral("Instagram : @mairie")));
    // With a single Page there is nothing to switch to, so the button exists but stays hidden.
    EXPECT_FALSE(changePage()->isVisible());
    EXPECT_FALSE(platform.preferences().contains(kMetaPending));
    // The card can show the Page before the link is stored with it, hence a wait rather than a
    // direct check.
    ASSERT_TRUE(waitUntil([&] {
        const auto saved = runTask(MetaApi::saved());
        return saved && saved->page && saved->page->id == QStringLiteral("p-1");
    }));
}

TEST_F(SocialAccountsScreenTest, BrowserFailureForgetsWithoutTellingTheService)
{
    platform.urlLauncher().setResult(false);
    open();
    screen->metaCard()->connectButton()->click();
    ASSERT_TRUE(waitUntil([&] { return meta()->message().has_value() && !meta()->isBusy(); }));
    EXPECT_EQ(meta()->message(), QStringLiteral("Impossible d’ouvrir le navigateur."));
    EXPECT_FALSE(platform.preferences().contains(kMetaPending));
    // Leaves time for an unwanted disconnect request to arrive; checking the count at once would
    // prove nothing.
    processEventsFor(200ms);
    EXPECT_EQ(web.count("/meta/disconnect"), 0);
}

TEST_F(SocialAccountsScreenTest, GoneStatesWhileWaiting)
{
    const struct {
        const char* state;
        QString message;
    } cases[] = {
        {"denied", QStringLiteral("Accès non accordé dans Facebook.")},
        {"no_page", QStringLiteral("Aucune Page Facebook n’a été autorisée : vous devez gérer la Page de votre "
                                   "établissement et la cocher pendant la connexion.")},
        {"error", QStringLiteral("La connexion n’a pas abouti : recommencez.")},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // The previous round left a final state in the reply. Without this reset the next link
        // could end before Waiting is seen.
        web.reply("/meta/status", Json{{"state", "pending"}});
        screen->metaCard()->connectButton()->click();
        ASSERT_TRUE(waitPhase(LinkingPhase::Waiting));
        web.reply("/meta/status", Json{{"state", c.state}});
        ASSERT_TRUE(waitPhase(LinkingPhase::Idle));
        EXPECT_TRUE(uitest::showsText(screen->metaCard(), c.message));
    }
}

TEST_F(SocialAccountsScreenTest, PageShownByTheRefresh)
{
    const struct {
        const char* name;
        Json reply;
        QString line;
        QString instagram;  // empty: no Instagram line
        bool changeButton;
        // Whether the refresh opens the Page choice by itself, with no click.
        bool choiceOpens;
    } cases[] = {
        {"one page, chosen", Json{{"state", "connected"}, {"pages", Json::array({page("p-1", "Mairie", "mairie")})},
                                  {"page", "p-1"}},
         QStringLiteral("Page Facebook : Mairie"), QStringLiteral("Instagram : @mairie"), false, false},
        {"page without Instagram",
         Json{{"state", "connected"}, {"pages", Json::array({page("p-1", "Mairie"), page("p-2", "École")})},
              {"page", "p-2"}},
         QStringLiteral("Page Facebook : École"),
         QStringLiteral("Pas de compte Instagram relié à cette Page (publication sur Facebook seulement)."), true,
         false},
        {"two pages, none chosen",
         Json{{"state", "connected"}, {"pages", Json::array({page("p-1", "Mairie"), page("p-2", "École")})},
              {"page", "p-9"}},
         kNoPageChosen, QString(), true, true},
        {"no pages reported", Json{{"state", "connected"}}, kNoPageChosen, QString(), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts with Mairie (p-1) stored, so the reply is seen to win: the second case
        // ends on École (p-2), and the last two show no chosen Page at all.
        storeLink(MetaPage{"p-1", "Mairie", "mairie", true});
        web.reply("/meta/status", c.reply);
        bool choiceOpened = false;
        if (c.choiceOpens) {
            // Set up before open(), because the dialog appears during the refresh that opening
            // starts.
            uitest::whenModal([&](QWidget* dialog) {
                choiceOpened = dialog->findChildren<ListRow*>().size() == 2;
                dialog->close();  // dismissed: nothing chosen
            });
        }
        open();
        ASSERT_TRUE(waitUntil([&] { return uitest::showsText(screen->metaCard(), c.line); }));
        if (c.choiceOpens)
            ASSERT_TRUE(waitUntil([&] { return choiceOpened; }));
        // Gives a late update or an unexpected dialog time to appear before the line is checked
        // again and no modal window may remain.
        processEventsFor(100ms);
        EXPECT_TRUE(uitest::showsText(screen->metaCard(), c.line));
        if (!c.instagram.isEmpty())
            EXPECT_TRUE(uitest::showsText(screen->metaCard(), c.instagram));
        EXPECT_EQ(changePage()->isVisible(), c.changeButton);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // The old screen must be gone before the next round changes the stored link and the reply.
        window.reset();
        uitest::flushDeletes();
    }
}

TEST_F(SocialAccountsScreenTest, ChoosingAPageSelectsItAtTheService)
{
    // No Page is stored and the reply names none, so with two Pages to pick from the choice opens
    // on its own.
    storeLink();
    web.reply("/meta/status", Json{{"state", "connected"},
                                   {"pages", Json::array({page("p-1", "Mairie", "mairie"), page("p-2", "École")})}});
    web.reply("/meta/select", Json::object());
    QStringList subtitles;
    uitest::whenModal([&](QWidget* dialog) {
        for (ListRow* row : dialog->findChildren<ListRow*>())
            subtitles << row->subtitle();
        // Rows follow the order of the reply, so index 1 is École, p-2, the id expected in the
        // select request below.
        dialog->findChildren<ListRow*>().at(1)->click();
    });
    open();
    ASSERT_TRUE(waitUntil([&] { return uitest::showsText(screen->metaCard(), QStringLiteral("Page Facebook : École")); }));
    EXPECT_EQ(subtitles, QStringList({QStringLiteral("Instagram : @mairie"),
                                      QStringLiteral("Pas d’Instagram relié à cette Page")}));
    EXPECT_EQ(web.bodies("/meta/select").at(0),
              Json({{"connection", "m-1"}, {"secret", "meta-secret"}, {"page", "p-2"}}));
    // The card may show the new Page while the request is still finishing, so the stored link is
    // read only once the machine is idle again.
    ASSERT_TRUE(waitUntil([&] { return !meta()->isBusy(); }));
    const auto saved = runTask(MetaApi::saved());
    ASSERT_TRUE(saved && saved->page);
    EXPECT_EQ(saved->page->id, QStringLiteral("p-2"));

    // A refused choice keeps the former Page and shows why; the buttons wait
    // while the request runs.
    FakeHttpServer::Reply refused = FakeHttpServer::Reply::json(Json{{"error", "no_page_selected"}}, 400);
    // Holds the answer back long enough for the busy state and the disabled buttons to be
    // observed.
    refused.delay = 200ms;
    web.reply("/meta/select", refused);
    // Picks Mairie, the Page not in use, so that École still showing afterwards proves the refusal
    // changed nothing.
    uitest::whenModal([](QWidget* dialog) { dialog->findChildren<ListRow*>().at(0)->click(); });
    changePage()->click();
    ASSERT_TRUE(waitUntil([&] { return meta()->isBusy(); }));
    EXPECT_FALSE(changePage()->isEnabled());
    EXPECT_FALSE(uitest::buttonWithText(screen->metaCard(), QStringLiteral("Déconnecter"))->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !meta()->isBusy(); }));
    EXPECT_EQ(meta()->message(), QStringLiteral("Choisissez d’abord la Page Facebook dans « Réseaux sociaux »."));
    EXPECT_TRUE(uitest::showsText(screen->metaCard(), QStringLiteral("Page Facebook : École")));
}

TEST_F(SocialAccountsScreenTest, RefreshWithoutAnswerKeepsTheLinkAndGoneForgetsIt)
{
    storeLink(MetaPage{"p-1", "Mairie", "mairie", true});
    // A server error says nothing about the link itself, so the stored Page stays on the card and
    // no message appears.
    web.reply("/meta/status", Json{{"error", "oops"}}, 502);
    open();
    processEventsFor(200ms);
    EXPECT_TRUE(uitest::showsText(screen->metaCard(), QStringLiteral("Page Facebook : Mairie")));
    EXPECT_FALSE(meta()->message().has_value());
    window.reset();
    uitest::flushDeletes();

    // The same "no_page" state gives another message here than while waiting for a new link: an
    // established link is reported as lost, and its stored entry is removed.
    web.reply("/meta/status", Json{{"state", "no_page"}});
    open();
    ASSERT_TRUE(waitPhase(LinkingPhase::Idle));
    EXPECT_EQ(meta()->message(), QStringLiteral("Facebook n’est plus relié (accès retiré ou connexion trop ancienne) "
                                                ": connectez-le de nouveau."));
    EXPECT_TRUE(waitUntil([&] { return !platform.preferences().contains(kMetaSaved); }));
}

TEST_F(SocialAccountsScreenTest, LeavingTheScreenStopsPollingAndKeepsThePendingLink)
{
    open();
    screen->metaCard()->connectButton()->click();
    ASSERT_TRUE(waitPhase(LinkingPhase::Waiting));
    // At least one poll must have happened, otherwise a count that stays still would not show that
    // polling stopped.
    ASSERT_TRUE(web.waitForCount("/meta/status", 1));
    window->back();
    uitest::flushDeletes();
    // Taken after the page is deleted, so any later increase would come from polling that outlived
    // the screen.
    const int polls = web.count("/meta/status");
    processEventsFor(200ms);
    EXPECT_EQ(web.count("/meta/status"), polls);
    EXPECT_TRUE(platform.preferences().contains(kMetaPending));

    // The next opening resumes the wait on it.
    open();
    // Waiting is reached without a click on connect, so it comes from the pending entry kept in
    // the preferences. The count is cumulative, and polls + 1 therefore requires a new request
    // from this screen.
    EXPECT_EQ(meta()->phase(), LinkingPhase::Waiting);
    EXPECT_TRUE(web.waitForCount("/meta/status", polls + 1));
}

}  // namespace
