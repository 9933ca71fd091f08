/*
 * Drives the TikTok account card and its linking machine through connecting, confirming a code,
 * refreshing, cancelling and disconnecting, with no real network or browser. A test scripts the
 * web replies and stored links, opens the card, presses its buttons, then waits for a phase or
 * message of the machine. Results are read from both ends: the French text on the card, and what
 * reached the preferences, the secure store, the URL launcher and the fake service's request log.
 * Whatever the card should find at start has to be stored or scripted before open(), because
 * loading begins there. Most outcomes arrive through the event loop, so they are awaited rather
 * than checked at once.
 */
#include "config/app_config.h"
#include "services/tiktok_api.h"
#include "support/coro_test_helpers.h"
#include "support/fake_web_service.h"
#include "support/test_clock.h"
#include "support/test_platform.h"
#include "ui/busy_button.h"
#include "ui/material_button.h"
#include "ui/ui_test_helpers.h"
#include "widgets/linking_machine.h"
#include "widgets/tiktok_account_card.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// Preference keys for a link still being made and for a finished one. Tests look at their presence
// to tell whether a link was kept or forgotten.
const QString kPending = QStringLiteral("tiktok_pending_v1");
const QString kSaved = QStringLiteral("tiktok_connection_v1");

// Gives a port that nobody answers on: the server takes one by listening, and as a local object it
// is gone once the number is returned. The disconnection test uses it to get no answer at all, as
// opposed to an error status.
int closedPort()
{
    FakeHttpServer server;
    server.listen();
    return server.port();
}

// The linking machine as the TikTok card runs it, against a fake web service
// over TLS, with poll timers run 100 times faster and a clock the test moves.
class TikTokCardTest : public ::testing::Test {
protected:
    // Default replies describe a link that starts well and then stays pending, so a test only
    // scripts what differs. They are in place before a card exists, and a later reply for the same
    // path takes over.
    TikTokCardTest()
    {
        LinkingMachine::setSpeedupForTesting(100);
        web.reply("/tiktok/start", Json{{"connection", "t-1"}, {"secret", "s3cret"},
                                        {"authorizeUrl", "https://auth.example/tiktok?x=1"}});
        web.reply("/tiktok/status", Json{{"state", "pending"}});
        web.reply("/tiktok/disconnect", Json::object());
    }
    // The card goes first, while the fakes it uses are still alive, and flushDeletes() then
    // handles objects left for deferred deletion. The speedup is static, so without the reset to 1
    // it would carry over into other tests of the same process.
    ~TikTokCardTest() override
    {
        card.reset();
        uitest::flushDeletes();
        LinkingMachine::setSpeedupForTesting(1);
    }

    // Kept apart from the constructor so that a test can store a link, move the clock or break a
    // fake first. Returns once loading is over, with the phase that the stored state led to. A
    // failed ASSERT here leaves only this helper, not the calling test.
    void open()
    {
        card = std::make_unique<TikTokAccountCard>();
        card->resize(500, 400);
        card->show();
        ASSERT_TRUE(waitUntil([&] { return machine()->phase() != LinkingPhase::Loading; }));
    }
    TikTokLinkingMachine* machine() const { return card->linking(); }
    bool waitPhase(LinkingPhase phase) { return waitUntil([&] { return machine()->phase() == phase; }); }

    // Stores a half-made link as if an earlier card had started it, so open() resumes it without a
    // press on the connect button. The id and secret match the default start reply.
    void storePending()
    {
        std::optional<TikTokConnection> link = TikTokConnection{"t-1", "s3cret", "", true, true};
        runTask(TikTokApi::savePending(link));
    }
    void storeLink(TikTokConnection link) { runTask(TikTokApi::save(std::optional(link))); }

    // Connects and waits until the card waits for the browser.
    void connectAndWait()
    {
        card->connectButton()->click();
        ASSERT_TRUE(waitPhase(LinkingPhase::Waiting));
    }

    // Members are destroyed in reverse order, so the platform, clock and web fakes, declared
    // before the card, outlive it.
    TestPlatform platform;
    TestClock clock;
    FakeWebService web;
    std::unique_ptr<TikTokAccountCard> card;
};

TEST_F(TikTokCardTest, LinksThroughTheBrowserAndTheCode)
{
    open();
    EXPECT_TRUE(uitest::showsText(card.get(), QStringLiteral("Non connecté.")));
    connectAndWait();

    // Comparing the whole list also proves that the browser was opened exactly once.
    EXPECT_EQ(platform.urlLauncher().openedUrls(), QList<QUrl>{QUrl("https://auth.example/tiktok?x=1")});
    // The interval is reported unscaled. With the speedup of 100, the real wait between polls is
    // about 30 ms.
    EXPECT_EQ(machine()->pollInterval(), 3s);
    EXPECT_TRUE(uitest::showsText(card.get(), QStringLiteral("Terminez la connexion dans le navigateur (page de TikTok), puis "
                                                     "revenez ici.")));
    // The link being made is stored, its secret in the secure store only.
    const QString pendingText = platform.preferences().getString(kPending).value_or(QString());
    // The preference text holds the id but not the secret, while pending() returns the secret as
    // well, so reading a link back joins the two stores.
    EXPECT_TRUE(pendingText.contains(QStringLiteral("t-1")));
    EXPECT_FALSE(pendingText.contains(QStringLiteral("s3cret")));
    EXPECT_EQ(runTask(TikTokApi::pending())->secret, QStringLiteral("s3cret"));

    // "confirm" opens the code step and stops polling for good.
    web.reply("/tiktok/status", Json{{"state", "confirm"}});
    ASSERT_TRUE(waitPhase(LinkingPhase::Confirm));
    EXPECT_FALSE(machine()->isTimerRunning());
    const int polls = web.count("/tiktok/status");
    // At about 30 ms per poll, 200 ms would leave room for some six more requests if polling had
    // gone on.
    processEventsFor(200ms);
    EXPECT_EQ(web.count("/tiktok/status"), polls);

    // Five digits are refused here; two groups of three are sent as six digits.
    card->codeField()->setText(QStringLiteral("12345"));
    uitest::buttonWithText(card.get(), QStringLiteral("Valider"))->click();
    EXPECT_EQ(machine()->message(), QStringLiteral("Le code a 6 chiffres."));
    EXPECT_EQ(web.count("/tiktok/confirm"), 0);

    web.reply("/tiktok/confirm", Json::object());
    // Scripted before the code is sent, because the refresh runs by itself right after the
    // confirmation and would otherwise still read "confirm".
    web.reply("/tiktok/status", Json{{"state", "connected"}, {"name", "Mairie"}, {"canList", false}});
    card->codeField()->setText(QStringLiteral("123 456"));
    // The Return key is the second way to submit; the refused code above went through the button.
    QTest::keyClick(card->codeField(), Qt::Key_Return);
    ASSERT_TRUE(waitPhase(LinkingPhase::Linked));
    EXPECT_EQ(web.bodies("/tiktok/confirm").at(0),
              Json({{"connection", "t-1"}, {"secret", "s3cret"}, {"code", "123456"}}));
    EXPECT_TRUE(card->codeField()->text().isEmpty());

    // The refresh that follows brings the name and the rights, and stores them.
    ASSERT_TRUE(waitUntil([&] { return uitest::showsText(card.get(), QStringLiteral("Compte TikTok : Mairie")); }));
    // The reply denies canList and leaves out canUpload. A right that is missing counts as
    // granted, hence (false, true).
    EXPECT_TRUE(uitest::showsText(card.get(), TikTokAccountCard::rightsLine(false, true)));
    EXPECT_FALSE(platform.preferences().contains(kPending));
    // The card can show the new rights before they are stored, so the stored copy is read again
    // until canList is false. The first operand guards against an empty result.
    ASSERT_TRUE(waitUntil([&] {
        const auto saved = runTask(TikTokApi::saved());
        return saved && !saved->canList;
    }));
    // The status reply carries no secret, so the refresh must keep the one already stored.
    EXPECT_EQ(runTask(TikTokApi::saved())->secret, QStringLiteral("s3cret"));
}

// A "connected" status skips the code step. The name is trimmed, so " Studio " shows as "Studio",
// and the absent canList counts as granted.
TEST_F(TikTokCardTest, ConnectedStatusWhileWaitingTakesTheNameAndRightsFromTheReply)
{
    open();
    web.reply("/tiktok/status", Json{{"state", "connected"}, {"name", " Studio "}, {"canUpload", false}});
    connectAndWait();
    ASSERT_TRUE(waitPhase(LinkingPhase::Linked));
    EXPECT_TRUE(uitest::showsText(card.get(), QStringLiteral("Compte TikTok : Studio")));
    EXPECT_TRUE(uitest::showsText(card.get(), TikTokAccountCard::rightsLine(true, false)));
    EXPECT_EQ(card->connection()->canUpload, false);
}

TEST_F(TikTokCardTest, StartRepliesThatCannotBeUsedStoreNothing)
{
    // An empty message marks the case whose text contains the service's host, which is known only
    // at run time; it is checked by its beginning instead. The first two cases answer 200 yet are
    // refused for their content, so the error text shows 200.
    const struct {
        const char* name;
        Json body;
        int status;
        QString message;
    } cases[] = {
        {"plain http address", Json{{"connection", "t-1"}, {"secret", "s"}, {"authorizeUrl", "http://auth.example"}},
         200, QStringLiteral("Erreur du site (200).")},
        {"no secret", Json{{"connection", "t-1"}, {"authorizeUrl", "https://auth.example"}}, 200,
         QStringLiteral("Erreur du site (200).")},
        {"not configured", Json{{"error", "not_configured"}}, 503, QString()},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        web.reply("/tiktok/start", c.body, c.status);
        card->connectButton()->click();
        ASSERT_TRUE(waitUntil([&] { return machine()->message().has_value(); }));
        if (!c.message.isEmpty())
            EXPECT_EQ(machine()->message(), c.message);
        else
            EXPECT_TRUE(machine()->message()->contains(QStringLiteral("TikTok n’est pas encore activé sur ") + web.host()));
        EXPECT_EQ(machine()->phase(), LinkingPhase::Idle);
        EXPECT_FALSE(platform.preferences().contains(kPending));
        EXPECT_TRUE(platform.urlLauncher().openedUrls().isEmpty());
        // The message is the sign that an attempt has ended. Left in place, it would satisfy the
        // next round's wait before that round's reply had come.
        machine()->setMessage(std::nullopt);
    }
}

TEST_F(TikTokCardTest, TwoQuickPressesStartOneLink)
{
    // The 200 ms delay keeps the first start request open while the second press and the direct
    // call are made.
    web.replyLate("/tiktok/start",
                  Json{{"connection", "t-1"}, {"secret", "s3cret"}, {"authorizeUrl", "https://auth.example/t"}}, 200ms);
    open();
    card->connectButton()->click();
    EXPECT_FALSE(card->connectButton()->isEnabled());
    card->connectButton()->click();
    // A disabled Qt button ignores click(), so calling the machine directly checks that it refuses
    // a second start by itself, whatever the button does.
    machine()->connectLink();
    ASSERT_TRUE(waitPhase(LinkingPhase::Waiting));
    EXPECT_EQ(web.count("/tiktok/start"), 1);
}

TEST_F(TikTokCardTest, BrowserThatDoesNotOpenDropsTheHalfMadeLink)
{
    platform.urlLauncher().setResult(false);
    open();
    card->connectButton()->click();
    // The message alone is not enough: the machine must also have finished its work before the
    // phase and both stores are checked.
    ASSERT_TRUE(waitUntil([&] { return machine()->message().has_value() && !machine()->isBusy(); }));
    EXPECT_EQ(machine()->message(), QStringLiteral("Impossible d’ouvrir le navigateur."));
    EXPECT_EQ(machine()->phase(), LinkingPhase::Idle);
    EXPECT_FALSE(platform.preferences().contains(kPending));
    EXPECT_TRUE(platform.secureStore().entries().isEmpty());
    ASSERT_TRUE(web.waitForCount("/tiktok/disconnect", 1));
    // The service is told to drop the link with the same id and secret that it gave out at the
    // start.
    EXPECT_EQ(web.bodies("/tiktok/disconnect").at(0), Json({{"connection", "t-1"}, {"secret", "s3cret"}}));
}

// The start request succeeds, but the secret cannot be stored. The browser therefore stays closed,
// and the link just made is given up on the service too.
TEST_F(TikTokCardTest, NoSecureStoreMeansNoLinkAndAFrenchMessage)
{
    platform.secureStore().setUnavailable(true);
    open();
    card->connectButton()->click();
    ASSERT_TRUE(waitUntil([&] { return machine()->message().has_value(); }));
    EXPECT_TRUE(machine()->message()->startsWith(QStringLiteral("Le trousseau sécurisé est indisponible.")));
    EXPECT_EQ(machine()->phase(), LinkingPhase::Idle);
    EXPECT_TRUE(platform.urlLauncher().openedUrls().isEmpty());
    EXPECT_FALSE(platform.preferences().contains(kPending));
    EXPECT_TRUE(web.waitForCount("/tiktok/disconnect", 1));
}

TEST_F(TikTokCardTest, WrongCodesThenTooManyAttempts)
{
    storePending();
    web.reply("/tiktok/status", Json{{"state", "confirm"}});
    open();
    ASSERT_TRUE(waitPhase(LinkingPhase::Confirm));

    web.reply("/tiktok/confirm", Json{{"error", "bad_code"}, {"left", 2}}, 400);
    card->codeField()->setText(QStringLiteral("111111"));
    uitest::buttonWithText(card.get(), QStringLiteral("Valider"))->click();
    // A wrong code leaves the phase at Confirm, so the message is the only change to wait for. Its
    // count of 2 comes from "left" in the reply, and the typed code stays so that it can be
    // corrected.
    ASSERT_TRUE(waitUntil([&] { return machine()->message().has_value(); }));
    EXPECT_EQ(machine()->message(), QStringLiteral("Code incorrect : vérifiez le code affiché dans le navigateur "
                                                   "(2 essais restants)."));
    EXPECT_EQ(machine()->phase(), LinkingPhase::Confirm);
    EXPECT_EQ(card->codeField()->text(), QStringLiteral("111111"));

    web.reply("/tiktok/confirm", Json{{"error", "unknown_connection"}}, 403);
    // Sends the same 111111 again. This time the service no longer knows the link, which ends the
    // attempt: the field is emptied and the pending link removed.
    uitest::buttonWithText(card.get(), QStringLiteral("Valider"))->click();
    ASSERT_TRUE(waitPhase(LinkingPhase::Idle));
    EXPECT_EQ(machine()->message(), QStringLiteral("Trop d’essais : recommencez la connexion."));
    EXPECT_TRUE(card->codeField()->text().isEmpty());
    EXPECT_TRUE(web.waitForCount("/tiktok/disconnect", 1));
    EXPECT_TRUE(waitUntil([&] { return !platform.preferences().contains(kPending); }));
}

TEST_F(TikTokCardTest, WaitingEndsAfterThirtyMinutesCountedFromThisShowing)
{
    storePending();
    clock.advance(31min);  // started long before: the limit counts from the card's wait
    open();
    ASSERT_EQ(machine()->phase(), LinkingPhase::Waiting);
    ASSERT_TRUE(web.waitForCount("/tiktok/status", 1));

    clock.advance(30min);  // exactly 30 minutes still polls
    const int polls = web.count("/tiktok/status");
    // Two more requests are awaited because one may already have been under way when the clock
    // moved; the second must come from a poll made at exactly 30 minutes.
    ASSERT_TRUE(web.waitForCount("/tiktok/status", polls + 2));
    EXPECT_EQ(machine()->phase(), LinkingPhase::Waiting);

    // One millisecond past 30 minutes ends the wait, so the limit itself still belongs to the
    // allowed time.
    clock.advance(1ms);
    ASSERT_TRUE(waitPhase(LinkingPhase::Idle));
    EXPECT_EQ(machine()->message(), QStringLiteral("Temps dépassé : recommencez la connexion."));
    EXPECT_TRUE(web.waitForCount("/tiktok/disconnect", 1));
    EXPECT_TRUE(waitUntil([&] { return !platform.preferences().contains(kPending); }));
}

TEST_F(TikTokCardTest, CancelWhileAStatusRequestWaitsIgnoresItsLateReply)
{
    web.replyLate("/tiktok/status", Json{{"state", "connected"}}, 300ms);
    open();
    connectAndWait();
    // Cancelling has to happen while a request is open, otherwise there would be no late reply to
    // ignore.
    ASSERT_TRUE(waitUntil([&] { return machine()->isPolling(); }));
    auto* cancel = uitest::buttonWithText(card.get(), QStringLiteral("Annuler"));
    ASSERT_TRUE(cancel->isVisible() && cancel->isEnabled());
    cancel->click();
    EXPECT_EQ(machine()->phase(), LinkingPhase::Idle);
    EXPECT_FALSE(machine()->message().has_value());
    // Longer than the 300 ms delay, so the "connected" reply has had time to arrive. It must
    // neither change the phase nor save a link.
    processEventsFor(500ms);
    EXPECT_EQ(machine()->phase(), LinkingPhase::Idle);
    EXPECT_FALSE(runTask(TikTokApi::saved()).has_value());
    EXPECT_GE(web.count("/tiktok/disconnect"), 1);
}

TEST_F(TikTokCardTest, GoneStatesEndTheWaitWithTheirText)
{
    const struct {
        const char* state;
        QString message;
    } cases[] = {
        {"denied", QStringLiteral("Accès non accordé dans TikTok (laissez activées les autorisations demandées).")},
        {"expired", QStringLiteral("La connexion n’a pas abouti : recommencez.")},
        {"revoked", QStringLiteral("La connexion n’a pas abouti : recommencez.")},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // Puts "pending" back, since the previous round left an ending state that could finish the
        // new wait before Waiting is seen. One card serves all rounds, which also shows that a new
        // attempt can follow a failed one.
        web.reply("/tiktok/status", Json{{"state", "pending"}});
        connectAndWait();
        web.reply("/tiktok/status", Json{{"state", c.state}});
        ASSERT_TRUE(waitPhase(LinkingPhase::Idle));
        EXPECT_EQ(machine()->message(), c.message);
    }
}

// A missing name and a blank one both fall back to "Compte TikTok", which is why the account line
// repeats these words.
TEST_F(TikTokCardTest, RightsLinesAndNameFallback)
{
    const struct {
        Json reply;
        QString account;
        QString rights;
    } cases[] = {
        {Json{{"state", "connected"}}, QStringLiteral("Compte TikTok : Compte TikTok"),
         QStringLiteral("Vidéos sur vos écrans et envoi en brouillon autorisés.")},
        {Json{{"state", "connected"}, {"name", "  "}, {"canList", false}, {"canUpload", false}},
         QStringLiteral("Compte TikTok : Compte TikTok"),
         QStringLiteral("Envoi en brouillon autorisé. Affichage de vos vidéos non autorisé : pour l’ajouter, "
                        "déconnectez puis reconnectez TikTok.")},
        {Json{{"state", "connected"}, {"name", "Mairie"}, {"canUpload", false}},
         QStringLiteral("Compte TikTok : Mairie"),
         QStringLiteral("Vidéos sur vos écrans autorisées. Envoi vers TikTok non autorisé : pour l’ajouter, "
                        "déconnectez puis reconnectez TikTok, puis rouvrez « Mes publications » dans vos programmes "
                        "et renvoyez-les à vos écrans.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account.toStdString());
        // The stored link starts with both rights and no name, so a denied right or a real name on
        // the card can only come from the refresh.
        storeLink(TikTokConnection{"t-1", "s3cret", "", true, true});
        web.reply("/tiktok/status", c.reply);
        open();
        ASSERT_TRUE(waitUntil([&] { return uitest::showsText(card.get(), c.rights); }));
        EXPECT_TRUE(uitest::showsText(card.get(), c.account));
        // Released before the next round, since open() builds the new card before its assignment
        // frees the old one, and two cards would then share the stores.
        card.reset();
        uitest::flushDeletes();
    }
}

TEST_F(TikTokCardTest, LinkLostOnRefreshForgetsIt)
{
    storeLink(TikTokConnection{"t-1", "s3cret", "Mairie", true, true});
    web.reply("/tiktok/status", Json{{"error", "revoked"}}, 403);
    open();
    ASSERT_TRUE(waitPhase(LinkingPhase::Idle));
    EXPECT_EQ(machine()->message(), QStringLiteral("TikTok n’est plus relié (accès retiré ou connexion trop ancienne) "
                                                   ": connectez-le de nouveau."));
    // The phase changes first and the stores may follow, so both removals are awaited: the saved
    // entry and its secret.
    EXPECT_TRUE(waitUntil([&] { return !platform.preferences().contains(kSaved); }));
    EXPECT_TRUE(waitUntil([&] { return platform.secureStore().entries().isEmpty(); }));
}

TEST_F(TikTokCardTest, DisconnectionForgetsOnAnyAnswerAndKeepsWithoutOne)
{
    storeLink(TikTokConnection{"t-1", "s3cret", "Mairie", true, true});
    web.reply("/tiktok/status", Json{{"state", "connected"}});
    open();
    ASSERT_EQ(machine()->phase(), LinkingPhase::Linked);

    // No answer: the link stays, with the message.
    const QString deadHost = QStringLiteral("127.0.0.1:%1").arg(closedPort());
    // Sends the disconnection to a port without a listener, so no HTTP status comes back.
    AppConfig::setOverride(QStringLiteral("web_service_host"), QStringLiteral("https://") + deadHost);
    QString asked;
    // The handler is set before the press that opens the dialog. It collects the label texts in
    // "asked" and then confirms.
    uitest::whenModal([&](QWidget* dialog) {
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            asked += label->text() + QLatin1Char('\n');
        uitest::buttonWithText(dialog, QStringLiteral("Déconnecter"))->click();
    });
    card->disconnectButton()->click();
    ASSERT_TRUE(waitUntil([&] { return machine()->message().has_value(); }));
    EXPECT_TRUE(asked.contains(QStringLiteral("Déconnecter TikTok ?")));
    EXPECT_EQ(machine()->message(),
              QStringLiteral("Pas de connexion Internet : la déconnexion n’a pas pu être faite. Réessayez."));
    EXPECT_EQ(machine()->phase(), LinkingPhase::Linked);
    EXPECT_TRUE(platform.preferences().contains(kSaved));

    // "Annuler" in the dialog changes nothing.
    AppConfig::setOverride(QStringLiteral("web_service_host"), QStringLiteral("https://") + web.host());
    uitest::whenModal([](QWidget* dialog) { uitest::buttonWithText(dialog, QStringLiteral("Annuler"))->click(); });
    card->disconnectButton()->click();
    processEventsFor(300ms);
    // Zero covers both steps so far: the first attempt went to the dead host, and the cancelled
    // dialog sent nothing.
    EXPECT_EQ(web.count("/tiktok/disconnect"), 0);

    // An error status still removes the link.
    web.reply("/tiktok/disconnect", Json{{"error", "unknown_connection"}}, 500);
    uitest::whenModal([](QWidget* dialog) { uitest::buttonWithText(dialog, QStringLiteral("Déconnecter"))->click(); });
    card->disconnectButton()->click();
    // Even a 500 counts as an answer, so the saved link is erased and no message is shown, unlike
    // the unanswered attempt above.
    ASSERT_TRUE(waitPhase(LinkingPhase::Idle));
    EXPECT_FALSE(machine()->message().has_value());
    EXPECT_FALSE(platform.preferences().contains(kSaved));
    // "asked" was filled only by the first dialog, while the override pointed to the dead host, so
    // that is the host its text names.
    EXPECT_TRUE(asked.contains(QStringLiteral("la connexion est effacée de ") + deadHost
                               + QStringLiteral(". Vos vidéos déjà en ligne restent en place.")));
}

}  // namespace
