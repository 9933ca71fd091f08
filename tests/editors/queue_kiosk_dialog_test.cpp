// The ticket kiosk editor on real widgets: defaults, stored settings read back
// and saved over (unknown keys kept), the waiting-room choice from the saved
// players, the services, the printer settings, and the test ticket printed to
// a TCP server on 127.0.0.1.

#include "editors/queue_kiosk_dialog.h"

#include "editors/service_editor_test_support.h"
#include "services/local_store.h"
#include "services/ticket_test_print.h"
#include "support/tcp_sink.h"
#include "support/test_platform.h"
#include "ui/busy_button.h"
#include "ui/choice_chip.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/segmented_choice.h"
#include "widgets/light_dark_picker.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using Json = nlohmann::ordered_json;
using namespace servicetest;
using namespace std::chrono_literals;

namespace {

// Follows a ticket kiosk's settings from the stored item through the editor's fields to the saved
// item, and a test ticket from the button to a listening socket. The settings sit under the
// "kiosk" key of the item's extra data. The choice of waiting-room screens comes from the local
// store, so players have to be stored before open(), which waits for them to load. The outcome of
// a print is read from testMessage(), which has no value before the first attempt and loses it
// when the address or the printer mode changes.
const QString kBadAddress = QStringLiteral("Adresse mal écrite : par exemple 192.168.1.50");

// Adds two keys beside the settings that meet different ends: "headerClock" must survive a save,
// while "_legalFiles" must be gone from the saved item.
PlaylistItem kioskItem(const Json& settings, std::optional<qint64> duration = 300)
{
    PlaylistItem::Fields f;
    f.id = QStringLiteral("k-1");
    f.rawType = QStringLiteral("queue_kiosk");
    f.durationSec = duration;
    f.extra = Json{{"kiosk", settings}, {"_legalFiles", {{"a.pdf", "/tmp/a.pdf"}}}, {"headerClock", true}};
    return PlaylistItem(f);
}

// Sets the four values that end up in the saved "server" object, where the id becomes "deviceId"
// and the ip becomes "host".
Device player(const char* id, const char* name, const char* ip, int port)
{
    Device d;
    d.id = id;
    d.name = name;
    d.ip = ip;
    d.port = port;
    return d;
}

class QueueKioskDialogTest : public ServiceEditorTest<QueueKioskDialog> {
protected:
    // This is the key of the settings, "kiosk", and not the raw type of the item, which is
    // "queue_kiosk".
    QueueKioskDialogTest() : ServiceEditorTest("kiosk") {}

    void open(std::optional<PlaylistItem> initial = std::nullopt)
    {
        showDialog(std::move(initial));
        // The players load after the dialog is shown, so the list of screens is complete only once
        // this wait is over. A failed ASSERT here leaves open() alone: the test records the
        // failure and carries on.
        ASSERT_TRUE(waitUntil([&] { return !dialog->isLoadingDevices(); }));
    }

    QLineEdit* field(const QString& label) const { return dialog->textField(label); }
    // The field is asked for by its label, so the text has to match the screen, curved apostrophe
    // included.
    QLineEdit* addressField() const { return field(QStringLiteral("Adresse IP de l’imprimante")); }

    QStringList serverEntries() const
    {
        QStringList entries;
        for (int i = 0; i < dialog->serverBox()->count(); ++i)
            entries << dialog->serverBox()->itemText(i);
        return entries;
    }

    // Like the cast in the other lists of rows, this one is unchecked and relies on the service
    // rows being ListRow widgets.
    QStringList rowTitles() const
    {
        QStringList titles;
        for (QWidget* row : dialog->serviceRows())
            titles << static_cast<ListRow*>(row)->title();
        return titles;
    }

    // Has to come before open(). The stored players stay for later dialogs of the same test, as
    // they belong to the platform and not to the dialog.
    void storeDevices(const QList<Device>& devices) { runTask(LocalStore().saveDevices(devices)); }

    // Types an address and presses the test button; waits for its outcome.
    QString testAt(const QString& address)
    {
        addressField()->setText(address);
        QTest::mouseClick(dialog->testButton(), Qt::LeftButton);
        // Waits for the end of the attempt and for its message. EXPECT is used because ASSERT
        // cannot stand in a function that returns a value; if the wait fails, value_or() still
        // gives an empty string to compare.
        EXPECT_TRUE(waitUntil([&] { return !dialog->isTesting() && dialog->testMessage(); }, 15s));
        return dialog->testMessage().value_or(QString());
    }

    TestPlatform platform;
};

TEST_F(QueueKioskDialogTest, ANewKioskStartsWithItsDefaultsAndSavesThemInOrder)
{
    open();
    EXPECT_EQ(dialog->titleLabel()->text(), "Borne à tickets");
    EXPECT_EQ(dialog->saveButton()->text(), "Enregistrer");
    EXPECT_EQ(dialog->serverBox()->currentText(), "Cet écran (borne et affichage ensemble)");
    EXPECT_TRUE(field("Titre de l’accueil")->text().isEmpty());
    EXPECT_EQ(field("Titre de l’accueil")->placeholderText(), "Bienvenue");
    // isVisibleTo() tells whether a section would show along with the dialog, so it reports what
    // the editor has hidden itself, whatever the state of the window.
    EXPECT_FALSE(dialog->servicesSection()->isVisibleTo(dialog.get()));
    EXPECT_TRUE(dialog->headerSection()->isVisibleTo(dialog.get()));
    EXPECT_TRUE(dialog->printSection()->isVisibleTo(dialog.get()));
    EXPECT_EQ(dialog->printerModeChoice()->value(), "usb");
    EXPECT_TRUE(dialog->printerModeChoice()->segment("usb")->isChecked());
    EXPECT_FALSE(dialog->printerModeChoice()->segment("network")->isChecked());
    EXPECT_TRUE(dialog->usbSection()->isVisibleTo(dialog.get()));
    EXPECT_FALSE(dialog->networkSection()->isVisibleTo(dialog.get()));
    EXPECT_TRUE(dialog->themePicker()->chip("light")->isSelected());
    EXPECT_EQ(dialog->durationField()->text(), "3600");

    const std::optional<PlaylistItem> item = save();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id(), "");
    EXPECT_EQ(item->rawType(), "queue_kiosk");
    EXPECT_EQ(item->durationSec(), 3600);
    // Blank texts, the printer and the choice of this very screen leave no key behind, whereas
    // "services" is written even when the list is empty.
    const Json expected = {{"askName", true}, {"print", true},           {"qr", true},
                           {"askService", false}, {"services", Json::array()}, {"theme", "light"}};
    EXPECT_EQ(item->extra().dump(), Json({{"kiosk", expected}}).dump());
}

TEST_F(QueueKioskDialogTest, AnEditedKioskComesBackWithItsValuesAndUnknownKeys)
{
    // The services hold spaces to trim, an empty text and a number; the server names a player that
    // is not stored; "mystery" is unknown to the editor.
    const Json stored = {
        {"title", "Bienvenue au centre"},
        {"askName", false},
        {"askService", true},
        {"services", Json::array({" Consultation ", "", 12, "Prise de sang"})},
        {"qr", false},
        {"print", true},
        {"header", "Centre des Arènes"},
        {"footer", "Merci"},
        {"printerIp", "192.168.1.50:9101"},
        {"theme", "dark"},
        {"server", {{"deviceId", "gone"}, {"host", "10.0.0.9"}, {"port", 8090}, {"name", "Ancien"}}},
        {"mystery", {1, 2}},
    };
    open(kioskItem(stored));
    EXPECT_EQ(dialog->titleLabel()->text(), "Modifier la borne à tickets");
    // The empty text and the 12 are dropped and " Consultation " is trimmed, which leaves two of
    // the four entries.
    EXPECT_EQ(dialog->services(), (QStringList{"Consultation", "Prise de sang"}));
    EXPECT_EQ(rowTitles(), (QStringList{"Consultation", "Prise de sang"}));
    // No key stores the mode itself: a stored "printerIp" is what opens the editor on the network
    // side.
    EXPECT_TRUE(dialog->isNetwork());
    EXPECT_EQ(addressField()->text(), "192.168.1.50:9101");
    EXPECT_EQ(dialog->footerField()->toPlainText(), "Merci");
    // A stored server whose player is not saved shows as the first entry.
    EXPECT_EQ(dialog->serverBox()->currentIndex(), 0);
    EXPECT_EQ(dialog->durationField()->text(), "300");

    const std::optional<PlaylistItem> item = save();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id(), "k-1");
    EXPECT_EQ(item->extra()["headerClock"], true);
    EXPECT_FALSE(item->extra().contains("_legalFiles"));
    // Only the services differ from what was stored. The server stays although the box shows the
    // first entry, because nobody touched the box.
    Json expected = stored;
    expected["services"] = Json::array({"Consultation", "Prise de sang"});
    EXPECT_EQ(item->extra()["kiosk"].dump(), expected.dump());
}

TEST_F(QueueKioskDialogTest, AServiceQuestionWithoutServicesIsSavedOff)
{
    open(kioskItem({{"askService", true}}));
    EXPECT_TRUE(dialog->servicesSection()->isVisibleTo(dialog.get()));
    EXPECT_TRUE(dialog->noServiceNote()->isVisibleTo(dialog.get()));
    EXPECT_EQ(dialog->noServiceNote()->text(), "Ajoutez au moins un service (sinon la question n’est pas posée).");
    // The stored value was true. With no service to offer there is nothing to ask, so the question
    // is saved as off while the note tells the user why.
    EXPECT_EQ(savedSettings()["askService"], false);
}

TEST_F(QueueKioskDialogTest, ServicesAreAddedRenamedMovedAndRemoved)
{
    open(kioskItem({{"askService", true}, {"services", {"Consultation", "Prise de sang"}}}));
    // A new service already listed changes nothing.
    ASSERT_TRUE(throughModal(dialog->addServiceButton(), [](QWidget* modal) {
        EXPECT_EQ(static_cast<MessageDialog*>(modal)->titleLabel()->text(), "Nouveau service");
        auto* f = modal->findChild<QLineEdit*>();
        EXPECT_EQ(f->maxLength(), 40);
        EXPECT_EQ(f->placeholderText(), "Ex. Consultation, Prise de sang, Secrétariat");
        // The spaces are trimmed before the name is looked up, so this counts as the service
        // already in the list.
        QTest::keyClicks(f, " Prise de sang ");
        QTest::mouseClick(dialogButton(modal, "OK"), Qt::LeftButton);
    }));
    EXPECT_EQ(dialog->services(), (QStringList{"Consultation", "Prise de sang"}));
    // Renaming another to the same name gives two equal entries.
    ASSERT_TRUE(throughModal(static_cast<QAbstractButton*>(dialog->serviceRows().first()), [](QWidget* modal) {
        EXPECT_EQ(static_cast<MessageDialog*>(modal)->titleLabel()->text(), "Modifier le service");
        EXPECT_EQ(modal->findChild<QLineEdit*>()->text(), "Consultation");
        typeInto(modal, "Prise de sang");
        QTest::mouseClick(dialogButton(modal, "OK"), Qt::LeftButton);
    }));
    // Adding looks for an equal name but renaming does not, so the first two entries are now the
    // same.
    ASSERT_TRUE(waitUntil([&] { return dialog->services().first() == "Prise de sang"; }));
    ASSERT_TRUE(throughModal(dialog->addServiceButton(), [](QWidget* modal) {
        modal->findChild<QLineEdit*>()->setText("Secrétariat");
        QTest::mouseClick(dialogButton(modal, "OK"), Qt::LeftButton);
    }));
    ASSERT_TRUE(waitUntil([&] { return dialog->services().size() == 3; }));
    QList<QWidget*> rows = dialog->serviceRows();
    // The buttons that would move a row past either end of the list are disabled.
    EXPECT_FALSE(visibleButton(rows.first(), "Monter")->isEnabled());
    EXPECT_TRUE(visibleButton(rows.first(), "Descendre")->isEnabled());
    EXPECT_FALSE(visibleButton(rows.last(), "Descendre")->isEnabled());
    QTest::mouseClick(visibleButton(rows.last(), "Monter"), Qt::LeftButton);
    // The list was "Prise de sang", "Prise de sang", "Secrétariat"; moving the last row up swaps
    // it with the second.
    EXPECT_EQ(dialog->services(), (QStringList{"Prise de sang", "Secrétariat", "Prise de sang"}));
    // Asks for the rows again, since the list taken before the move may no longer match what is
    // shown.
    QTest::mouseClick(visibleButton(dialog->serviceRows().first(), "Retirer"), Qt::LeftButton);
    // Two entries had the removed name and one is left, so removal goes by position and not by
    // name.
    EXPECT_EQ(rowTitles(), (QStringList{"Secrétariat", "Prise de sang"}));
    const Json saved = savedSettings();
    // A braced list of two plain strings makes a JSON array here. It would be an object only if
    // each element were itself a pair starting with a string.
    EXPECT_EQ(saved["services"].dump(), Json({"Secrétariat", "Prise de sang"}).dump());
    EXPECT_EQ(saved["askService"], true);
}

TEST_F(QueueKioskDialogTest, TwelveServicesAreTheMost)
{
    Json services = Json::array();
    for (int i = 1; i <= 12; ++i)
        services.push_back("S" + std::to_string(i));
    open(kioskItem({{"askService", true}, {"services", services}}));
    // Twelve is the limit, so the button is already disabled on opening; removing one service
    // brings it back.
    EXPECT_FALSE(dialog->addServiceButton()->isEnabled());
    QTest::mouseClick(visibleButton(dialog->serviceRows().first(), "Retirer"), Qt::LeftButton);
    EXPECT_TRUE(dialog->addServiceButton()->isEnabled());
}

TEST_F(QueueKioskDialogTest, ThePrinterModeDecidesWhichPrinterKeyIsSaved)
{
    // Both printer keys are stored, and the address wins: the editor opens in network mode.
    open(kioskItem({{"printerIp", "192.168.1.50"}, {"printerName", "stale"}}));
    EXPECT_TRUE(dialog->networkSection()->isVisibleTo(dialog.get()));
    click("USB");
    EXPECT_FALSE(dialog->isNetwork());
    EXPECT_TRUE(dialog->usbSection()->isVisibleTo(dialog.get()));
    // The USB printer name was "stale": its field keeps it.
    field("Nom de l’imprimante (Windows, facultatif)")->setText("  ");
    Json saved = savedSettings();
    // In USB mode the address is left out, and the blank name removes its key too, so neither
    // printer key is saved.
    EXPECT_FALSE(saved.contains("printerIp"));
    EXPECT_FALSE(saved.contains("printerName"));
    dialog.reset();

    open(kioskItem({{"printerIp", "192.168.1.50"}}));
    click("USB");
    field("Nom de l’imprimante (Windows, facultatif)")->setText(" EPSON TM ");
    saved = savedSettings();
    // The name is saved without the spaces around it, and the stored address goes because the mode
    // is now USB.
    EXPECT_EQ(saved["printerName"], "EPSON TM");
    EXPECT_FALSE(saved.contains("printerIp"));
    dialog.reset();

    open(kioskItem({{"printerName", "EPSON"}}));
    click("Réseau");
    addressField()->setText(" 10.0.0.7 ");
    saved = savedSettings();
    EXPECT_EQ(saved["printerIp"], "10.0.0.7");
    // The other way round: saving in network mode drops the stored name, so the two keys are never
    // saved together here.
    EXPECT_FALSE(saved.contains("printerName"));
    dialog.reset();

    // The two segments by keyboard: Space on the focused one.
    open(kioskItem({{"printerName", "EPSON"}}));
    QPushButton* network = dialog->printerModeChoice()->segment("network");
    network->setFocus();
    // The key press must change the mode itself and not just the look of the segment, so both are
    // checked, and the saved key confirms it.
    QTest::keyClick(network, Qt::Key_Space);
    EXPECT_TRUE(dialog->isNetwork());
    EXPECT_TRUE(network->isChecked());
    EXPECT_FALSE(dialog->printerModeChoice()->segment("usb")->isChecked());
    addressField()->setText("10.0.0.8");
    saved = savedSettings();
    EXPECT_EQ(saved["printerIp"], "10.0.0.8");
    EXPECT_FALSE(saved.contains("printerName"));
}

TEST_F(QueueKioskDialogTest, HiddenFieldsKeepTheirValues)
{
    // The values of fields that get hidden below must still be saved, so that switching an option
    // back on finds them again.
    open(kioskItem({{"printerIp", "10.0.0.7"}, {"footer", "Merci"}, {"header", "Lieu"}}));
    click("Bouton « Imprimer mon ticket »");
    EXPECT_FALSE(dialog->printSection()->isVisibleTo(dialog.get()));
    EXPECT_TRUE(dialog->headerSection()->isVisibleTo(dialog.get()));  // the QR code is still on
    click("QR code « Gardez votre numéro »");
    // The place name is used by the ticket and by the QR code, so its section hides only once both
    // are off.
    EXPECT_FALSE(dialog->headerSection()->isVisibleTo(dialog.get()));
    const Json saved = savedSettings();
    EXPECT_EQ(saved["print"], false);
    EXPECT_EQ(saved["qr"], false);
    // The address is kept even with printing off: the printer mode decides which key is saved, not
    // the print switch.
    EXPECT_EQ(saved["printerIp"], "10.0.0.7");
    EXPECT_EQ(saved["footer"], "Merci");
    EXPECT_EQ(saved["header"], "Lieu");
}

TEST_F(QueueKioskDialogTest, TextsOfSpacesAreRemoved)
{
    open(kioskItem({{"title", "T"}, {"header", "H"}, {"footer", "F"}, {"mystery", true}}));
    field("Titre de l’accueil")->setText("  ");
    field("Nom du lieu (ticket et QR code)")->setText(" ");
    // A line break counts as blank as well, so this footer is removed like the two single-line
    // texts.
    dialog->footerField()->setPlainText("  \n ");
    const Json saved = savedSettings();
    for (const char* key : {"title", "header", "footer"})
        EXPECT_FALSE(saved.contains(key)) << key;
    // Removing blank texts must not touch keys the editor does not know.
    EXPECT_EQ(saved["mystery"], true);
}

TEST_F(QueueKioskDialogTest, TheWaitingRoomScreenIsChosenAmongTheSavedPlayers)
{
    // The second player has no name, so its entry in the box falls back to its address.
    storeDevices({player("p-1", "Salle d'attente", "192.168.1.20", 8090), player("p-2", "", "192.168.1.21", 8091)});
    open(kioskItem({{"server", {{"deviceId", "p-2"}, {"host", "old"}, {"port", 1}, {"name", "x"}}}}));
    EXPECT_EQ(serverEntries(),
              (QStringList{"Cet écran (borne et affichage ensemble)", "Salle d'attente", "192.168.1.21"}));
    // The stored server is matched by "deviceId" alone: its host, port and name differ from the
    // player's, yet entry 2 is selected.
    EXPECT_EQ(dialog->serverBox()->currentIndex(), 2);
    // Untouched, the stored object is saved back as it was.
    EXPECT_EQ(savedSettings()["server"].dump(),
              Json({{"deviceId", "p-2"}, {"host", "old"}, {"port", 1}, {"name", "x"}}).dump());
    dialog.reset();

    open();
    // Picking a player writes a whole new object from its current id, address, port and name.
    dialog->serverBox()->setCurrentIndex(1);
    EXPECT_EQ(savedSettings()["server"].dump(),
              Json({{"deviceId", "p-1"}, {"host", "192.168.1.20"}, {"port", 8090}, {"name", "Salle d'attente"}})
                  .dump());
    dialog.reset();

    open(kioskItem({{"server", {{"deviceId", "p-1"}}}}));
    // The first entry means this screen itself, which is expressed by having no "server" key.
    dialog->serverBox()->setCurrentIndex(0);
    EXPECT_FALSE(savedSettings().contains("server"));
}

TEST_F(QueueKioskDialogTest, UnreadablePlayersLeaveOnlyTheFirstEntry)
{
    // Writes broken text straight into the preferences, past LocalStore, so that loading the
    // players fails.
    platform.preferences().setString(LocalStore::devicesKey, "{not a list");
    open(kioskItem({{"server", {{"deviceId", "p-1"}}}}));
    EXPECT_EQ(serverEntries(), QStringList{"Cet écran (borne et affichage ensemble)"});
    // The stored server cannot be matched to any entry, but an untouched box must not cost the
    // user that setting.
    EXPECT_EQ(savedSettings()["server"].dump(), Json({{"deviceId", "p-1"}}).dump());
}

TEST_F(QueueKioskDialogTest, TheDurationIsTenSecondsOrMoreElseAnHour)
{
    // A value under 10 is replaced by 3600 and not raised to 10, so "9" ends up far above "10".
    for (const auto& [text, expected] : QList<std::pair<QString, qint64>>{{"9", 3600}, {"abc", 3600}, {"", 3600}, {"10", 10}}) {
        SCOPED_TRACE(text.toStdString());
        open();
        dialog->durationField()->setText(text);
        const std::optional<PlaylistItem> item = save();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->durationSec(), expected);
        dialog.reset();
    }
}

TEST_F(QueueKioskDialogTest, TheTestTicketReachesThePrinterByteForByte)
{
    TcpSink printer;
    ASSERT_TRUE(printer.isListening());
    // "x" is no address; it only serves to open the editor in network mode, where the address
    // field and the test button are.
    open(kioskItem({{"printerIp", "x"}, {"title", "Bienvenue"}, {"header", "Lieu"}, {"footer", "Pied"}}));
    EXPECT_EQ(dialog->testButton()->text(), "Imprimer un ticket d’essai");
    addressField()->setText(" 127.0.0.1:" + QString::number(printer.port()) + " ");
    QTest::mouseClick(dialog->testButton(), Qt::LeftButton);
    // The connection is still under way when the click returns, so the busy state has to be
    // checked here, before waitUntil() lets events run.
    EXPECT_TRUE(dialog->isTesting());
    EXPECT_TRUE(dialog->testButton()->isBusy());
    EXPECT_FALSE(dialog->testButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !dialog->isTesting(); }));
    // The message names the host without its port, although the port was part of the address
    // typed.
    const QString success = QStringLiteral("✓ Ticket d’essai envoyé à 127.0.0.1 : vérifiez qu’il est sorti.");
    EXPECT_EQ(dialog->testMessage(), success);
    EXPECT_TRUE(uitest::showsText(dialog.get(), success));
    EXPECT_EQ(dialog->testLabel()->accessibleName(), success);
    EXPECT_EQ(dialog->testLabel()->palette().color(QPalette::WindowText), QColor(0x38, 0x8E, 0x3C));
    EXPECT_TRUE(dialog->testButton()->isEnabled());
    // The dialog may be done before the sink has seen the connection close. Waiting for the close
    // makes sure the whole ticket has arrived before it is compared.
    ASSERT_TRUE(waitUntil([&] { return printer.closedByClient(); }));
    // testTicket() takes no argument, so the title, header and footer set above have no part in
    // the ticket.
    EXPECT_EQ(printer.received(), TicketTestPrint::testTicket());
}

TEST_F(QueueKioskDialogTest, ARefusedPrinterGivesTheFailureNamingTheHostOnly)
{
    quint16 port = 0;
    {
        QTcpServer probe;
        // Port 0 lets the system pick a free port. The probe closes at the end of the block, so
        // nothing listens there any more and the connection is refused.
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    open(kioskItem({{"printerIp", "x"}}));
    const QString message = testAt("127.0.0.1:" + QString::number(port));
    EXPECT_EQ(message, TicketTestPrint::failureMessage("127.0.0.1"));
    // A failure is shown in orange, where a success is shown in green.
    EXPECT_EQ(dialog->testLabel()->palette().color(QPalette::WindowText), QColor(0xEF, 0x6C, 0x00));
}

TEST_F(QueueKioskDialogTest, BadlyWrittenAddressesConnectNowhere)
{
    TcpSink printer;
    const QString port = QString::number(printer.port());
    open(kioskItem({{"printerIp", "x"}}));
    // In order: an empty port, no host, port 0, a port above 65535, letters as a port, a space
    // before the colon, a network suffix, and nothing at all.
    for (const QString& address : {QStringLiteral("127.0.0.1:"), ":" + port, QStringLiteral("127.0.0.1:0"),
                                   QStringLiteral("127.0.0.1:70000"), QStringLiteral("127.0.0.1:abc"),
                                   "127.0.0.1 :" + port, QStringLiteral("127.0.0.1/24"), QString()}) {
        SCOPED_TRACE(address.toStdString());
        addressField()->setText(address);
        QTest::mouseClick(dialog->testButton(), Qt::LeftButton);
        // The address is checked before a connection is tried, so the message is there as soon as
        // the click returns and no test is running.
        EXPECT_FALSE(dialog->isTesting());
        EXPECT_EQ(dialog->testMessage(), kBadAddress);
        EXPECT_TRUE(uitest::showsText(dialog.get(), kBadAddress));
    }
    // Leaves time for a stray connection to show up. Without this pause a count of 0 would say
    // little, as a connection needs the event loop to arrive.
    processEventsFor(50ms);
    EXPECT_EQ(printer.connectionCount(), 0);
}

TEST_F(QueueKioskDialogTest, ChangingTheAddressOrTheModeClearsTheMessage)
{
    open(kioskItem({{"printerIp", "bad address"}}));
    QTest::mouseClick(dialog->testButton(), Qt::LeftButton);
    ASSERT_EQ(dialog->testMessage(), kBadAddress);
    // A real key press edits the text as a user would, and one changed character is enough to
    // clear the message.
    QTest::keyClick(addressField(), Qt::Key_Backspace);
    EXPECT_FALSE(dialog->testMessage());
    EXPECT_FALSE(dialog->testLabel()->isVisibleTo(dialog.get()));
    QTest::mouseClick(dialog->testButton(), Qt::LeftButton);
    ASSERT_EQ(dialog->testMessage(), kBadAddress);
    // Goes to USB and back, so the editor ends where it began; the message must not come back with
    // the network section.
    click("USB");
    click("Réseau");
    EXPECT_FALSE(dialog->testMessage());
}

TEST_F(QueueKioskDialogTest, ClosingTheEditorDuringATestStillEndsAndClosesTheConnection)
{
    TcpSink printer;
    open(kioskItem({{"printerIp", "127.0.0.1:" + std::to_string(printer.port())}}));
    QTest::mouseClick(dialog->testButton(), Qt::LeftButton);
    ASSERT_TRUE(dialog->isTesting());
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // The dialog is destroyed while the ticket is still being sent, so the print has to finish
    // without it or its widgets.
    dialog.reset();
    // The close shows that the connection is released as well, and the comparison below that the
    // ticket was not cut short.
    ASSERT_TRUE(waitUntil([&] { return printer.closedByClient(); }, 15s));
    EXPECT_EQ(printer.received(), TicketTestPrint::testTicket());
}

#ifdef VT_SCREENSHOT_TOOL
// Pictures for a person to look at (scripts/screenshot.sh business).
TEST_F(QueueKioskDialogTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VT_SCREENSHOT_DIR");
    open();
    saveScreenshots(dialog.get(), folder, "kiosk_new");
    // The "/24" makes the address a badly written one, so the test button gives its message
    // without a printer or a network, and the picture can show it.
    open(kioskItem(Json{{"title", "Bienvenue au centre"}, {"askService", true},
                        {"services", Json::array({"Consultation", "Prise de sang", "Secrétariat"})},
                        {"printerIp", "192.168.1.50/24"}, {"footer", "Merci de patienter."}}));
    QTest::mouseClick(dialog->testButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->testMessage().has_value(); }));
    saveScreenshots(dialog.get(), folder, "kiosk_network");
}
#endif

}  // namespace
