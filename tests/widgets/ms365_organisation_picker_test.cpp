/*
 * Drives the organisation picker from opening to unlinking against a fake web service, a clock the
 * tests move, and a test platform for preferences, clipboard and browser. Tests prepare the stored
 * organisations or a started link first, then open the picker, then change the service's replies
 * or the time and wait on the event loop for the effect. Two lists collect what the picker tells
 * its host, the chosen organisation and the ones unlinked, and their full contents show both
 * missing and surplus reports. The linking machine inside the picker is watched through its phase,
 * message and poll interval.
 */
#include "config/app_config.h"
#include "services/ms365_api.h"
#include "support/coro_test_helpers.h"
#include "support/fake_web_service.h"
#include "support/test_clock.h"
#include "support/test_platform.h"
#include "ui/busy_button.h"
#include "ui/ui_test_helpers.h"
#include "widgets/linking_machine.h"
#include "widgets/ms365_organisation_picker.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// Tests look for this key once a link has ended or expired, to see that nothing is left to resume.
const QString kPending = QStringLiteral("ms365_pending_v1");

// A cleared choice becomes the entry "none", so it can be told apart from no report at all, which
// adds nothing to the list.
QString idOf(const std::optional<Ms365Connection>& organisation)
{
    return organisation ? organisation->id : QStringLiteral("none");
}

// The secret is derived from the id, so a request body can be checked against it: "o-new" has
// "o-new-secret".
Ms365Connection organisation(const QString& id, const QString& key, const QString& name, QStringList domains)
{
    return Ms365Connection{id, id + QStringLiteral("-secret"), key, name, std::move(domains)};
}

class Ms365PickerTest : public ::testing::Test {
protected:
    Ms365PickerTest()
    {
        // The factor is shared by all machines in the process, so it is set before a picker exists
        // and put back in the destructor. pollInterval still reports the unscaled 4 or 30 seconds.
        LinkingMachine::setSpeedupForTesting(100);
        web.reply("/ms365/start", Json{{"connection", "o-new"}, {"secret", "new-secret"},
                                       {"authorizeUrl", "https://login.example/ms365"}});
        // "pending" is the neutral answer: a started link goes on waiting and stored organisations
        // stay as they are. Tests replace it when they need a change.
        web.reply("/ms365/status", Json{{"state", "pending"}});
        web.reply("/ms365/disconnect", Json::object());
    }
    ~Ms365PickerTest() override
    {
        // The picker's callbacks write to changes and unlinked, which are declared after it and so
        // would be destroyed before it. Destroying it here, then flushing deferred deletions, ends
        // it while the lists, the web service and the platform still exist.
        picker.reset();
        uitest::flushDeletes();
        LinkingMachine::setSpeedupForTesting(1);
    }

    // The order of the list matters: when two organisations own a domain, the one stored first is
    // chosen.
    void keep(const QList<Ms365Connection>& organisations)
    {
        for (const Ms365Connection& organisation : organisations)
            runTask(Ms365Api::keep(organisation));
    }
    // Leaves a link as if it had been started `age` ago, by dating it back from the test clock.
    // Must run before open(), which is where a stored link is resumed or dropped.
    void storePending(std::chrono::milliseconds age)
    {
        std::optional<Ms365Connection> link = organisation("o-new", "", "", {});
        const std::optional<QDateTime> started = clock.now().addMSecs(-age.count());
        runTask(Ms365Api::savePending(link, QStringLiteral("https://login.example/ms365"), started));
    }

    // Opens a picker with empty report lists and returns once its first report is due. A null id
    // lets the mail address choose; a given id is the host's saved choice.
    void open(std::optional<QString> id, const QString& mail)
    {
        changes.clear();
        unlinked.clear();
        // The new picker is built before the assignment would destroy an old one, so tests that
        // open more than once reset the pointer first.
        picker = std::make_unique<Ms365OrganisationPicker>(
            std::move(id), mail, [this](std::optional<Ms365Connection> chosen) { changes << idOf(chosen); },
            [this](QString gone) { unlinked << gone; });
        picker->resize(600, 400);
        picker->show();
        // The stored organisations are read asynchronously, so nothing can be checked while the
        // machine is loading. A failure here leaves this helper but not the test that called it.
        ASSERT_TRUE(waitUntil([&] { return machine()->phase() != LinkingPhase::Loading; }));
        // The first choice is reported after the first frame, not from the constructor; these few
        // milliseconds let it arrive.
        processEventsFor(20ms);
    }
    Ms365LinkingMachine* machine() const { return picker->linking(); }
    // Runs the event loop until the phase is reached or the wait gives up, so callers must check
    // the result.
    bool waitPhase(LinkingPhase phase) { return waitUntil([&] { return machine()->phase() == phase; }); }
    QAbstractButton* button(const QString& text) const { return uitest::buttonWithText(picker.get(), text); }

    TestPlatform platform;
    TestClock clock;
    FakeWebService web;
    std::unique_ptr<Ms365OrganisationPicker> picker;
    // Ids in the order they were reported, with repeats kept.
    QStringList changes;
    QStringList unlinked;
};

TEST_F(Ms365PickerTest, TheMailAddressPicksTheOrganisationAfterTheFirstFrame)
{
    // The first two share "mairie.fr", which tests the order, and the third has a domain but no
    // screen key, which must keep it from matching.
    keep({organisation("o-1", "K1", "Mairie", {"mairie.fr"}), organisation("o-2", "K2", "Lycée", {"mairie.fr", "lycee.fr"}),
          organisation("o-3", "", "Sans clé", {"ecole.fr"})});
    web.reply("/ms365/status", Json{{"state", "pending"}});
    const struct {
        const char* mail;
        QString chosen;
    } cases[] = {
        {"salle@ Mairie.FR ", QStringLiteral("o-1")},  // first of two owners, case and blanks ignored
        {"salle@lycee.fr", QStringLiteral("o-2")},
        {"salle@ecole.fr", QStringLiteral("none")},   // an organisation without a screen key never matches
        {"sans-arobase", QStringLiteral("none")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mail);
        open(std::nullopt, QString::fromUtf8(c.mail));
        // One report is expected on every opening, even when the address matches nothing: then it
        // is "none".
        EXPECT_EQ(changes, QStringList{c.chosen});
        EXPECT_EQ(idOf(picker->selection()), c.chosen);
        // Destroyed before the next round, so that no report of this picker can reach the lists
        // once they are cleared.
        picker.reset();
    }
}

TEST_F(Ms365PickerTest, ShowsTheChoiceTheWarningAndTheButtons)
{
    // Four domains, one more than the warning below lists. The label of the choice names just the
    // first.
    keep({organisation("o-1", "K1", "Mairie", {"mairie.fr", "ville.fr", "cantine.fr", "autre.fr"})});
    web.reply("/ms365/status", Json{{"state", "pending"}});
    open(std::nullopt, QStringLiteral("salle@mairie.fr"));
    EXPECT_TRUE(uitest::showsText(picker.get(), QStringLiteral("✔ Mairie (mairie.fr)")));
    EXPECT_TRUE(button(QStringLiteral("Relier une autre organisation"))->isVisible());
    EXPECT_TRUE(button(QStringLiteral("Délier"))->isVisible());

    // An address elsewhere: the choice stays (chosen by the operator), with a warning.
    picker->organisationList()->activated(0);
    // The activated signal emitted just above stands for a choice by hand; Qt does not send it
    // when code sets the index. Without that step the choice would be automatic and the new
    // address would clear it instead of raising the warning.
    picker->setMailAddress(QStringLiteral("salle@ailleurs.fr"));
    EXPECT_TRUE(uitest::showsText(picker.get(), QStringLiteral("Attention : l’adresse n’est pas dans un domaine de cette "
                                                       "organisation (mairie.fr, ville.fr, cantine.fr).")));
    // The picker has to be opened again after the removal, which goes to the store directly and
    // not through the widget.
    picker.reset();

    // Nothing linked: the explanation naming the site, and the filled button.
    runTask(Ms365Api::remove(QStringLiteral("o-1")));
    open(std::nullopt, QStringLiteral("salle@mairie.fr"));
    EXPECT_TRUE(uitest::showsText(picker.get(), QStringLiteral("Une seule fois par organisation : l’administrateur Microsoft "
                                                       "365 du client relie Vorlane Tamblorin (connexion avec son "
                                                       "compte professionnel, puis « Accepter »). Le site ")
                                            + web.host()
                                            + QStringLiteral(" garde cette connexion ; aucun mot de passe n’est "
                                                             "demandé ici.")));
    EXPECT_TRUE(button(QStringLiteral("Relier Microsoft 365"))->isVisible());
    // The button exists but is hidden, so it is found by its text and then checked for visibility.
    EXPECT_FALSE(button(QStringLiteral("Délier"))->isVisible());
}

// With the web service's host unset, the explanation names the setting to
// fill in instead of leaving a hole in its sentence.
TEST_F(Ms365PickerTest, WithoutAHostTheExplanationNamesTheSetting)
{
    // Set before opening, so the explanation is built without a host from the start.
    AppConfig::setOverride(QStringLiteral("web_service_host"), QString());
    open(std::nullopt, QStringLiteral("salle@mairie.fr"));
    EXPECT_TRUE(uitest::showsText(picker.get(), QStringLiteral("Une seule fois par organisation : l’administrateur Microsoft "
                                                       "365 du client relie Vorlane Tamblorin (connexion avec son "
                                                       "compte professionnel, puis « Accepter »). Le site du service "
                                                       "en ligne (réglage « web_service_host », à renseigner) garde "
                                                       "cette connexion ; aucun mot de passe n’est demandé ici.")));
}

TEST_F(Ms365PickerTest, AnOrganisationLinkedElsewhereIsKeptAsItIs)
{
    keep({organisation("o-1", "K1", "Mairie", {"mairie.fr"})});
    open(QStringLiteral("o-far"), QStringLiteral("salle@mairie.fr"));
    // An id unknown on this device must not be reported as "none", as that would make the host
    // drop a link that still works elsewhere. The address matches o-1, yet the saved id wins over
    // it.
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_TRUE(picker->isMissing());
    EXPECT_TRUE(uitest::showsText(picker.get(), QStringLiteral("Organisation reliée depuis un autre appareil : gardée telle "
                                                       "quelle.")));
    EXPECT_TRUE(button(QStringLiteral("Relier ici"))->isVisible());
    QComboBox* list = picker->organisationList();
    ASSERT_TRUE(list->isVisible());
    // With no current index the combo box shows its placeholder text instead of an organisation.
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(list->placeholderText(), QStringLiteral("Ou choisir une organisation reliée ici"));

    // Choosing one in the list tells the host at once.
    list->activated(0);
    EXPECT_EQ(changes, QStringList{QStringLiteral("o-1")});
    // Choosing a stored organisation replaces the unknown id, so nothing is missing any more.
    EXPECT_FALSE(picker->isMissing());
}

TEST_F(Ms365PickerTest, OpeningRefreshesTheChosenAndTheIncompleteOrganisations)
{
    // The middle one has a secret but no key, name or domains, the state of a link whose details
    // have not arrived yet.
    keep({organisation("o-1", "K1", "Mairie", {"mairie.fr"}), organisation("o-2", "", "", {}),
          organisation("o-3", "K3", "Lycée", {"lycee.fr"})});
    // Answers according to the connection asked about: the incomplete one gets its details,
    // another one hears that it is connected but that consent was withdrawn.
    web.handle("/ms365/status", [](const FakeHttpServer::Request& request) {
        const QString id = QString::fromStdString(request.json().value("connection", ""));
        if (id == QStringLiteral("o-2")) {
            return FakeHttpServer::Reply::json(
                Json{{"state", "connected"}, {"screenKey", "K2"}, {"name", "École"}, {"domains", {"ECOLE.fr"}}});
        }
        return FakeHttpServer::Reply::json(Json{{"state", "connected"}, {"consent", false}});
    });
    open(std::nullopt, QStringLiteral("salle@ecole.fr"));
    // The address leads nowhere until the incomplete organisation gets its key: then it is adopted.
    ASSERT_TRUE(waitUntil([&] { return changes.size() == 2; }));
    // First the report at opening, when no domain matched, then the adoption once the refresh
    // brought "ecole.fr". The choice was still automatic, so the address was matched again.
    EXPECT_EQ(changes, QStringList({QStringLiteral("none"), QStringLiteral("o-2")}));
    EXPECT_EQ(picker->selection()->screenKey, QStringLiteral("K2"));
    // The service sent "ECOLE.fr"; domains are put in lower case when taken in, which is what lets
    // the address match.
    EXPECT_EQ(picker->selection()->domains, QStringList{QStringLiteral("ecole.fr")});
    // Leaves time for a surplus request to show up before the count is checked.
    processEventsFor(100ms);
    // Only the incomplete organisation was asked about (nothing was chosen at opening).
    EXPECT_EQ(web.count("/ms365/status"), 1);
    const QList<Ms365Connection> stored = runTask(Ms365Api::saved());
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored.last().id, QStringLiteral("o-2"));  // a refreshed organisation moves to the end
    picker.reset();

    // The chosen organisation is refreshed too; a withdrawn consent is said.
    open(QStringLiteral("o-3"), QStringLiteral("salle@lycee.fr"));
    // The message is the last visible effect of the refresh, so waiting for it also waits for the
    // second report.
    ASSERT_TRUE(waitUntil([&] { return machine()->message().has_value(); }));
    EXPECT_EQ(machine()->message(), QStringLiteral("L’administrateur Microsoft 365 de « Lycée (lycee.fr) » a retiré "
                                                   "l’autorisation de Vorlane Tamblorin : les écrans n’ont plus "
                                                   "l’agenda. Reliez l’organisation de nouveau."));
    // Reported once at opening and again after the refresh, with the same id: a withdrawn consent
    // warns but does not clear the choice.
    EXPECT_EQ(changes, QStringList({QStringLiteral("o-3"), QStringLiteral("o-3")}));
}

TEST_F(Ms365PickerTest, AGoneOrganisationIsForgottenAndTheChoiceFallsBack)
{
    // Both own the domain, so losing the first leaves a second match to fall back to.
    keep({organisation("o-1", "K1", "Mairie", {"mairie.fr"}), organisation("o-2", "K2", "Ville", {"mairie.fr"})});
    // "expired" ends the first organisation; "pending" leaves the second alone.
    web.handle("/ms365/status", [](const FakeHttpServer::Request& request) {
        const QString id = QString::fromStdString(request.json().value("connection", ""));
        return FakeHttpServer::Reply::json(Json{{"state", id == QStringLiteral("o-1") ? "expired" : "pending"}});
    });
    open(std::nullopt, QStringLiteral("salle@mairie.fr"));
    ASSERT_TRUE(waitUntil([&] { return unlinked.size() == 1; }));
    EXPECT_EQ(unlinked, QStringList{QStringLiteral("o-1")});
    // The choice moves straight from the first to the second, with no "none" reported in between.
    EXPECT_EQ(changes, QStringList({QStringLiteral("o-1"), QStringLiteral("o-2")}));
    EXPECT_EQ(machine()->message(),
              QStringLiteral("L’organisation « Mairie (mairie.fr) » n’est plus reliée : reliez-la de nouveau."));
    // The forgotten organisation is gone from the store too, so a later opening does not ask about
    // it again.
    EXPECT_EQ(runTask(Ms365Api::saved()).size(), 1);
}

TEST_F(Ms365PickerTest, APendingLinkIsResumedOrForgottenByItsAge)
{
    // The ages lie on either side of the two limits: up to 10 minutes polling runs every 4
    // seconds, after that every 30, and past 48 hours the link is dropped. The period is not used
    // for the dropped link.
    const struct {
        const char* name;
        std::chrono::milliseconds age;
        bool resumed;
        std::chrono::milliseconds period;
    } cases[] = {
        {"9 minutes", 9min, true, 4s},
        {"47 hours", 47h, true, 30s},
        {"49 hours", 49h, false, 0ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server outlives the rounds of this loop, so requests of the previous round would
        // otherwise count here.
        web.server().clearRequests();
        storePending(c.age);
        open(std::nullopt, QStringLiteral("salle@mairie.fr"));
        if (c.resumed) {
            EXPECT_EQ(machine()->phase(), LinkingPhase::Waiting);
            // One poll at once, then the timer at the period of the link's age.
            EXPECT_TRUE(web.waitForCount("/ms365/status", 1));
            // The period is waited for, not read at once, because the timer is set after the first
            // poll.
            EXPECT_TRUE(waitUntil([&] { return machine()->pollInterval() == c.period; }))
                << machine()->pollInterval().count();
        } else {
            EXPECT_EQ(machine()->phase(), LinkingPhase::Idle);
            EXPECT_FALSE(platform.preferences().contains(kPending));
            // Gives unwanted requests time to be sent. A link that is already too old at opening
            // is forgotten locally, without asking or telling the service, unlike one that expires
            // while the picker waits.
            processEventsFor(100ms);
            EXPECT_EQ(web.count("/ms365/disconnect"), 0);
            EXPECT_EQ(web.count("/ms365/status"), 0);
        }
        picker.reset();
    }
}

TEST_F(Ms365PickerTest, PollingSlowsDownAfterTenMinutesAndEndsAfterFortyEightHours)
{
    storePending(9min);
    open(std::nullopt, QStringLiteral("salle@mairie.fr"));
    ASSERT_TRUE(waitUntil([&] { return machine()->pollInterval() == 4s; }));
    // 9 + 1 = 10 minutes since the start, the point from which the slower period applies.
    clock.advance(1min);
    ASSERT_TRUE(waitUntil([&] { return machine()->pollInterval() == 30s; }));

    clock.advance(48h - 10min);  // exactly 48 hours since the start: still waiting
    // Counted after the clock moved, so one more request shows that polling goes on at exactly 48
    // hours.
    const int polls = web.count("/ms365/status");
    ASSERT_TRUE(web.waitForCount("/ms365/status", polls + 1));
    EXPECT_EQ(machine()->phase(), LinkingPhase::Waiting);
    // One second past the limit ends the wait: the limit itself still belongs to the valid time.
    clock.advance(1s);
    ASSERT_TRUE(waitPhase(LinkingPhase::Idle));
    EXPECT_EQ(machine()->message(), QStringLiteral("Lien de connexion expiré (48 heures) : recommencez."));
    // Here the service is told to drop the link, because the picker was following it when it ran
    // out.
    EXPECT_TRUE(web.waitForCount("/ms365/disconnect", 1));
}

TEST_F(Ms365PickerTest, LinkingWithHintsThenFinishedElsewhere)
{
    // Makes opening the browser fail. The link must still be saved and polled, since the operator
    // can open it elsewhere.
    platform.urlLauncher().setResult(false);
    open(std::nullopt, QStringLiteral("salle@mairie.fr"));
    // Removes the "none" reported at opening, so that later entries come from the linking.
    changes.clear();
    button(QStringLiteral("Relier Microsoft 365"))->click();
    ASSERT_TRUE(waitPhase(LinkingPhase::Waiting));
    // Polling runs although the browser did not open; the link can be copied instead.
    EXPECT_EQ(machine()->pollInterval(), 4s);
    EXPECT_EQ(machine()->message(),
              QStringLiteral("Impossible d’ouvrir le navigateur : copiez le lien et ouvrez-le vous-même."));
    button(QStringLiteral("Copier le lien"))->click();
    EXPECT_EQ(platform.clipboard().text(), QStringLiteral("https://login.example/ms365"));
    EXPECT_TRUE(button(QStringLiteral("Lien copié")));
    const auto pending = runTask(Ms365Api::pending());
    ASSERT_TRUE(pending);
    // The start is taken from the test clock at the click; the 10-minute and 48-hour limits are
    // measured from it.
    EXPECT_EQ(pending->started, clock.now());

    // States that explain a problem without ending the wait: the link stays usable, so a later
    // "connected" is still accepted below.
    const struct {
        const char* state;
        QString hint;
    } hints[] = {
        {"not_admin", QStringLiteral("Ce compte n’est pas administrateur Microsoft 365. Copiez le lien et envoyez-le "
                                     "à votre service informatique : il vous donnera le code affiché à la fin.")},
        {"denied", QStringLiteral("Autorisation refusée dans Microsoft 365. Rouvrez le lien pour recommencer.")},
    };
    for (const auto& h : hints) {
        web.reply("/ms365/status", Json{{"state", h.state}});
        // Each hint appears after the next poll has brought the new state, hence the wait.
        ASSERT_TRUE(waitUntil([&] { return uitest::showsText(picker.get(), h.hint); }));
        EXPECT_EQ(machine()->phase(), LinkingPhase::Waiting);
    }

    web.reply("/ms365/status",
              Json{{"state", "connected"}, {"screenKey", "KN"}, {"name", "Mairie"}, {"domains", {"mairie.fr"}}});
    ASSERT_TRUE(waitUntil([&] { return !changes.isEmpty(); }));
    // A newly linked organisation is chosen without the operator picking it, since its domain
    // matches the address.
    EXPECT_EQ(changes, QStringList{QStringLiteral("o-new")});
    EXPECT_EQ(machine()->phase(), LinkingPhase::Idle);
    EXPECT_FALSE(platform.preferences().contains(kPending));
    const QList<Ms365Connection> stored = runTask(Ms365Api::saved());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].screenKey, QStringLiteral("KN"));
    // The secret comes from the answer to the start request; the status answer does not contain
    // one, so it must have been kept through the wait.
    EXPECT_EQ(stored[0].secret, QStringLiteral("new-secret"));
    EXPECT_TRUE(uitest::showsText(picker.get(), QStringLiteral("✔ Mairie (mairie.fr)")));
}

TEST_F(Ms365PickerTest, TheCodeStepWithRetour)
{
    storePending(1min);
    // The very first poll after resuming says "confirm", so the code step opens without a click.
    web.reply("/ms365/status", Json{{"state", "confirm"}});
    open(std::nullopt, QStringLiteral("salle@mairie.fr"));
    ASSERT_TRUE(waitPhase(LinkingPhase::Confirm));

    // "Retour": waiting again, and a status still "confirm" keeps it waiting.
    button(QStringLiteral("Retour"))->click();
    // Going back takes effect at once, without a request to the service.
    EXPECT_EQ(machine()->phase(), LinkingPhase::Waiting);
    const int polls = web.count("/ms365/status");
    // Waits for two further polls, so that another "confirm" answer has had time to come in. If it
    // opened the code step again, the operator could not stay on the waiting page.
    ASSERT_TRUE(web.waitForCount("/ms365/status", polls + 2));
    EXPECT_EQ(machine()->phase(), LinkingPhase::Waiting);

    button(QStringLiteral("J’ai le code"))->click();
    ASSERT_EQ(machine()->phase(), LinkingPhase::Confirm);
    // One digit short: the check is made locally, so no request is sent.
    picker->codeField()->setText(QStringLiteral("12345"));
    button(QStringLiteral("Valider"))->click();
    EXPECT_EQ(machine()->message(), QStringLiteral("Le code a 6 chiffres."));
    EXPECT_EQ(web.count("/ms365/confirm"), 0);

    // A code the service no longer waits for keeps the code step.
    web.reply("/ms365/confirm", Json{{"error", "not_waiting"}}, 409);
    // The blank is dropped before the length check and before sending; the request body below
    // contains "123456".
    picker->codeField()->setText(QStringLiteral("123 456"));
    button(QStringLiteral("Valider"))->click();
    // The message alone would not do, as the one about six digits could still be there from the
    // first attempt.
    ASSERT_TRUE(waitUntil([&] { return !machine()->isBusy() && machine()->message(); }));
    EXPECT_EQ(machine()->message(), QStringLiteral("Le code n’est pas encore prêt : terminez d’abord la connexion dans "
                                                   "le navigateur."));
    EXPECT_EQ(machine()->phase(), LinkingPhase::Confirm);

    // The field still holds the code, so pressing the button again sends it a second time, now
    // with an accepting service.
    web.reply("/ms365/confirm", Json::object());
    web.reply("/ms365/status", Json{{"state", "connected"}, {"screenKey", "KN"}, {"domains", {"mairie.fr"}}});
    button(QStringLiteral("Valider"))->click();
    ASSERT_TRUE(waitPhase(LinkingPhase::Idle));
    // The last body is the accepted attempt. Its secret is the one storePending saved, not the one
    // in the fixture's start answer.
    EXPECT_EQ(web.bodies("/ms365/confirm").back(),
              Json({{"connection", "o-new"}, {"secret", "o-new-secret"}, {"code", "123456"}}));
    // The host is told once the stored organisations were read again, a few
    // turns of the event loop after the wait ended.
    ASSERT_TRUE(waitUntil([&] { return changes.size() == 2; }));
    EXPECT_EQ(changes, QStringList({QStringLiteral("none"), QStringLiteral("o-new")}));
    EXPECT_EQ(idOf(picker->selection()), QStringLiteral("o-new"));
}

// A poll asked before the code was typed and answered after it was accepted
// neither opens the code step again nor takes the new organisation away.
TEST_F(Ms365PickerTest, APollAnsweredAfterTheCodeWasAcceptedChangesNothing)
{
    storePending(1min);
    // Keeps the machine in the waiting phase at first, so that the code step can be entered by
    // hand while a poll is under way.
    web.reply("/ms365/status", Json{{"state", "pending"}});
    open(std::nullopt, QStringLiteral("salle@mairie.fr"));
    ASSERT_EQ(machine()->phase(), LinkingPhase::Waiting);

    // The next poll is answered late, with the state it had when asked.
    FakeWebService::Reply late = FakeWebService::Reply::json(Json{{"state", "confirm"}});
    // Long enough for the code to be typed, sent and accepted before this answer arrives.
    late.delay = 2s;
    web.reply("/ms365/status", late);
    const int polls = web.count("/ms365/status");
    // The slow request must have reached the server before the code step opens; otherwise there
    // would be no stale answer to test.
    ASSERT_TRUE(web.waitForCount("/ms365/status", polls + 1));

    button(QStringLiteral("J’ai le code"))->click();
    ASSERT_EQ(machine()->phase(), LinkingPhase::Confirm);
    web.reply("/ms365/confirm", Json::object());
    // Replaces the slow reply, so the status asked after the code is accepted comes back at once
    // and overtakes the earlier one.
    web.reply("/ms365/status", Json{{"state", "connected"}, {"screenKey", "KN"}, {"domains", {"mairie.fr"}}});
    picker->codeField()->setText(QStringLiteral("123456"));
    button(QStringLiteral("Valider"))->click();
    ASSERT_TRUE(waitUntil([&] { return changes.size() == 2; }));
    // The late answer has come.
    ASSERT_TRUE(waitUntil([&] { return !machine()->isPolling(); }, 10s));
    // The answer has arrived; this lets its effects, if there are any, run before the checks.
    processEventsFor(50ms);

    // A third entry would mean that the stale "confirm" had touched the choice.
    EXPECT_EQ(changes, QStringList({QStringLiteral("none"), QStringLiteral("o-new")}));
    EXPECT_EQ(machine()->phase(), LinkingPhase::Idle);
    EXPECT_FALSE(machine()->message().has_value());
    EXPECT_FALSE(platform.preferences().contains(kPending));
    const QList<Ms365Connection> stored = runTask(Ms365Api::saved());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].screenKey, QStringLiteral("KN"));
    // A stale answer must not be taken for a lost link either, which would end the connection just
    // made.
    EXPECT_EQ(web.count("/ms365/disconnect"), 0);
}

TEST_F(Ms365PickerTest, ACodeAcceptedWithoutAStatusKeepsTheOrganisationForLater)
{
    storePending(1min);
    web.reply("/ms365/status", Json{{"state", "confirm"}});
    open(std::nullopt, QStringLiteral("salle@mairie.fr"));
    ASSERT_TRUE(waitPhase(LinkingPhase::Confirm));
    web.reply("/ms365/confirm", Json::object());
    // The code is accepted but the details cannot be fetched, so the organisation exists at the
    // service while its key is unknown here.
    web.reply("/ms365/status", Json{{"error", "oops"}}, 500);
    picker->codeField()->setText(QStringLiteral("654321"));
    button(QStringLiteral("Valider"))->click();
    ASSERT_TRUE(waitUntil([&] { return machine()->message().has_value(); }));
    EXPECT_EQ(machine()->message(), QStringLiteral("Organisation reliée, mais le site n’a pas répondu : fermez et "
                                                   "rouvrez cette fenêtre."));
    EXPECT_EQ(machine()->phase(), LinkingPhase::Confirm);
    // Stored with its secret but without a key, it counts as incomplete, and incomplete
    // organisations are asked about again at the next opening. That is why the message advises
    // reopening.
    const QList<Ms365Connection> stored = runTask(Ms365Api::saved());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored[0].screenKey.isEmpty());
    // The link has done its work once the code is accepted; resuming it would ask for a code that
    // was already used.
    EXPECT_FALSE(platform.preferences().contains(kPending));
}

TEST_F(Ms365PickerTest, UnlinkingKeepsWithoutAnswerAndRemovesOnAnyAnswer)
{
    keep({organisation("o-1", "K1", "Mairie", {"mairie.fr"})});
    web.reply("/ms365/status", Json{{"state", "pending"}});
    open(std::nullopt, QStringLiteral("salle@mairie.fr"));
    // Lets the refresh made at opening finish while the service still answers, so it cannot mix
    // with the unlinking.
    processEventsFor(100ms);
    changes.clear();

    // Points requests at a local port that gives no answer, which stands for being offline.
    AppConfig::setOverride(QStringLiteral("web_service_host"), QStringLiteral("https://127.0.0.1:1"));
    QString asked;
    // Set up before the click that opens the dialog, since this callback is what reads and answers
    // it.
    uitest::whenModal([&](QWidget* dialog) {
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            asked += label->text();
        uitest::buttonWithText(dialog, QStringLiteral("Délier"))->click();
    });
    button(QStringLiteral("Délier"))->click();
    ASSERT_TRUE(waitUntil([&] { return machine()->message().has_value(); }));
    // The labels were joined without a separator, which is why the question mark is followed
    // directly by the next sentence.
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Délier cette organisation ?Les écrans qui affichent un agenda de "
                                                "« Mairie (mairie.fr) » ne l’afficheront plus")));
    EXPECT_EQ(machine()->message(),
              QStringLiteral("Pas de connexion Internet : l’organisation n’a pas pu être déliée. Réessayez."));
    // Without an answer nobody knows whether the service dropped the connection. The secret is
    // needed to try again, so the organisation stays and no report is made.
    EXPECT_EQ(runTask(Ms365Api::saved()).size(), 1);
    EXPECT_TRUE(changes.isEmpty());

    AppConfig::setOverride(QStringLiteral("web_service_host"), QStringLiteral("https://") + web.host());
    // Even a refusal counts as an answer: the service does not know this connection, so keeping it
    // here would serve nothing.
    web.reply("/ms365/disconnect", Json{{"error", "unknown_connection"}}, 403);
    uitest::whenModal([](QWidget* dialog) { uitest::buttonWithText(dialog, QStringLiteral("Délier"))->click(); });
    button(QStringLiteral("Délier"))->click();
    ASSERT_TRUE(waitUntil([&] { return !unlinked.isEmpty(); }));
    EXPECT_EQ(unlinked, QStringList{QStringLiteral("o-1")});
    EXPECT_EQ(changes, QStringList{QStringLiteral("none")});
    // The offline message of the first attempt must be gone after the successful one.
    EXPECT_FALSE(machine()->message().has_value());
    EXPECT_TRUE(runTask(Ms365Api::saved()).isEmpty());
    // Checked apart from the list of organisations, so that no secret stays behind in the secure
    // store.
    EXPECT_TRUE(platform.secureStore().entries().isEmpty());
}

TEST_F(Ms365PickerTest, AChangedAddressFollowsOnlyWhileTheChoiceIsAutomatic)
{
    keep({organisation("o-1", "K1", "Mairie", {"mairie.fr"}), organisation("o-2", "K2", "Lycée", {"lycee.fr"})});
    web.reply("/ms365/status", Json{{"state", "pending"}});
    open(std::nullopt, QStringLiteral("salle@mairie.fr"));
    picker->setMailAddress(QStringLiteral("salle@lycee.fr"));
    EXPECT_EQ(changes, QStringList{QStringLiteral("o-1")});  // told after the frame
    // The new match is reported with the next frame, not inside setMailAddress, so the event loop
    // has to run first.
    processEventsFor(20ms);
    EXPECT_EQ(changes, QStringList({QStringLiteral("o-1"), QStringLiteral("o-2")}));

    picker->organisationList()->activated(0);  // an explicit choice
    // This address belongs to the organisation just picked by hand, so the choice agrees with it
    // either way.
    picker->setMailAddress(QStringLiteral("salle@mairie.fr"));
    processEventsFor(20ms);
    EXPECT_EQ(changes.last(), QStringLiteral("o-1"));
    // The telling step: an automatic choice would now move to o-2, but one made by hand stays at
    // o-1.
    picker->setMailAddress(QStringLiteral("salle@lycee.fr"));
    processEventsFor(20ms);
    EXPECT_EQ(idOf(picker->selection()), QStringLiteral("o-1"));
}

}  // namespace
