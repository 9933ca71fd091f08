// The players' mail settings and outage alerts pages against fake players on
// 127.0.0.1: states read from "/info", request bodies key for key, the id
// check before a password leaves, and each row's message word for word.

#include "legal_board_fixture.h"

#include "editors/legal_board/legal_alerts_screen.h"
#include "editors/legal_board/legal_mail_settings_screen.h"
#include "services/local_store.h"
#include "support/fake_player.h"
#include "ui/choice_chip.h"
#include "ui/icon_button.h"
#include "ui/segmented_choice.h"
#include "ui/switch_row.h"

#include <QCheckBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace legaltest;

namespace {

// Expected in the row of a player that takes the request and never answers.
const QString kTimeout = QStringLiteral(
    "L'écran ne répond pas (délai dépassé). Vérifiez que le téléphone et l'écran sont sur le même réseau.");

// Sets up fake players and the pages that talk to them. A test first adds its players, then calls
// `openPage`, which stores the list and waits for the first reading. Row numbers on the page
// follow the order in which the players were added, so index 0 is the first one in `tick`,
// `firstLine` and `resultLine` alike.
class PlayersPageTest : public LegalEditorFixture {
protected:
    void SetUp() override
    {
        LegalEditorFixture::SetUp();
        DeviceApiTimeouts timeouts;
        // Connecting and sending keep two seconds, but an answer is awaited for 700 ms only, so a
        // player that stays silent costs a test less than a second.
        timeouts.legalSettings = {.connect = 2s, .send = 2s, .receive = 700ms};
        timeouts.legalMailTest = {.connect = 2s, .send = 2s, .receive = 700ms};
        LegalPlayersPage::setTimeoutsForTesting(timeouts);
        // Without the pause, the reading that follows a sending starts at once and the tests need
        // not sit it out.
        LegalAlertsScreen::setRefreshPauseForTesting(0ms);
    }
    void TearDown() override
    {
        LegalEditorFixture::TearDown();
        // Both overrides are static and would otherwise carry over into later tests of the same
        // process.
        LegalPlayersPage::setTimeoutsForTesting(std::nullopt);
        LegalAlertsScreen::setRefreshPauseForTesting(std::nullopt);
    }

    // A fake player answering "/info" with `key` holding `state` (nothing
    // under the key when `state` is null), stored as `name`.
    FakePlayer& addPlayer(const QString& name, const char* key, const Json& state, const QString& infoId = {})
    {
        auto player = std::make_unique<FakePlayer>();
        Json info = FakePlayer::defaultInfo();
        // By default the reported id equals the stored one, "id-" plus the name. Passing `infoId`
        // makes the two differ, as when another device has taken over the address.
        info["id"] = (infoId.isEmpty() ? QStringLiteral("id-") + name : infoId).toStdString();
        // A null state leaves the key out altogether, which is how the pages recognise a player
        // too old for the feature.
        if (!state.is_null())
            info[key] = state;
        player->setInfo(info);
        Device d;
        d.id = QStringLiteral("id-") + name;
        d.name = name;
        d.ip = FakePlayer::address();
        // The port is the one the fake player really listens on, so several players can share the
        // same address.
        d.port = player->playerPort();
        devices.append(d);
        players.push_back(std::move(player));
        // The players are held by pointer, so this reference stays valid when later additions make
        // the vector grow.
        return *players.back();
    }

    // Stores the players, then makes the page (which reads them at once).
    template <typename Page, typename... Args>
    Page* openPage(Args... args)
    {
        // The list must be stored before the page is made, or the page would load without these
        // players.
        runTask(LocalStore().saveDevices(devices));
        auto* page = new Page(args...);
        stack->push(page);
        // Two stages are awaited: the stored list is loaded, then no board is left in the checking
        // state. A player that failed to answer counts as finished too, so tests can look at such
        // rows as well.
        EXPECT_TRUE(waitUntil([page] {
            if (page->isLoading())
                return false;
            for (const auto& b : page->boards()) {
                if (b.reach == LegalPlayersPage::Reach::checking)
                    return false;
            }
            return true;
        }, 10s));
        return page;
    }

    // Clicks a player's tick box on its box.
    static void tick(LegalPlayersPage* page, int index)
    {
        // The click lands 8 pixels from the left edge. A tick box can be wider than its mark and
        // text, and a click in the middle could then hit nothing. Each call toggles the box, so a
        // second one unticks it.
        QCheckBox* box = page->tickBox(index);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }

    // Reads the upper line of a row, which tells the state the player last reported. The row must
    // exist and hold a label of that name.
    static QString firstLine(LegalPlayersPage* page, int index)
    {
        return page->rowAt(index)->findChild<QLabel*>(QStringLiteral("stateLine"))->text();
    }
    // A hidden label counts as no message, whatever text it still holds. Visibility is asked
    // relative to the page, so the answer does not depend on the window being shown.
    static QString resultLine(LegalPlayersPage* page, int index)
    {
        auto* label = page->rowAt(index)->findChild<QLabel*>(QStringLiteral("resultLine"));
        return label->isVisibleTo(page) ? label->text() : QString();
    }
    // Returns the label's whole style sheet; the tests look in it for the green of a success or
    // the red of a failure.
    static QString resultColour(LegalPlayersPage* page, int index)
    {
        return page->rowAt(index)->findChild<QLabel*>(QStringLiteral("resultLine"))->styleSheet();
    }

    // Picks the POST requests to one path out of all that the player received, leaving out the
    // readings of "/info". The list is a fresh copy, so it has to be asked for again after a
    // further sending.
    static QList<FakeHttpServer::Request> posts(const FakePlayer& player, const QString& path)
    {
        QList<FakeHttpServer::Request> out;
        for (const auto& r : player.requests()) {
            if (r.method == "POST" && r.path == path)
                out << r;
        }
        return out;
    }

    // The two containers run in parallel: entry i of one describes entry i of the other.
    QList<Device> devices;
    std::vector<std::unique_ptr<FakePlayer>> players;
};

// A player with complete settings. Tests rely on three details: the user name equals the sending
// address, a password is stored, and the last error is a day older than the last success.
Json configuredMail()
{
    return Json::parse(R"({"configured": true, "host": "smtp.mairie.fr", "port": 465, "security": "ssl",
                           "fromAddress": "borne@mairie.fr", "username": "borne@mairie.fr", "fromName": "Mairie",
                           "replyTo": "", "hasPassword": true, "lastSuccessAt": "2026-03-05T09:07:00",
                           "lastErrorAt": "2026-03-04T10:00:00", "lastError": "refus", "pending": 2})");
}

}  // namespace

// Three players stand for three cases: one configured, one without the mail key and one that
// answers with a foreign id. The form is saved in stages, each stopped by the next check in line,
// until a single request leaves for the first player.
TEST_F(PlayersPageTest, MailStatesArePrefilledAndSettingsGoToTheTickedPlayersOnly)
{
    FakePlayer& hall = addPlayer(QStringLiteral("Hall"), "legalMail", configuredMail());
    FakePlayer& old = addPlayer(QStringLiteral("Ancien"), "legalMail", Json());
    FakePlayer& other = addPlayer(QStringLiteral("Annexe"), "legalMail", Json{{"configured", false}},
                                  QStringLiteral("someone-else"));
    auto* page = openPage<LegalMailSettingsScreen>();
    ASSERT_EQ(page->boards().size(), 3);

    // The error of 4 March is missing here because the success of 5 March came after it.
    EXPECT_EQ(firstLine(page, 0), QStringLiteral("Réglée : borne@mairie.fr · dernier envoi réussi le 05/03 à 09:07 · 2 "
                                                 "en attente"));
    EXPECT_EQ(firstLine(page, 1), QStringLiteral("Player trop ancien : mettez-le à jour"));
    EXPECT_FALSE(page->tickBox(1)->isEnabled());
    EXPECT_EQ(firstLine(page, 2), QStringLiteral("Envoi par e-mail non réglé"));
    // The first configured player fills the form; the identifier equal to the
    // sending address stays empty.
    EXPECT_EQ(page->hostField()->text(), QStringLiteral("smtp.mairie.fr"));
    EXPECT_EQ(page->portField()->text(), QStringLiteral("465"));
    EXPECT_EQ(page->security(), QStringLiteral("ssl"));
    EXPECT_EQ(page->fromField()->text(), QStringLiteral("borne@mairie.fr"));
    EXPECT_TRUE(page->usernameField()->text().isEmpty());
    EXPECT_EQ(page->passwordField()->echoMode(), QLineEdit::Password);

    // Nothing ticked.
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    // The form was filled from the first player and is complete, so the missing tick is what stops
    // the saving.
    EXPECT_EQ(snackText(), QStringLiteral("Cochez au moins une borne joignable."));

    // The other player has no password yet.
    tick(page, 0);
    tick(page, 2);
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    // The first player already has a password stored and is not named; an empty field is enough
    // for it.
    EXPECT_EQ(snackText(), QStringLiteral("Mot de passe à saisir : Annexe n'en a pas encore."));

    // With a password: the player answering with another id receives nothing.
    QTest::mouseClick(page->revealButton(), Qt::LeftButton);
    EXPECT_EQ(page->passwordField()->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(page->revealButton(), Qt::LeftButton);
    EXPECT_EQ(page->passwordField()->echoMode(), QLineEdit::Password);
    // The blanks around the password are part of it and must reach the player unchanged, whereas
    // those around the sender's name are trimmed. The body below shows both.
    page->passwordField()->setText(QStringLiteral(" s3cret "));
    page->fromNameField()->setText(QStringLiteral("  Mairie de Nîmes "));
    hall.setReply("POST", QStringLiteral("/legal/mail-settings"),
                  FakeHttpServer::Reply::json({{"ok", true}, {"legalMail", configuredMail()}}));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    // The page is busy as soon as the click returns, before any event has run, and the disabled
    // button keeps a second sending from starting.
    EXPECT_TRUE(page->isBusy());
    EXPECT_FALSE(page->saveButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }, 10s));
    // An assertion, because the next line takes the first element of the list.
    ASSERT_EQ(posts(hall, QStringLiteral("/legal/mail-settings")).size(), 1);
    // Compared byte for byte, so the order of the keys counts. The port is a number, the empty
    // user name is replaced by the sending address, and an empty reply address is sent as an empty
    // text.
    EXPECT_EQ(posts(hall, QStringLiteral("/legal/mail-settings")).first().body,
              QByteArray(R"({"host":"smtp.mairie.fr","port":465,"security":"ssl","fromAddress":"borne@mairie.fr",)"
                         R"("username":"borne@mairie.fr","password":" s3cret ","fromName":"Mairie de Nîmes",)"
                         R"("replyTo":""})"));
    EXPECT_TRUE(posts(other, QStringLiteral("/legal/mail-settings")).isEmpty());
    EXPECT_TRUE(posts(old, QStringLiteral("/legal/mail-settings")).isEmpty());
    EXPECT_EQ(resultLine(page, 0), QStringLiteral("Réglages enregistrés dans la borne"));
    EXPECT_TRUE(resultColour(page, 0).contains(QLatin1String("#388E3C")));
    EXPECT_EQ(resultLine(page, 2), QStringLiteral("Un autre appareil répond à cette adresse (identifiant différent) : "
                                                  "rien n'a été envoyé."));
    EXPECT_TRUE(resultColour(page, 2).contains(QLatin1String("#D32F2F")));
    // The password does not stay in the form after a sending, even though one of the two rows
    // failed.
    EXPECT_TRUE(page->passwordField()->text().isEmpty());
    EXPECT_TRUE(page->saveButton()->isEnabled());
}

TEST_F(PlayersPageTest, StateLinesReadWhateverAPlayerReports)
{
    // Values a player may send that are not what the page expects: a huge
    // number waiting, an error later than the last success, a name that
    // would make a keyboard shortcut.
    Json huge = configuredMail();
    // Far beyond what an integer can hold. The line shows it capped at 1000000000000000 instead of
    // converting it as it is.
    huge["pending"] = 1e300;
    // One day after the last success, so this time the error is added to the end of the line.
    huge["lastErrorAt"] = "2026-03-06T10:00:00";
    addPlayer(QStringLiteral("Hall & Annexe"), "legalMail", huge);
    auto* page = openPage<LegalMailSettingsScreen>();
    ASSERT_EQ(page->boards().size(), 1);
    EXPECT_EQ(firstLine(page, 0), QStringLiteral("Réglée : borne@mairie.fr · dernier envoi réussi le 05/03 à 09:07 · "
                                                 "1000000000000000 en attente · dernière erreur (06/03 à 10:00) : "
                                                 "refus"));
    // Qt reads a single "&" in a tick box's text as a shortcut mark. The page doubles it, and
    // undoing the doubling must give the stored name back.
    EXPECT_TRUE(QKeySequence::mnemonic(page->tickBox(0)->text()).isEmpty());
    EXPECT_EQ(page->tickBox(0)->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
              QStringLiteral("Hall & Annexe"));
}

// Four players with the same state differ only in how they answer the saving: unknown route,
// server error, silence and success. Each row must get its own message, and one failure must not
// keep the others from being served.
TEST_F(PlayersPageTest, EachFailureOfASendingBecomesItsRowsMessageAndTheBusyStateEnds)
{
    const Json state = configuredMail();
    FakePlayer& gone = addPlayer(QStringLiteral("A"), "legalMail", state);
    FakePlayer& broken = addPlayer(QStringLiteral("B"), "legalMail", state);
    FakePlayer& slow = addPlayer(QStringLiteral("C"), "legalMail", state);
    FakePlayer& fine = addPlayer(QStringLiteral("D"), "legalMail", state);
    // A 404 is taken as a player too old for the feature, so its own message is not shown. The
    // message that comes with the 500 below is shown as it stands.
    gone.setReply("POST", QStringLiteral("/legal/mail-settings"),
                  FakeHttpServer::Reply::json({{"message", "Route inconnue"}}, 404));
    broken.setReply("POST", QStringLiteral("/legal/mail-settings"),
                    FakeHttpServer::Reply::json({{"message", "Disque plein"}}, 500));
    FakeHttpServer::Reply silent;
    silent.neverAnswer = true;
    slow.setReply("POST", QStringLiteral("/legal/mail-settings"), silent);
    fine.setReply("POST", QStringLiteral("/legal/mail-settings"), FakeHttpServer::Reply::json({{"ok", true}}));
    auto* page = openPage<LegalMailSettingsScreen>();
    for (int i = 0; i < 4; ++i)
        tick(page, i);

    QTest::mouseClick(page->saveButton(), Qt::LeftButton);  // no password: no id check, hasPassword holds
    EXPECT_TRUE(page->isBusy());
    // The busy state lasts until the silent player has run into its receive limit.
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }, 15s));
    EXPECT_EQ(resultLine(page, 0),
              QStringLiteral("Le Player de cet écran est trop ancien pour cette fonction : mettez-le à jour."));
    EXPECT_EQ(resultLine(page, 1), QStringLiteral("Disque plein"));
    EXPECT_EQ(resultLine(page, 2), kTimeout);
    EXPECT_EQ(resultLine(page, 3), QStringLiteral("Réglages enregistrés dans la borne"));
    // With an empty field the key is left out rather than sent empty, so the player is not told to
    // store an empty password.
    EXPECT_FALSE(posts(fine, QStringLiteral("/legal/mail-settings")).first().json().contains("password"));
    EXPECT_TRUE(page->tickBox(0)->isEnabled());

    // The test e-mail: its body, then the players are read again.
    page->testField()->setText(QStringLiteral("  dgs@mairie.fr "));
    fine.setReply("POST", QStringLiteral("/legal/mail-test"), FakeHttpServer::Reply::json({{"ok", true}}));
    broken.setReply("POST", QStringLiteral("/legal/mail-test"),
                    FakeHttpServer::Reply::json({{"message", "Authentification refusée"}}, 500));
    tick(page, 2);  // untick the silent one
    // Unticks the first player too, which leaves the second and the fourth for the test e-mail.
    tick(page, 0);
    QTest::mouseClick(page->testButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }, 10s));
    EXPECT_EQ(posts(fine, QStringLiteral("/legal/mail-test")).first().body, QByteArray(R"({"to":"dgs@mairie.fr"})"));
    // The player's own message follows a prefix that tells a failed test from a failed saving.
    EXPECT_EQ(resultLine(page, 1), QStringLiteral("Test en échec : Authentification refusée"));
    EXPECT_EQ(resultLine(page, 3), QStringLiteral("E-mail de test envoyé : vérifiez la boîte dgs@mairie.fr"));
}

// No player is stored, so nothing can be sent and what each click shows comes from the form's own
// checks.
TEST_F(PlayersPageTest, TheMailFormIsValidatedWhenSaving)
{
    auto* page = openPage<LegalMailSettingsScreen>();
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("noPlayer"))->isVisibleTo(page));
    struct Row {
        const char* port;
        const char* from;
        const char* reply;
        QString portError;
        QString fromError;
        QString replyError;
    };
    const QString invalid = QStringLiteral("Adresse e-mail invalide");
    // Ports run from 1 to 65535, and the rows try 0, 65536 and a word. A sending address must be
    // filled in and have a dot in its domain: "borne@mairie" is refused. The reply address may be
    // empty but is checked once it holds something.
    const Row rows[] = {
        {"0", "", "", QStringLiteral("Invalide"), QStringLiteral("À remplir"), {}},
        {"65536", "borne@mairie", "x@y", QStringLiteral("Invalide"), invalid, invalid},
        {"abc", "borne@mairie.fr", "", QStringLiteral("Invalide"), {}, {}},
        {"65535", "borne@mairie.fr", "accueil@mairie.fr", {}, {}, {}},
    };
    for (const Row& row : rows) {
        page->portField()->setText(QString::fromUtf8(row.port));
        page->fromField()->setText(QString::fromUtf8(row.from));
        page->replyToField()->setText(QString::fromUtf8(row.reply));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        // The host is empty in each row, so its error stands beside the others: one click marks
        // all the wrong fields together, not just the first.
        EXPECT_EQ(page->errorOf(page->hostField()), QStringLiteral("À remplir")) << row.port;
        EXPECT_EQ(page->errorOf(page->portField()), row.portError) << row.port;
        EXPECT_EQ(page->errorOf(page->fromField()), row.fromError) << row.from;
        EXPECT_EQ(page->errorOf(page->replyToField()), row.replyError) << row.reply;
    }
    // Presets and the security choice move the port between 465 and 587 only.
    QTest::mouseClick(page->presetChip(0), Qt::LeftButton);
    // The port still held 65535 from the last row, and the preset replaced it.
    EXPECT_EQ(page->portField()->text(), QStringLiteral("587"));
    EXPECT_TRUE(page->presetNote()->isVisibleTo(page));
    QTest::mouseClick(page->presetChip(2), Qt::LeftButton);  // OVH: no note
    EXPECT_FALSE(page->presetNote()->isVisibleTo(page));
    EXPECT_EQ(page->security(), QStringLiteral("ssl"));
    QTest::mouseClick(page->securitySegment(QStringLiteral("starttls")), Qt::LeftButton);
    EXPECT_EQ(page->portField()->text(), QStringLiteral("587"));
    // A port typed by hand is neither of the two usual ones, so changing the security must leave
    // it alone.
    page->portField()->setText(QStringLiteral("2525"));
    QTest::mouseClick(page->securitySegment(QStringLiteral("ssl")), Qt::LeftButton);
    EXPECT_EQ(page->portField()->text(), QStringLiteral("2525"));
    // With everything valid and no player, saving asks to tick one.
    page->hostField()->setText(QStringLiteral("smtp.mairie.fr"));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    EXPECT_EQ(snackText(), QStringLiteral("Cochez au moins une borne joignable."));
}

// The security value is read in two places after each change, from the page and from the body it
// would send, so the buttons and the saved value cannot drift apart.
TEST_F(PlayersPageTest, TheSecurityIsOneSegmentedChoiceThatSavesTheSameValues)
{
    auto* page = openPage<LegalMailSettingsScreen>();
    ASSERT_TRUE(page->securityChoice());
    EXPECT_EQ(page->securityChoice()->accessibleName(), QStringLiteral("Sécurité"));
    QPushButton* starttls = page->securitySegment(QStringLiteral("starttls"));
    QPushButton* ssl = page->securitySegment(QStringLiteral("ssl"));
    ASSERT_TRUE(starttls && ssl);
    EXPECT_EQ(starttls->text(), QStringLiteral("STARTTLS"));
    EXPECT_EQ(ssl->text(), QStringLiteral("SSL/TLS"));
    EXPECT_TRUE(starttls->isChecked());
    EXPECT_EQ(page->settingsBody().at("security"), "starttls");
    // By pointer, by keyboard and by an assistive tool's action alike; the
    // port follows between 587 and 465.
    const std::vector<std::pair<const char*, std::function<void(QPushButton*)>>> ways{
        {"pointer", [](QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }},
        {"keyboard",
         [](QPushButton* b) {
             // The key press goes to the button once it has the focus; Space then activates it.
             b->setFocus();
             QTest::keyClick(b, Qt::Key_Space);
         }},
        {"accessible action", [](QPushButton* b) { accessibleAction(b); }},
    };
    // Every way switches to SSL and back again, so the next one starts from the same state.
    for (const auto& [way, press] : ways) {
        SCOPED_TRACE(way);
        press(ssl);
        EXPECT_EQ(page->security(), QStringLiteral("ssl"));
        EXPECT_TRUE(ssl->isChecked());
        EXPECT_FALSE(starttls->isChecked());
        EXPECT_EQ(page->portField()->text(), QStringLiteral("465"));
        EXPECT_EQ(page->settingsBody().at("security"), "ssl");
        press(starttls);
        EXPECT_EQ(page->security(), QStringLiteral("starttls"));
        EXPECT_TRUE(starttls->isChecked());
        EXPECT_FALSE(ssl->isChecked());
        EXPECT_EQ(page->portField()->text(), QStringLiteral("587"));
        EXPECT_EQ(page->settingsBody().at("security"), "starttls");
    }
}

// The first player fills the form and the body sent must repeat its values except for the day
// changed here. The second player is too old, and the third refuses the saving.
TEST_F(PlayersPageTest, AlertsArePrefilledAndSentKeyForKey)
{
    // The list of days holds a letter and the digits 9 and 0 on purpose, to be dropped on reading;
    // 1, 3, 5 and 7 remain.
    const Json alerts = Json::parse(R"({"enabled": true, "emails": ["dsi@mairie.fr", "accueil@mairie.fr"],
        "group": "Hôtel de ville", "delayMin": 20, "from": "06:30", "to": "21:00", "days": "1357x90",
        "copyVorlane": true, "lastResult": "ok", "lastOkAt": "2026-03-09T18:05:00"})");
    FakePlayer& hall = addPlayer(QStringLiteral("Hall"), "legalAlerts", alerts);
    FakePlayer& old = addPlayer(QStringLiteral("Vieux"), "legalAlerts", Json());
    FakePlayer& broken = addPlayer(QStringLiteral("Panne"), "legalAlerts", Json{{"enabled", false}});
    auto* page = openPage<LegalAlertsScreen>(QStringLiteral("Nîmes"));

    EXPECT_EQ(firstLine(page, 0), QStringLiteral("Alertes vers dsi@mairie.fr, accueil@mairie.fr · dernier signe de vie "
                                                 "reçu par le site le 09/03 à 18:05"));
    EXPECT_EQ(firstLine(page, 1), QStringLiteral("Player trop ancien : mettez-le à jour"));
    EXPECT_EQ(firstLine(page, 2), QStringLiteral("Alertes non réglées"));
    EXPECT_EQ(page->addressesField()->toPlainText(), QStringLiteral("dsi@mairie.fr, accueil@mairie.fr"));
    EXPECT_EQ(page->siteField()->text(), QStringLiteral("Hôtel de ville"));
    EXPECT_EQ(page->delayMin(), 20);
    // The player's delay of 20 is kept as it is and not moved to the 15 that has a chip.
    EXPECT_FALSE(page->delayChip(15)->isSelected());
    EXPECT_EQ(page->from(), QTime(6, 30));
    EXPECT_EQ(page->to(), QTime(21, 0));
    EXPECT_EQ(page->watchedDays(), (QSet<int>{1, 3, 5, 7}));  // only days of the week are kept
    EXPECT_TRUE(page->copySwitch()->isChecked());

    tick(page, 0);
    tick(page, 2);
    broken.setReply("POST", QStringLiteral("/legal/alert-settings"),
                    FakeHttpServer::Reply::json({{"message", "Mémoire pleine"}}, 500));
    hall.setReply("POST", QStringLiteral("/legal/alert-settings"), FakeHttpServer::Reply::json({{"ok", true}}));
    // The watched days were 1, 3, 5 and 7, so the body below must carry "135".
    QTest::mouseClick(page->dayChip(7), Qt::LeftButton);  // Sunday off
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }, 10s));
    ASSERT_EQ(posts(hall, QStringLiteral("/legal/alert-settings")).size(), 1);
    // The accented name is compared as plain UTF-8 bytes, so it must not be sent as an escape
    // sequence.
    EXPECT_EQ(posts(hall, QStringLiteral("/legal/alert-settings")).first().body,
              QByteArray(R"({"enabled":true,"emails":["dsi@mairie.fr","accueil@mairie.fr"],"group":"Hôtel de ville",)"
                         R"("delayMin":20,"from":"06:30","to":"21:00","days":"135","copyVorlane":true})"));
    EXPECT_EQ(resultLine(page, 0), QStringLiteral("Alertes enregistrées dans la borne"));
    EXPECT_EQ(resultLine(page, 2), QStringLiteral("Mémoire pleine"));
    EXPECT_TRUE(posts(old, QStringLiteral("/legal/alert-settings")).isEmpty());
    // The players are read again after the sending.
    ASSERT_TRUE(waitUntil([&] { return hall.requestCount() >= 3; }, 10s));

    // Around the clock, then cutting with an empty address list.
    QTest::mouseClick(page->aroundTheClockSwitch(), Qt::LeftButton);
    // Saving refuses an empty list of addresses, but cutting must work without one.
    page->addressesField()->clear();
    // The reading after the sending may still be under way; the cut waits until the first player
    // is reachable again.
    ASSERT_TRUE(waitUntil([&] { return page->boards().at(0).reach == LegalPlayersPage::Reach::ok; }, 10s));
    QTest::mouseClick(page->cutButton(), Qt::LeftButton);
    // The second request is awaited before the end of the busy state. The other way round, the
    // check could pass before anything was sent.
    ASSERT_TRUE(waitUntil([&] { return posts(hall, QStringLiteral("/legal/alert-settings")).size() == 2; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }, 10s));
    // Around the clock overrides the hours and also the days: Sunday is back although it was
    // switched off. The site name and the delay stay as they were.
    EXPECT_EQ(posts(hall, QStringLiteral("/legal/alert-settings")).at(1).body,
              QByteArray(R"({"enabled":false,"emails":[],"group":"Hôtel de ville","delayMin":20,"from":"00:00",)"
                         R"("to":"24:00","days":"1234567","copyVorlane":true})"));
    EXPECT_EQ(resultLine(page, 0), QStringLiteral("Alertes coupées"));
}

TEST_F(PlayersPageTest, AlertAddressesAreCheckedBeforeSending)
{
    addPlayer(QStringLiteral("Hall"), "legalAlerts", Json{{"enabled", false}});
    auto* page = openPage<LegalAlertsScreen>(QString());
    EXPECT_EQ(page->siteField()->text(), QString());
    tick(page, 0);
    struct Row {
        const char* addresses;
        QString message;
    };
    // Commas, semicolons and line breaks all separate addresses, and empty pieces are dropped, so
    // the second row holds none. The third row has four addresses, one over the limit. In the last
    // row two are wrong and the message names the first.
    const Row rows[] = {
        {"", QStringLiteral("Saisissez au moins une adresse d'alerte.")},
        {" ,; \n", QStringLiteral("Saisissez au moins une adresse d'alerte.")},
        {"a@b.fr, c@d.fr; e@f.fr\ng@h.fr", QStringLiteral("3 adresses d'alerte au plus.")},
        {"a@b.fr, c@mairie, x@y", QStringLiteral("Adresse invalide : c@mairie")},
    };
    for (const Row& row : rows) {
        page->addressesField()->setPlainText(QString::fromUtf8(row.addresses));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        EXPECT_EQ(snackText(), row.message) << row.addresses;
    }
    // Exactly three addresses, the most allowed, with the blanks around each one removed.
    page->addressesField()->setPlainText(QStringLiteral(" a@b.fr ,c@d.fr;\n e@f.fr "));
    EXPECT_EQ(page->emailList(), QStringList({"a@b.fr", "c@d.fr", "e@f.fr"}));
    // The seven days are on at this point, since this player has no alert settings to fill in; one
    // click on each switches them all off.
    for (int day = 1; day <= 7; ++day)
        QTest::mouseClick(page->dayChip(day), Qt::LeftButton);
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    EXPECT_EQ(snackText(), QStringLiteral("Choisissez au moins un jour de surveillance."));
    // Clicked in reverse order, yet the body lists the days in rising order as "17".
    QTest::mouseClick(page->dayChip(7), Qt::LeftButton);
    QTest::mouseClick(page->dayChip(1), Qt::LeftButton);
    EXPECT_EQ(page->body(true)["days"], "17");
}


// Each row is one player, and a single saving with a password goes out to all of them. The result
// depends on the stored id first: where that is missing, nothing is sent whatever the player
// reports. A reported id that is absent, empty or blank counts as none.
TEST_F(PlayersPageTest, ThePasswordGoesOnlyToAPlayerThatGivesTheIdItWasStoredWith)
{
    // The stored id and what the player's "/info" reports as "id" (none: the
    // key is absent).
    struct Row {
        QString storedId;
        std::optional<std::string> reportedId;
        QString result;
    };
    const QString sent = QStringLiteral("Réglages enregistrés dans la borne");
    const QString other = QStringLiteral("Un autre appareil répond à cette adresse (identifiant différent) : rien n'a "
                                         "été envoyé.");
    const QString silent = QStringLiteral("L'appareil à cette adresse ne donne pas son identifiant : rien n'a été "
                                          "envoyé.");
    const QString unknown = QStringLiteral("Écran enregistré sans identifiant : rien n'a été envoyé.");
    const std::vector<Row> rows{
        {QStringLiteral("borne-1"), "borne-1", sent},
        {QStringLiteral("borne-2"), "quelqu-un-d-autre", other},
        {QStringLiteral("borne-3"), std::nullopt, silent},
        {QStringLiteral("borne-4"), "", silent},
        {QStringLiteral("borne-5"), "  ", silent},
        {QString(), "", unknown},
        {QString(), std::nullopt, unknown},
        {QString(), "borne-8", unknown},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The players are built by hand because `addPlayer` stores and reports an id each time,
        // while these rows need either to be missing.
        auto player = std::make_unique<FakePlayer>();
        Json info = FakePlayer::defaultInfo();
        // The default answer may bring an id of its own, so it is removed before the row's id, if
        // there is one, is put in.
        info.erase("id");
        if (rows[i].reportedId)
            info["id"] = *rows[i].reportedId;
        info["legalMail"] = configuredMail();
        player->setInfo(info);
        // Every player would accept the settings, so a request that is missing below was held back
        // by the page.
        player->setReply("POST", QStringLiteral("/legal/mail-settings"),
                         FakeHttpServer::Reply::json({{"ok", true}, {"legalMail", configuredMail()}}));
        Device d;
        d.id = rows[i].storedId;
        d.name = QStringLiteral("Borne %1").arg(i + 1);
        d.ip = FakePlayer::address();
        d.port = player->playerPort();
        devices.append(d);
        players.push_back(std::move(player));
    }
    auto* page = openPage<LegalMailSettingsScreen>();
    ASSERT_EQ(page->boards().size(), qsizetype(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        tick(page, int(i));
    // The typed password is what calls for the id check; a saving without one goes out unchecked.
    page->passwordField()->setText(QStringLiteral("s3cret"));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }, 15s));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const auto received = posts(*players[i], QStringLiteral("/legal/mail-settings"));
        EXPECT_EQ(received.size(), rows[i].result == sent ? 1 : 0);
        EXPECT_EQ(resultLine(page, int(i)), rows[i].result);
        EXPECT_TRUE(resultColour(page, int(i)).contains(rows[i].result == sent ? QLatin1String("#388E3C")
                                                                                : QLatin1String("#D32F2F")));
    }
    // The first row is the one whose ids agree, and so the one request whose content can be looked
    // at.
    EXPECT_EQ(posts(*players[0], QStringLiteral("/legal/mail-settings")).first().json().at("password"), "s3cret");
}

// Three players: one without a name or a password, one fully configured that refuses the erasing,
// and one never configured. The flow is stopped first by the ticks, then by "Annuler", and goes
// through at last with one success and one failure.
TEST_F(PlayersPageTest, TheEraseFlowAsksFirstNamesEveryPlayerAndErasesTheTickedConfiguredOnes)
{
    // A player stored without a name goes by its row's name in every text.
    Json noPassword = configuredMail();
    // Configured but without a password: the player can be erased, yet a saving asks for a
    // password.
    noPassword["hasPassword"] = false;
    FakePlayer& nameless = addPlayer(QString(), "legalMail", noPassword);
    FakePlayer& annexe = addPlayer(QStringLiteral("Annexe"), "legalMail", configuredMail());
    FakePlayer& fresh = addPlayer(QStringLiteral("Neuve"), "legalMail", Json{{"configured", false}});
    // The reply carries the player's new state, and the page takes the row's first line from it.
    nameless.setReply("POST", QStringLiteral("/legal/mail-settings"),
                      FakeHttpServer::Reply::json({{"ok", true}, {"legalMail", {{"configured", false}}}}));
    annexe.setReply("POST", QStringLiteral("/legal/mail-settings"),
                    FakeHttpServer::Reply::json({{"message", "Disque plein"}}, 500));
    auto* page = openPage<LegalMailSettingsScreen>();
    ASSERT_EQ(page->boards().size(), 3);
    EXPECT_EQ(page->tickBox(0)->text(), QStringLiteral("Écran sans nom"));

    // Only an unconfigured player ticked: nothing to erase.
    tick(page, 2);
    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    EXPECT_EQ(snackText(), QStringLiteral("Cochez une borne réglée."));
    EXPECT_TRUE(noModal());

    tick(page, 0);
    tick(page, 1);
    // All three are ticked now. The message leaves out the second, which has a password.
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    EXPECT_EQ(snackText(), QStringLiteral("Mot de passe à saisir : Écran sans nom, Neuve n'en a pas encore."));

    // "Annuler" sends nothing.
    QString title;
    QString text;
    // The answer is arranged before the click that opens the question. Title and text are filled
    // in when it appears, so a title that is no longer empty proves it was shown.
    answer(QStringLiteral("Annuler"), &title, &text);
    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !title.isEmpty(); }));
    ASSERT_TRUE(waitUntil([] { return noModal(); }));
    EXPECT_EQ(title, QStringLiteral("Effacer les réglages ?"));
    // The third player is ticked too, but has nothing to erase and is not named.
    EXPECT_EQ(text, QStringLiteral("Les bornes Écran sans nom, Annexe ne proposeront plus l'envoi par e-mail tant que "
                                   "de nouveaux réglages ne leur seront pas envoyés."));
    // Gives a request sent by mistake the time to arrive before the check that there is none.
    processEventsFor(200ms);
    EXPECT_FALSE(page->isBusy());
    for (const auto& player : players)
        EXPECT_TRUE(posts(*player, QStringLiteral("/legal/mail-settings")).isEmpty());

    // "Effacer": the erase body to each configured ticked player in turn.
    answer(QStringLiteral("Effacer"));
    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    // The question is answered later, from the event loop, so the page is not busy right after the
    // click. Waiting for the start first keeps the wait for the end from passing at once.
    ASSERT_TRUE(waitUntil([&] { return page->isBusy(); }));
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }, 10s));
    ASSERT_EQ(posts(nameless, QStringLiteral("/legal/mail-settings")).size(), 1);
    // Erasing sends this one key and none of the form's fields.
    EXPECT_EQ(posts(nameless, QStringLiteral("/legal/mail-settings")).first().body, QByteArray(R"({"clear":true})"));
    EXPECT_EQ(posts(annexe, QStringLiteral("/legal/mail-settings")).first().body, QByteArray(R"({"clear":true})"));
    EXPECT_TRUE(posts(fresh, QStringLiteral("/legal/mail-settings")).isEmpty());
    EXPECT_EQ(resultLine(page, 0), QStringLiteral("Réglages effacés"));
    EXPECT_TRUE(resultColour(page, 0).contains(QLatin1String("#388E3C")));
    EXPECT_EQ(firstLine(page, 0), QStringLiteral("Envoi par e-mail non réglé"));  // from the reply
    EXPECT_EQ(resultLine(page, 1), QStringLiteral("Disque plein"));
    EXPECT_TRUE(resultColour(page, 1).contains(QLatin1String("#D32F2F")));
    // The player passed over gets no message at all, neither success nor failure.
    EXPECT_TRUE(resultLine(page, 2).isEmpty());
}

// The address is checked before the players: four rows fail on it although a configured player is
// ticked. The last two have a valid address and fail on the choice of players.
TEST_F(PlayersPageTest, ATestEmailIsRefusedWithoutAnAddressOrAConfiguredTickedPlayer)
{
    addPlayer(QStringLiteral("Hall"), "legalMail", configuredMail());
    addPlayer(QStringLiteral("Neuve"), "legalMail", Json{{"configured", false}});
    auto* page = openPage<LegalMailSettingsScreen>();
    const QString address = QStringLiteral("Saisissez l'adresse qui doit recevoir l'e-mail de test.");
    const QString configured = QStringLiteral("Cochez une borne déjà réglée (enregistrez d'abord les réglages).");
    struct Row {
        const char* to;
        QList<int> ticked;
        QString message;
    };
    const Row rows[] = {
        {"", {0}, address},
        {"   ", {0}, address},
        {"dgs@mairie", {0}, address},
        {"dgs mairie.fr", {0}, address},
        {" dgs@mairie.fr ", {}, configured},
        {"dgs@mairie.fr", {1}, configured},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.to);
        for (int i = 0; i < 2; ++i) {
            // A click toggles, and the ticks stay from one row to the next, so only the boxes that
            // differ from the row's wish are clicked.
            if (page->tickBox(i)->isChecked() != row.ticked.contains(i))
                tick(page, i);
        }
        page->testField()->setText(QString::fromUtf8(row.to));
        QTest::mouseClick(page->testButton(), Qt::LeftButton);
        EXPECT_EQ(snackText(), row.message);
        EXPECT_FALSE(page->isBusy());
    }
    for (const auto& player : players)
        EXPECT_TRUE(posts(*player, QStringLiteral("/legal/mail-test")).isEmpty());
}

// A list that cannot be read must not look like an empty one. Both pages are opened for three
// kinds of damage: a store that fails to read, text cut off in the middle, and an id that is a
// number instead of a text.
TEST_F(PlayersPageTest, AnUnreadableStoredPlayerListShowsWhyInsteadOfAskingForPlayers)
{
    struct Row {
        const char* stored;  // the stored list's text; null: the preference store fails to read
        QString message;
    };
    const QString damaged =
        QStringLiteral("Liste des écrans enregistrés illisible : les bornes ne peuvent pas être affichées.");
    const Row rows[] = {
        {nullptr, QStringLiteral("Impossible de lire les préférences.")},
        {"[{\"id\": \"a\", \"name\": \"Hall\"", damaged},
        {"[{\"id\": 3, \"name\": \"Hall\"}]", damaged},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored ? row.stored : "read failure");
        for (const bool alerts : {false, true}) {
            if (row.stored)
                platform.preferences().setString(LocalStore::devicesKey, QString::fromUtf8(row.stored));
            // Switched on for the row without a text and off for the others, just before the page
            // is made and starts reading.
            platform.preferences().setFailReads(!row.stored);
            // The two branches have different pointer types, so one is converted to the common
            // base for the conditional to compile.
            LegalPlayersPage* page = alerts ? static_cast<LegalPlayersPage*>(new LegalAlertsScreen(QString()))
                                            : new LegalMailSettingsScreen;
            stack->push(page);
            ASSERT_TRUE(waitUntil([page] { return !page->isLoading(); }, 10s));
            // Reading works again before the next row and before the stored text is compared at
            // the end.
            platform.preferences().setFailReads(false);
            auto* line = page->findChild<QLabel*>(QStringLiteral("noPlayer"));
            EXPECT_TRUE(line->isVisibleTo(page));
            EXPECT_EQ(line->text(), row.message);
            EXPECT_TRUE(page->boards().isEmpty());
            stack->back();
            // The page that was left is really deleted before the next one is made.
            uitest::flushDeletes();
        }
    }
    // The stored text is left as it was.
    EXPECT_EQ(platform.preferences().getString(LocalStore::devicesKey),
              QStringLiteral("[{\"id\": 3, \"name\": \"Hall\"}]"));
}

// Each row pairs the state a player reports with the line expected for it, and one page shows them
// all at once.
TEST_F(PlayersPageTest, AlertStateLinesSayWhatTheSiteLastHeard)
{
    struct Row {
        Json state;
        QString line;
    };
    const Json emails = Json::array({"dsi@mairie.fr", "accueil@mairie.fr"});
    // `enabled` must be a true boolean; the text "true" does not count. Without a last result the
    // first sign of life is still awaited, and "ok" without a time adds nothing. An entry that is
    // not text is skipped, and `emails` that is not a list counts as empty, which leaves two
    // blanks in the last line. An unknown result is quoted.
    const std::vector<Row> rows{
        {Json{{"enabled", false}, {"emails", emails}}, QStringLiteral("Alertes non réglées")},
        {Json{{"enabled", "true"}}, QStringLiteral("Alertes non réglées")},
        {Json{{"enabled", true}, {"emails", emails}},
         QStringLiteral("Alertes vers dsi@mairie.fr, accueil@mairie.fr · premier signe de vie en cours")},
        {Json{{"enabled", true}, {"emails", emails}, {"lastResult", "offline"}},
         QStringLiteral("Alertes vers dsi@mairie.fr, accueil@mairie.fr · pas d'Internet au dernier essai")},
        {Json{{"enabled", true}, {"emails", emails}, {"lastResult", "ok"}},
         QStringLiteral("Alertes vers dsi@mairie.fr, accueil@mairie.fr")},
        {Json{{"enabled", true}, {"emails", Json::array({"dsi@mairie.fr", 3})}, {"lastResult", "ok"},
              {"lastOkAt", "2026-03-09T08:05:00"}},
         QStringLiteral("Alertes vers dsi@mairie.fr · dernier signe de vie reçu par le site le 09/03 à 08:05")},
        {Json{{"enabled", true}, {"emails", "dsi@mairie.fr"}, {"lastResult", "refus"}},
         QStringLiteral("Alertes vers  · réponse inattendue du site (refus)")},
    };
    // The number in the name also makes each player's id different.
    for (std::size_t i = 0; i < rows.size(); ++i)
        addPlayer(QStringLiteral("Borne %1").arg(i), "legalAlerts", rows[i].state);
    auto* page = openPage<LegalAlertsScreen>(QStringLiteral("Nîmes"));
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(firstLine(page, int(i)), rows[i].line) << i;
}

// The form belongs to whichever player answers first, not to the first in the list. The slow
// player is therefore added first and differs from the quick one in each value of the form.
TEST_F(PlayersPageTest, TheAlertFormIsFilledOnceFromTheFirstPlayerThatAnswers)
{
    const Json late = Json::parse(R"({"enabled": true, "emails": ["tard@mairie.fr"], "group": "Annexe",
        "delayMin": 60, "from": "08:00", "to": "18:00", "days": "12345", "copyVorlane": true})");
    const Json early = Json::parse(R"({"enabled": true, "emails": ["tot@mairie.fr"], "group": "Hôtel de ville",
        "delayMin": 10, "from": "00:00", "to": "24:00", "days": "1234567", "copyVorlane": false})");
    FakePlayer& slow = addPlayer(QStringLiteral("Lente"), "legalAlerts", late);
    addPlayer(QStringLiteral("Rapide"), "legalAlerts", early);
    // The delayed answer takes the place of the one `addPlayer` prepared, so the id and the alert
    // state have to be put in again.
    Json info = FakePlayer::defaultInfo();
    info["id"] = "id-Lente";
    info["legalAlerts"] = late;
    FakeHttpServer::Reply delayed = FakeHttpServer::Reply::json(info);
    delayed.delay = 400ms;
    slow.setReply("GET", QStringLiteral("/info"), delayed);
    auto* page = openPage<LegalAlertsScreen>(QStringLiteral("Nîmes"));
    // Shows that the slow answer has arrived by now, so the checks below prove that it did not
    // overwrite the form.
    ASSERT_EQ(page->boards().at(0).reach, LegalPlayersPage::Reach::ok);

    const auto expectEarly = [page] {
        EXPECT_EQ(page->addressesField()->toPlainText(), QStringLiteral("tot@mairie.fr"));
        EXPECT_EQ(page->siteField()->text(), QStringLiteral("Hôtel de ville"));
        EXPECT_EQ(page->delayMin(), 10);
        EXPECT_TRUE(page->delayChip(10)->isSelected());
        // The hours 00:00 to 24:00 on all seven days are read back as the around-the-clock switch.
        EXPECT_TRUE(page->aroundTheClock());
        EXPECT_FALSE(page->copySwitch()->isChecked());
    };
    expectEarly();
    // A later refresh of the other player changes only its own line.
    QTest::mouseClick(page->refreshButton(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->boards().at(0).reach == LegalPlayersPage::Reach::ok; }, 10s));
    expectEarly();
    // The row shows its own player's address although the form holds the other's. No last result
    // was reported, so the line speaks of the first sign of life.
    EXPECT_EQ(firstLine(page, 0), QStringLiteral("Alertes vers tard@mairie.fr · premier signe de vie en cours"));
}
