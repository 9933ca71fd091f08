/*
 * Builds the editing form of a ticket kiosk item and turns it back into a playlist item on save.
 * The stored settings are read once into plain fields, the widgets are created around them, and
 * the handlers then alter a field and call changed(), while refresh() brings the widgets into line
 * with the fields. Players are loaded by a coroutine after the form exists, so the waiting-room
 * choice starts with a single entry and is filled later. save() writes the fields over a copy of
 * the settings read at the start. Coroutines and the test print can outlast the dialog, so their
 * continuations check that it still exists or is open.
 */
#include "editors/queue_kiosk_dialog.h"

#include "editors/name_dialog.h"
#include "editors/service_settings.h"
#include "models/module_items.h"
#include "services/local_store.h"
#include "services/ticket_test_print.h"
#include "ui/busy_button.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/segmented_choice.h"
#include "utils/json_members.h"
#include "widgets/light_dark_picker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

using Json = nlohmann::ordered_json;

namespace {

// These two values tie the printer choice together: the segments carry them, the chosen handler
// compares against them and refresh() selects by them.
const QString kUsbMode = QStringLiteral("usb");
const QString kNetworkMode = QStringLiteral("network");

// The services stored: text entries trimmed, empty and other entries dropped.
QStringList servicesOf(const Json& settings)
{
    // Order and duplicates are kept and no maximum is applied, so a stored list longer than
    // kMaxServices stays whole. For example ["  Radio ", "", 5] gives just "Radio".
    QStringList services;
    if (const auto found = settings.find("services"); found != settings.end() && found->is_array()) {
        for (const Json& entry : *found) {
            // Asking a non-string JSON value for a std::string throws, so such entries are skipped
            // first.
            if (!entry.is_string())
                continue;
            const QString name = QString::fromStdString(entry.get<std::string>()).trimmed();
            if (!name.isEmpty())
                services << name;
        }
    }
    return services;
}

// Gives an empty id when no server is set, the same value the "this screen" entry carries in the
// choice box.
QString deviceIdOf(const std::optional<Json>& server)
{
    return server ? ServiceSettings::text(*server, "deviceId") : QString();
}

}  // namespace

QCoro::Task<std::optional<PlaylistItem>> QueueKioskDialog::show(QWidget* context, std::optional<PlaylistItem> initial)
{
    return run(new QueueKioskDialog(std::move(initial), dialogParent(context)));
}

QueueKioskDialog::QueueKioskDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : ItemEditorDialog(parent, initial,
                       {.title = initial ? QStringLiteral("Modifier la borne à tickets")
                                         : QStringLiteral("Borne à tickets"),
                        .submitText = QStringLiteral("Enregistrer"),
                        .contentWidth = 460})
{
    cfg_ = initial ? initial->serviceConfig() : Json::object();
    // The fields are loaded before the rows are built because the switches below receive their
    // addresses. The question about the service starts off unless the stored value is true, unlike
    // the other switches, which pass true as their fallback.
    askName_ = ServiceSettings::flag(cfg_, "askName", true);
    askService_ = jsonBoolMember(cfg_, "askService") == true;
    services_ = servicesOf(cfg_);
    qr_ = ServiceSettings::flag(cfg_, "qr", true);
    print_ = ServiceSettings::flag(cfg_, "print", true);
    theme_ = ServiceSettings::theme(cfg_);
    // A stored value that is not an object leaves server_ empty, which stands for the kiosk being
    // its own waiting-room screen.
    if (const auto found = cfg_.find("server"); found != cfg_.end() && found->is_object())
        server_ = *found;
    const QString printerIp = ServiceSettings::text(cfg_, "printerIp");
    // The connection mode has no key of its own in the settings: a stored printer address means
    // network, its absence means USB. save() keeps to this by erasing the key of the mode not in
    // use.
    network_ = !printerIp.isEmpty();

    addNote(QStringLiteral(
        "Pour la borne tactile de l’accueil : le client choisit sa file, tape son prénom et son nom, choisit son "
        "service (si demandé), reçoit son numéro, peut le garder sur son téléphone (QR code) et imprimer son ticket "
        "(imprimante 80 mm en USB ou en réseau). Il est ensuite appelé sur l’écran de la salle d’attente. Les noms "
        "et services ne sont vus que par les guichets, jamais à l’écran, et sont effacés chaque nuit."));

    // The waiting-room screen.
    auto* serverLabel = new QLabel(QStringLiteral("Écran de la salle d’attente"), content());
    serverLabel->setTextFormat(Qt::PlainText);
    serverBox_ = new QComboBox(content());
    serverBox_->setAccessibleName(serverLabel->text());
    serverLabel->setBuddy(serverBox_);
    form()->addWidget(serverLabel);
    form()->addWidget(serverBox_);
    QLabel* serverNote = addNote(QStringLiteral("Celui qui a l’élément « File d’attente » (files, guichets, appels)."));
    serverBox_->setAccessibleDescription(serverNote->text());
    // Connected while the box is still empty. rebuildServerBox() blocks the signal while it fills
    // the box, so chooseServer() answers to choices made afterwards.
    connect(serverBox_, &QComboBox::currentIndexChanged, this, &QueueKioskDialog::chooseServer);

    title_ = addTextRow(QStringLiteral("Titre de l’accueil"), QStringLiteral("Bienvenue"),
                        ServiceSettings::text(cfg_, "title"));
    addSwitch(QStringLiteral("Demander le prénom et le nom"),
              QStringLiteral("Vus seulement par la personne qui appelle (guichet)."), &askName_);
    addSwitch(QStringLiteral("Demander le service"),
              QStringLiteral("Après le nom, le client touche son service (gros boutons). Vu seulement par le "
                             "guichet, jamais à l’écran."),
              &askService_);

    // Rows added between beginSection() and endSection() belong to that section, which refresh()
    // shows or hides as a whole. The calls must stay paired, since sections can nest.
    servicesSection_ = beginSection();
    serviceList_ = new QVBoxLayout;
    serviceList_->setSpacing(0);
    form()->addLayout(serviceList_);
    noServiceNote_ = addNote(QStringLiteral("Ajoutez au moins un service (sinon la question n’est pas posée)."));
    addService_ = new MaterialButton(QStringLiteral("Ajouter un service"), MaterialButton::Kind::Text, content());
    addService_->setIconName(QStringLiteral("add"));
    connect(addService_, &QAbstractButton::clicked, this, [this] { editService(std::nullopt); });
    form()->addWidget(addService_, 0, Qt::AlignLeft);
    endSection();

    addSwitch(QStringLiteral("QR code « Gardez votre numéro »"),
              QStringLiteral("Le client scanne le QR code avec son téléphone : son ticket s’affiche en image "
                             "(numéro, lieu, heure ; jamais son nom). Il faut Internet sur le téléphone."),
              &qr_);
    // The place name serves both the QR code and the printed ticket, so this section stays visible
    // while at least one of them is on.
    headerSection_ = beginSection();
    header_ = addTextRow(QStringLiteral("Nom du lieu (ticket et QR code)"),
                         QStringLiteral("Ex. Centre médical des Arènes"), ServiceSettings::text(cfg_, "header"));
    endSection();

    addSwitch(QStringLiteral("Bouton « Imprimer mon ticket »"),
              QStringLiteral("Imprimante de tickets 80 mm, en USB sur la borne ou sur le réseau."), &print_);
    printSection_ = beginSection();
    {
        auto* footerLabel = new QLabel(QStringLiteral("Bas du ticket"), printSection_);
        footerLabel->setTextFormat(Qt::PlainText);
        footer_ = new QPlainTextEdit(ServiceSettings::text(cfg_, "footer"), printSection_);
        footer_->setPlaceholderText(QStringLiteral("Merci de patienter en salle d’attente."));
        footer_->setAccessibleName(footerLabel->text());
        // Without this, Tab would insert a tab character in the text and keyboard users could not
        // move on to the next field.
        footer_->setTabChangesFocus(true);
        // Room for two lines of text plus 14 pixels: a line spacing of 17 gives 2 * 17 + 14 = 48.
        footer_->setFixedHeight(footer_->fontMetrics().lineSpacing() * 2 + 14);
        footerLabel->setBuddy(footer_);
        form()->addWidget(footerLabel);
        form()->addWidget(footer_);

        printerMode_ = new SegmentedChoice({{QStringLiteral("USB"), kUsbMode, QStringLiteral("usb")},
                                            {QStringLiteral("Réseau"), kNetworkMode, QStringLiteral("lan")}},
                                           printSection_);
        printerMode_->setAccessibleName(QStringLiteral("Branchement de l’imprimante"));
        connect(printerMode_, &SegmentedChoice::chosen, this,
                [this](const QString& mode) { setNetwork(mode == kNetworkMode); });
        form()->addWidget(printerMode_);

        // The network and USB sections are opened inside the print section, so switching printing
        // off hides whichever of the two is showing.
        networkSection_ = beginSection();
        printerIp_ = addTextRow(QStringLiteral("Adresse IP de l’imprimante"), QStringLiteral("Ex. 192.168.1.50"),
                                printerIp,
                                QStringLiteral("Sur le même réseau que la borne (port 9100). Adresse d’usine souvent "
                                               "192.168.123.100 : à changer avec l’outil du fabricant si votre "
                                               "réseau est différent."));
        // Connected after the row received the stored address, so filling it in does not count as
        // typing. A result obtained for one address is dropped as soon as the address is edited.
        connect(printerIp_, &QLineEdit::textChanged, this, [this] { clearTestMessage(); });
        testButton_ = new BusyButton(QStringLiteral("Imprimer un ticket d’essai"), QStringLiteral("receipt"),
                                     MaterialButton::Kind::Text, networkSection_);
        connect(testButton_, &QAbstractButton::clicked, this, [this] { testPrint(); });
        form()->addWidget(testButton_, 0, Qt::AlignLeft);
        testLabel_ = new QLabel(networkSection_);
        testLabel_->setTextFormat(Qt::PlainText);
        testLabel_->setWordWrap(true);
        QFont small = testLabel_->font();
        small.setPixelSize(12);
        testLabel_->setFont(small);
        form()->addWidget(testLabel_);
        endSection();

        usbSection_ = beginSection();
        addNote(QStringLiteral("Branchée en USB sur la borne. Android : au premier ticket, autoriser l’imprimante en "
                               "cochant « Toujours »."));
        printer_ = addTextRow(QStringLiteral("Nom de l’imprimante (Windows, facultatif)"), QString(),
                              ServiceSettings::text(cfg_, "printerName"),
                              QStringLiteral("Vide : l’imprimante par défaut de Windows."));
        endSection();
    }
    endSection();

    themePicker_ = new LightDarkPicker(theme_, [this](const QString& value) {
        theme_ = value;
        changed();
    }, content());
    form()->addWidget(themePicker_);

    addDurationRow({.label = QStringLiteral("Durée d'affichage (secondes)"),
                    .fallback = kDefaultDuration,
                    .help = QStringLiteral("Seul élément du programme : la borne reste affichée.")});
    // The widgets are brought up to date before loading starts, because loadDevices() may run
    // through to its end at once and needs every widget pointer set.
    changed();
    loadDevices();
}

qint64 QueueKioskDialog::durationSeconds() const
{
    return ServiceSettings::atLeastOr(durationSec(), kMinDuration, kDefaultDuration);
}

QList<QWidget*> QueueKioskDialog::serviceRows() const
{
    // Follows the layout, so the order is that of the services shown. Rows replaced by
    // rebuildServiceRows() have left the layout and are not returned, even while their deletion is
    // pending.
    QList<QWidget*> rows;
    for (int i = 0; i < serviceList_->count(); ++i)
        rows << serviceList_->itemAt(i)->widget();
    return rows;
}

QCoro::Task<void> QueueKioskDialog::loadDevices()
{
    // The dialog may be destroyed during the wait, so the pointer is tested before any member is
    // touched again. The store is held by the coroutine itself and lives until the load has ended.
    QPointer<QueueKioskDialog> self(this);
    const auto store = std::make_shared<LocalStore>();
    QList<Device> devices;
    try {
        devices = co_await store->loadDevices();
    } catch (...) {
        // Unreadable players: the choice keeps its first entry only.
    }
    // (The players may come before the dialog is first shown.)
    if (!self)
        co_return;
    // The players offered are no change of the operator's, nor the choice of
    // the stored waiting-room screen among them.
    const FillingIn filling(this);
    // A new number of players makes refresh() rebuild the choice box. server_ is left as it was,
    // so a stored screen is selected if it is among them.
    devices_ = devices;
    loadingDevices_ = false;
    changed();
}

void QueueKioskDialog::chooseServer(int index)
{
    // Qt reports -1 when a combo box has no current entry, which is not a choice.
    if (index < 0)
        return;
    const QString id = serverBox_->itemData(index).toString();
    // Cleared first, so the entry with an empty id ends with no server.
    server_.reset();
    if (!id.isEmpty()) {
        for (const Device& device : std::as_const(devices_)) {
            if (device.id == id) {
                // The player's address, port and name are copied next to its id, as they are at
                // the time of the choice. Reloading the players does not update this copy.
                server_ = Json{{"deviceId", device.id.toStdString()},
                               {"host", device.ip.toStdString()},
                               {"port", device.port},
                               {"name", device.name.toStdString()}};
                break;
            }
        }
    }
    changed();
}

void QueueKioskDialog::setNetwork(bool network)
{
    network_ = network;
    // The last test result concerned a network printer, so it does not outlast a change of mode.
    testMessage_.reset();
    changed();
}

void QueueKioskDialog::clearTestMessage()
{
    // Runs at each edit of the address; leaving early avoids a needless changed() when there is no
    // message to remove.
    if (!testMessage_)
        return;
    testMessage_.reset();
    changed();
}

void QueueKioskDialog::moveService(int index, int step)
{
    const int target = index + step;
    // Both ends are checked, so a move off the list does nothing: index 0 with step -1 targets -1.
    // With A, B, C, index 1 and step +1 give A, C, B.
    if (index < 0 || index >= services_.size() || target < 0 || target >= services_.size())
        return;
    QStringList services = services_;
    services.move(index, target);
    services_ = services;
    changed();
}

QCoro::Task<void> QueueKioskDialog::editService(std::optional<int> index)
{
    // Checked before the sub-dialog opens, since the current name is read from this position.
    if (index && (*index < 0 || *index >= services_.size()))
        co_return;
    QPointer<QueueKioskDialog> self(this);
    // Arguments held in locals: GCC 12 mishandles temporaries of a conditional
    // expression inside a co_await.
    const QString title = index ? QStringLiteral("Modifier le service") : QStringLiteral("Nouveau service");
    const QString text = index ? services_.at(*index) : QString();
    const std::optional<QString> name =
        co_await NameDialog::ask(this, title, QStringLiteral("Nom du service"),
                                 QStringLiteral("Ex. Consultation, Prise de sang, Secrétariat"), text, kServiceNameLength);
    // No name means there is nothing to apply. The pointer must be tested before isOpen(), which
    // is a call on the dialog itself.
    if (!name || !self || !isOpen())
        co_return;
    QStringList services = services_;
    if (!index) {
        // Adding a name already in the list changes nothing; the comparison is exact, capitals
        // included.
        if (services.contains(*name))
            co_return;
        services.append(*name);
    } else if (*index < services.size()) {
        // The position is checked again because the list may have become shorter while the
        // sub-dialog was open.
        services[*index] = *name;
    }
    services_ = services;
    changed();
}

QPointer<TicketTestPrint> QueueKioskDialog::testPrint()
{
    // One test at a time: the flag stays set until the finished signal arrives, and a second
    // request meanwhile returns a null pointer.
    if (testing_)
        return {};
    const std::optional<TicketTestPrint::Address> address = TicketTestPrint::parseAddress(printerIp_->text());
    if (!address) {
        testMessage_ = TicketTestPrint::badAddressMessage();
        changed();
        return {};
    }
    // A test print changes nothing of the item.
    const FillingIn filling(this);
    testing_ = true;
    testMessage_.reset();
    changed();
    // The test lives on its own: closing the editor does not stop it.
    QPointer<TicketTestPrint> print = TicketTestPrint::start(*address);
    // Having the dialog as context ends the connection when the dialog is destroyed. A closed
    // dialog that still exists is covered by the isOpen() check.
    connect(print, &TicketTestPrint::finished, this, [this](const QString& message) {
        if (!isOpen())
            return;
        // The guard of testPrint() ended when that function returned, so the late result needs its
        // own.
        const FillingIn filling(this);
        testing_ = false;
        testMessage_ = message;
        changed();
    });
    return print;
}

void QueueKioskDialog::rebuildServerBox()
{
    // Records what the box is built from, the number of players and the chosen id, for refresh()
    // to compare with later.
    serverBoxBuiltFor_ = qMakePair(devices_.size(), deviceIdOf(server_));
    // Adding the first entry to an empty combo box makes it current. Unblocked, that would call
    // chooseServer() with an empty id and erase the stored server before its entry is added.
    const QSignalBlocker block(serverBox_);
    serverBox_->clear();
    serverBox_->addItem(QStringLiteral("Cet écran (borne et affichage ensemble)"), QString());
    int current = 0;
    for (const Device& device : std::as_const(devices_)) {
        serverBox_->addItem(device.name.isEmpty() ? device.ip : device.name, device.id);
        // The first matching player wins. If the second of two players is the stored one, the box
        // holds three entries once it is added, so current becomes 2. Without a match the first
        // entry is shown and server_ keeps its value.
        if (current == 0 && server_ && device.id == serverBoxBuiltFor_->second)
            current = serverBox_->count() - 1;
    }
    serverBox_->setCurrentIndex(current);
}

void QueueKioskDialog::rebuildServiceRows()
{
    shownServices_ = services_;
    while (QLayoutItem* item = serviceList_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The rebuild can be started by a click on a button inside one of these rows, so
            // deleting the row at once would destroy the object whose signal is still being
            // handled. It is hidden now and deleted from the event loop.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the layout item over to the caller, and deleting it does not delete its
        // widget.
        delete item;
    }
    for (int i = 0; i < services_.size(); ++i) {
        // The handlers below capture the row's position, not its name, so the rows must be rebuilt
        // whenever the list changes in content or order.
        auto* row = new ListRow(QString(), services_.at(i), QString(), servicesSection_);
        auto* trailing = new QWidget(row);
        auto* buttons = new QHBoxLayout(trailing);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(0);
        auto* up = new IconButton(QStringLiteral("arrow_upward"), QStringLiteral("Monter"), trailing);
        up->setEnabled(i > 0);
        auto* down = new IconButton(QStringLiteral("arrow_downward"), QStringLiteral("Descendre"), trailing);
        down->setEnabled(i < services_.size() - 1);
        auto* remove = new IconButton(QStringLiteral("close"), QStringLiteral("Retirer"), trailing);
        buttons->addWidget(up);
        buttons->addWidget(down);
        buttons->addWidget(remove);
        row->setTrailingWidget(trailing);
        connect(row, &QAbstractButton::clicked, this, [this, i] { editService(i); });
        connect(up, &QAbstractButton::clicked, this, [this, i] { moveService(i, -1); });
        connect(down, &QAbstractButton::clicked, this, [this, i] { moveService(i, +1); });
        connect(remove, &QAbstractButton::clicked, this, [this, i] {
            if (i >= services_.size())
                return;
            QStringList services = services_;
            services.removeAt(i);
            services_ = services;
            changed();
        });
        serviceList_->addWidget(row);
    }
}

void QueueKioskDialog::refresh()
{
    // Rebuilt just when the number of players or the chosen id differs from what the box shows, so
    // other edits leave the box and its open list alone.
    if (!serverBoxBuiltFor_ || serverBoxBuiltFor_->first != devices_.size()
        || serverBoxBuiltFor_->second != deviceIdOf(server_))
        rebuildServerBox();
    servicesSection_->setVisible(askService_);
    if (!shownServices_ || *shownServices_ != services_)
        rebuildServiceRows();
    noServiceNote_->setVisible(services_.isEmpty());
    // At 12 services no more can be added, though the existing ones can still be renamed, moved or
    // removed.
    addService_->setEnabled(services_.size() < kMaxServices);
    headerSection_->setVisible(qr_ || print_);
    printSection_->setVisible(print_);
    printerMode_->setValue(network_ ? kNetworkMode : kUsbMode);
    networkSection_->setVisible(network_);
    usbSection_->setVisible(!network_);
    testButton_->setBusy(testing_);
    testLabel_->setVisible(testMessage_.has_value());
    const QString message = testMessage_.value_or(QString());
    testLabel_->setText(message);
    testLabel_->setAccessibleName(message);
    // The colour follows the text: a message starting with a check mark is shown as a success,
    // anything else as a failure.
    testLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(
        QColor::fromRgb(message.startsWith(QStringLiteral("✓")) ? kSuccessColor : kFailureColor).name()));
    // Repeats the result on the button, so a screen reader can announce it without leaving the
    // control that started the test.
    testButton_->setAccessibleDescription(message);
    themePicker_->setValue(theme_);
}

void QueueKioskDialog::save()
{
    // Starting from the settings read at opening keeps the keys this dialog does not edit.
    Json settings = cfg_;
    settings["askName"] = askName_;
    settings["print"] = print_;
    settings["qr"] = qr_;
    // With the switch on but no service listed, false is stored, so the kiosk is not told to ask a
    // question without answers. The list itself is stored even when the switch is off and is there
    // again at the next opening.
    settings["askService"] = askService_ && !services_.isEmpty();
    Json services = Json::array();
    for (const QString& service : std::as_const(services_))
        services.push_back(service.toStdString());
    settings["services"] = services;
    settings["theme"] = theme_.toStdString();
    ServiceSettings::setOptionalText(settings, "title", title_->text());
    ServiceSettings::setOptionalText(settings, "header", header_->text());
    ServiceSettings::setOptionalText(settings, "footer", footer_->toPlainText());
    // At most one printer key is left, which is what the constructor relies on to find the mode
    // again. This happens even with printing off, so the printer settings outlast that switch.
    if (network_) {
        settings.erase("printerName");
        ServiceSettings::setOptionalText(settings, "printerIp", printerIp_->text());
    } else {
        settings.erase("printerIp");
        ServiceSettings::setOptionalText(settings, "printerName", printer_->text());
    }
    // Without a server the key is removed, not left with its earlier value, since settings began
    // as a copy of the old ones.
    if (server_)
        settings["server"] = *server_;
    else
        settings.erase("server");
    finishWith(serviceModuleItem(settings, durationSeconds(), initial(), QStringLiteral("queue_kiosk")));
}
