/*
 * Edits the outgoing mail settings of the players and sends them to the ticked ones, with a test
 * mail and an erase action beside it. The form is filled once from the first configured player
 * whose state is read. Each of the three actions checks its input, picks its players, marks the
 * page busy and gives the base page two functions: one that talks to a single player and one that
 * reports how it went. The page can be closed during a wait, so the code checks a guarded pointer
 * before it goes on using the page.
 */
#include "editors/legal_board/legal_mail_settings_screen.h"

#include "config/app_config.h"
#include "ui/choice_chip.h"
#include "ui/dialogs.h"
#include "ui/flow_layout.h"
#include "ui/icon_button.h"
#include "ui/material_button.h"
#include "ui/page_stack.h"
#include "ui/segmented_choice.h"
#include "ui/text_label.h"
#include "widgets/device_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using Json = nlohmann::ordered_json;

// One provider button's values. The click handler in the constructor copies them into the form,
// where they can still be edited.
struct Preset {
    QString label;
    QString hostSetting;  // the provider's SMTP submission server, a setting
    QString defaultHost;
    // Goes with security: the list below pairs 587 with "starttls" and 465 with "ssl", the same
    // pairs chooseSecurity() keeps together.
    int port;
    QString security;
    QString note;  // empty: none
};

// Built on the first call and kept. The buttons appear in the order of this list.
const QList<Preset>& presets()
{
    static const QList<Preset> list{
        {QStringLiteral("Microsoft 365"), QStringLiteral("smtp_host_microsoft365"), QStringLiteral("smtp.office365.com"),
         587, QStringLiteral("starttls"),
         QStringLiteral("L'envoi SMTP authentifié doit être activé pour cette boîte (centre d'administration Microsoft "
                        "365). Microsoft prévoit de supprimer ce mode d'envoi : à terme, une boîte chez un autre "
                        "fournisseur sera nécessaire.")},
        {QStringLiteral("Gmail / Google Workspace"), QStringLiteral("smtp_host_gmail"), QStringLiteral("smtp.gmail.com"),
         465, QStringLiteral("ssl"),
         QStringLiteral("Utilisez un « mot de passe d'application » (compte Google avec validation en deux étapes), pas "
                        "le mot de passe habituel.")},
        {QStringLiteral("OVH"), QStringLiteral("smtp_host_ovh"), QStringLiteral("ssl0.ovh.net"), 465,
         QStringLiteral("ssl"), {}},
        {QStringLiteral("IONOS"), QStringLiteral("smtp_host_ionos"), QStringLiteral("smtp.ionos.fr"), 587,
         QStringLiteral("starttls"), {}},
        {QStringLiteral("Orange"), QStringLiteral("smtp_host_orange"), QStringLiteral("smtp.orange.fr"), 465,
         QStringLiteral("ssl"), {}},
        {QStringLiteral("Infomaniak"), QStringLiteral("smtp_host_infomaniak"), QStringLiteral("mail.infomaniak.com"), 465,
         QStringLiteral("ssl"), {}},
    };
    return list;
}

// Why the password may not go to `device`, which answered "/info" with
// `info`; none when it may. Only a player that names itself with the id it
// was stored with gets it: a player stored without an id, or answering
// without one, has proved nothing.
std::optional<QString> passwordRefusal(const Device& device, const DeviceInfo& info)
{
    // Comes before the comparison because two empty ids would be equal and would pass for a match.
    if (device.id.trimmed().isEmpty())
        return QStringLiteral("Écran enregistré sans identifiant : rien n'a été envoyé.");
    if (info.id.trimmed().isEmpty())
        return QStringLiteral("L'appareil à cette adresse ne donne pas son identifiant : rien n'a été envoyé.");
    // The ids are compared exactly as given; trimming is used just to detect blank ones.
    if (info.id != device.id)
        return QStringLiteral("Un autre appareil répond à cette adresse (identifiant différent) : rien n'a été "
                              "envoyé.");
    return std::nullopt;
}

bool isEmail(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[A-Za-z]{2,}$"));
    return pattern.match(text.trimmed()).hasMatch();
}

// Reads a text from a player's answer. A missing key or a value of another type gives an empty
// string instead of an exception, so an odd answer cannot stop the page.
QString textAt(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// True just for a real JSON true: the text "true" and the number 1 do not count. A player whose
// state has not been read counts as false, so it is treated as neither configured nor holding a
// password.
bool isTrue(const std::optional<Json>& state, const char* key)
{
    if (!state || !state->is_object())
        return false;
    const auto it = state->find(key);
    return it != state->end() && it->is_boolean() && it->get<bool>();
}

// A labelled one-line field with its help text and its validation message.
QLineEdit* addField(QVBoxLayout* column, QWidget* parent, const QString& label, const QString& hint,
                    const QString& help = {})
{
    auto* caption = new QLabel(label, parent);
    caption->setTextFormat(Qt::PlainText);
    column->addWidget(caption);
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setAccessibleName(label);
    caption->setBuddy(field);
    column->addWidget(field);
    if (!help.isEmpty())
        column->addWidget(textLabel(help, TextRole::Muted, parent));
    // The message label exists from the start but hidden, and takes no room in the form until
    // setError() gives it a text.
    QLabel* error = textLabel(QString(), TextRole::Error, parent);
    error->hide();
    column->addWidget(error);
    // Ties the message to its field, so setError() and errorOf() need just the field. It is stored
    // as a QObject pointer, and both must read it back as that type before casting it to a label.
    field->setProperty("errorLabel", QVariant::fromValue<QObject*>(error));
    return field;
}

}  // namespace

// Does nothing when the given widget is not inside a page stack.
QCoro::Task<void> LegalMailSettingsScreen::open(QWidget* context)
{
    PageStack* stack = PageStack::of(context);
    if (!stack)
        co_return;
    co_await stack->pushForResult(new LegalMailSettingsScreen);
}

// Builds the form from top to bottom and hands it to the base page at the end. Fields start with
// defaults; the values of a configured player come later through stateRead().
LegalMailSettingsScreen::LegalMailSettingsScreen(QWidget* parent)
    : LegalPlayersPage(QStringLiteral("Envoi par e-mail des bornes"), parent)
{
    setObjectName(QStringLiteral("legalMailSettings"));
    // Used twice, as the hint of the sender field and inside the introduction, so both show the
    // same example.
    const QString exampleBox = AppConfig::value(QStringLiteral("legal_mail_example_address"),
                                                QStringLiteral("affichage@mairie-exemple.fr"));
    auto* form = new QVBoxLayout;
    form->setSpacing(6);
    QWidget* parentWidget = this;

    form->addWidget(sectionTitle(QStringLiteral("Messagerie"), parentWidget));
    auto* chips = new QWidget(parentWidget);
    auto* chipFlow = new FlowLayout(chips);
    chipFlow->setContentsMargins(0, 0, 0, 0);
    for (const Preset& preset : presets()) {
        auto* chip = new ChoiceChip(preset.label, {}, chips);
        chipFlow->addWidget(chip);
        presets_.append(chip);
        // The handler uses fields that are created further down. That works because it reads the
        // members at the time of the click, when the constructor has finished. The preset itself
        // is copied into the handler.
        connect(chip, &QPushButton::clicked, this, [this, preset] {
            // A configured host replaces the built-in one; the setting is looked up at each click.
            host_->setText(AppConfig::value(preset.hostSetting, preset.defaultHost));
            // Port and security are given as a matching pair, so chooseSecurity() finds nothing to
            // adjust: with 465 already in the field, "ssl" leaves it as it is.
            port_->setText(QString::number(preset.port));
            chooseSecurity(preset.security);
            presetNote_->setText(preset.note);
            presetNote_->setAccessibleName(preset.note);
            // A provider without a note hides the line, which also removes the note of the
            // provider clicked before.
            presetNote_->setVisible(!preset.note.isEmpty());
        });
    }
    form->addWidget(chips);
    presetNote_ = textLabel(QString(), TextRole::Small, parentWidget);
    presetNote_->setObjectName(QStringLiteral("presetNote"));
    presetNote_->setStyleSheet(QStringLiteral("color: #E64A19;"));
    presetNote_->hide();
    form->addWidget(presetNote_);

    host_ = addField(form, parentWidget, QStringLiteral("Serveur d'envoi (SMTP)"),
                     AppConfig::value(QStringLiteral("legal_mail_example_host"), QStringLiteral("smtp.exemple.fr")));
    host_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText);

    auto* portRow = new QHBoxLayout;
    auto* portColumn = new QVBoxLayout;
    port_ = addField(portColumn, parentWidget, QStringLiteral("Port"), QString());
    // A default that fits STARTTLS; prefill() replaces it when a configured player is read.
    port_->setText(QStringLiteral("587"));
    port_->setInputMethodHints(Qt::ImhDigitsOnly);
    port_->setFixedWidth(90);
    portRow->addLayout(portColumn);
    securityChoice_ = new SegmentedChoice(
        {{QStringLiteral("STARTTLS"), QStringLiteral("starttls")}, {QStringLiteral("SSL/TLS"), QStringLiteral("ssl")}},
        parentWidget);
    securityChoice_->setAccessibleName(QStringLiteral("Sécurité"));
    connect(securityChoice_, &SegmentedChoice::chosen, this, [this](const QString& value) { chooseSecurity(value); });
    portRow->addSpacing(12);
    portRow->addWidget(securityChoice_, 0, Qt::AlignBottom);
    portRow->addStretch(1);
    form->addLayout(portRow);

    from_ = addField(form, parentWidget, QStringLiteral("Adresse d'envoi"), exampleBox);
    from_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
    username_ = addField(form, parentWidget, QStringLiteral("Identifiant (si différent de l'adresse d'envoi)"), QString());
    username_->setInputMethodHints(Qt::ImhNoPredictiveText);

    auto* passwordRow = new QHBoxLayout;
    auto* passwordColumn = new QVBoxLayout;
    password_ = addField(passwordColumn, parentWidget, QStringLiteral("Mot de passe de la boîte"), QString(),
                         QStringLiteral("Laissez vide pour garder celui déjà enregistré dans la borne."));
    password_->setEchoMode(QLineEdit::Password);
    password_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData |
                                   Qt::ImhNoAutoUppercase);
    passwordRow->addLayout(passwordColumn, 1);
    reveal_ = new IconButton(QStringLiteral("visibility"), QStringLiteral("Afficher le mot de passe"), parentWidget);
    reveal_->setCheckable(true);
    connect(reveal_, &QToolButton::toggled, this, [this](bool shown) {
        // Changes just how the text is displayed. The icon and tip then name the opposite action,
        // the one the next click performs.
        password_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        reveal_->setIconName(shown ? QStringLiteral("visibility_off") : QStringLiteral("visibility"));
        reveal_->setTip(shown ? QStringLiteral("Masquer le mot de passe") : QStringLiteral("Afficher le mot de passe"));
    });
    passwordRow->addWidget(reveal_, 0, Qt::AlignTop);
    form->addLayout(passwordRow);

    fromName_ = addField(form, parentWidget, QStringLiteral("Nom affiché"), QStringLiteral("Mairie d'Exemple"));
    // validate() does not look at this field, so its length is limited while typing.
    fromName_->setMaxLength(80);
    replyTo_ = addField(form, parentWidget, QStringLiteral("Réponses à (facultatif)"),
                        AppConfig::value(QStringLiteral("legal_mail_example_reply"),
                                         QStringLiteral("accueil@mairie-exemple.fr")),
                        QStringLiteral("Vide : le message dit « merci de ne pas répondre »."));
    replyTo_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);

    save_ = new MaterialButton(QStringLiteral("Enregistrer dans les bornes cochées"), MaterialButton::Kind::Filled,
                               parentWidget);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    form->addWidget(save_, 0, Qt::AlignLeft);

    form->addWidget(sectionTitle(QStringLiteral("E-mail de test"), parentWidget));
    test_ = addField(form, parentWidget, QStringLiteral("Envoyer un test à"),
                     AppConfig::value(QStringLiteral("legal_mail_example_test"),
                                      QStringLiteral("secretariat@mairie-exemple.fr")));
    test_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    testButton_ = new MaterialButton(QStringLiteral("Envoyer le test depuis les bornes cochées"),
                                     MaterialButton::Kind::Outlined, parentWidget);
    connect(testButton_, &QPushButton::clicked, this, [this] { sendTest(); });
    form->addWidget(testButton_, 0, Qt::AlignLeft);
    clear_ = new MaterialButton(QStringLiteral("Effacer les réglages des bornes cochées"), MaterialButton::Kind::Text,
                                parentWidget);
    clear_->setDestructive(true);
    connect(clear_, &QPushButton::clicked, this, [this] { clear(); });
    form->addSpacing(12);
    form->addWidget(clear_, 0, Qt::AlignLeft);
    form->addSpacing(12);
    form->addWidget(textLabel(QStringLiteral("Sans Internet, la borne garde les demandes (chiffrées) et les envoie au "
                                             "retour de la connexion, 24 h au plus ; 20 envois par heure au plus. Les "
                                             "adresses du public ne sont jamais conservées."),
                              TextRole::Muted, parentWidget));
    // Shows the starting security in the segments. It comes after the port field and the segments
    // have been created, because chooseSecurity() uses both.
    chooseSecurity(security_);

    // Called last, with the complete form. Until then the layout belongs to no widget, although
    // the fields in it already have this page as parent.
    build(QStringLiteral("La borne envoie les documents demandés par le public avec la messagerie de la mairie. "
                         "Conseil : une boîte dédiée (par exemple ") +
              exampleBox +
              QStringLiteral("). Ces réglages vont directement aux bornes cochées, qui les gardent chiffrés ; ils ne "
                             "sont gardés ni dans l'appli ni dans le programme."),
          form);
}

QPushButton* LegalMailSettingsScreen::securitySegment(const QString& value) const
{
    return securityChoice_->segment(value);
}

// Selects a security and moves the port along when it still has the other one's usual value.
// Choosing "ssl" turns 587 into 465 and "starttls" turns 465 into 587, while a port such as 2525
// is left alone.
void LegalMailSettingsScreen::chooseSecurity(const QString& value)
{
    const QString port = port_->text().trimmed();
    if (value == QLatin1String("ssl") && port == QLatin1String("587"))
        port_->setText(QStringLiteral("465"));
    else if (value == QLatin1String("starttls") && port == QLatin1String("465"))
        port_->setText(QStringLiteral("587"));
    // security_ is what settingsBody() sends; the segments just display it, so the two are set
    // together.
    security_ = value;
    securityChoice_->setValue(value);
}

QCoro::Task<std::optional<nlohmann::ordered_json>> LegalMailSettingsScreen::readState(DeviceApi& api, Device device)
{
    return api.getLegalMailState(device.ip, device.port);
}

// Sums up a player's state in one line: sender, last success, waiting mails and last error, each
// of the last three left out when it has nothing to tell. A player not configured gets a fixed
// text.
QString LegalMailSettingsScreen::stateLine(const Json& state) const
{
    if (!isTrue(state, "configured"))
        return QStringLiteral("Envoi par e-mail non réglé");
    QStringList parts{QStringLiteral("Réglée : ") + textAt(state, "fromAddress")};
    // at() on a missing key would throw, so an absent time is passed on as a JSON null. An empty
    // result means that there is no time to show.
    const QString success = moment(state.contains("lastSuccessAt") ? state.at("lastSuccessAt") : Json());
    if (!success.isEmpty())
        parts << QStringLiteral("dernier envoi réussi le ") + success;
    if (const auto pending = state.find("pending"); pending != state.end() && pending->is_number()) {
        // A player's number: held within what a whole number can be before
        // it is made whole.
        const double value = pending->get<double>();
        // Zero waiting mails are not mentioned. A fraction is cut down, so 2.7 is shown as 2.
        if (value >= 1)
            parts << QString::number(qint64(std::min(value, 1e15))) + QStringLiteral(" en attente");
    }
    const auto lastError = state.find("lastError");
    const QString errorAt = moment(state.contains("lastErrorAt") ? state.at("lastErrorAt") : Json());
    // An error is mentioned just when both its text and its time are there.
    if (lastError != state.end() && lastError->is_string() && !errorAt.isEmpty()) {
        // The comparison needs real times, so they are parsed from the state again; the texts made
        // by moment() are for display.
        const QDateTime errorTime =
            QDateTime::fromString(textAt(state, "lastErrorAt"), Qt::ISODateWithMs);
        const QDateTime successTime = QDateTime::fromString(textAt(state, "lastSuccessAt"), Qt::ISODateWithMs);
        // An error that a later success has overtaken is dropped: a failure at 10:00 is not shown
        // after a success at 11:00, but one at 12:00 is.
        if (success.isEmpty() || errorTime > successTime) {
            parts << QStringLiteral("dernière erreur (") + errorAt + QStringLiteral(") : ") +
                         QString::fromStdString(lastError->get<std::string>());
        }
    }
    return parts.join(QStringLiteral(" · "));
}

// Fills the form from the first configured player read. Later ones leave it alone, so reading
// another player or reading again does not overwrite what the user has typed since.
void LegalMailSettingsScreen::stateRead(int index)
{
    const std::optional<Json>& state = boards().at(index).state;
    if (!prefilled_ && isTrue(state, "configured"))
        prefill(*state);
}

// Puts a player's settings into the form. The password field is left empty, which in save() means
// keeping the one the player already holds.
void LegalMailSettingsScreen::prefill(const Json& state)
{
    prefilled_ = true;
    host_->setText(textAt(state, "host"));
    int port = 587;
    if (const auto it = state.find("port"); it != state.end() && it->is_number()) {
        const double value = it->get<double>();
        // The range is tested before the conversion, since turning a number too large for an int
        // into one is undefined. A value outside it becomes 0, which validate() then marks as
        // invalid; a missing port keeps 587.
        port = value >= 0 && value <= 65535 ? int(value) : 0;
    }
    port_->setText(QString::number(port));
    // A value other than "ssl", a missing one included, is taken as STARTTLS. This does not go
    // through chooseSecurity(), which could change the port: a player set to "ssl" on 587 is shown
    // exactly so.
    security_ = textAt(state, "security") == QLatin1String("ssl") ? QStringLiteral("ssl") : QStringLiteral("starttls");
    securityChoice_->setValue(security_);
    from_->setText(textAt(state, "fromAddress"));
    const QString username = textAt(state, "username");
    // The field is meant for a login that differs from the sender, so an equal one is shown as
    // blank. settingsBody() does the reverse and sends the sender's address for a blank field.
    username_->setText(username == from_->text() ? QString() : username);
    fromName_->setText(textAt(state, "fromName"));
    replyTo_->setText(textAt(state, "replyTo"));
}

// Locks the buttons that start an action or replace the form's values while players are being
// contacted. The fields stay editable: save() works on a body made beforehand.
void LegalMailSettingsScreen::busyChanged()
{
    for (ChoiceChip* chip : std::as_const(presets_))
        chip->setEnabled(!isBusy());
    save_->setEnabled(!isBusy());
    testButton_->setEnabled(!isBusy());
    clear_->setEnabled(!isBusy());
}

// Shows a message under a field and repeats it in the field's accessible description. An empty
// message hides the label and clears the description, so the same call removes an old error.
void LegalMailSettingsScreen::setError(QLineEdit* field, const QString& message)
{
    auto* label = qobject_cast<QLabel*>(field->property("errorLabel").value<QObject*>());
    if (!label)
        return;
    label->setText(message);
    label->setAccessibleName(message);
    label->setVisible(!message.isEmpty());
    field->setAccessibleDescription(message);
}

QString LegalMailSettingsScreen::errorOf(QLineEdit* field) const
{
    auto* label = qobject_cast<QLabel*>(field->property("errorLabel").value<QObject*>());
    // isVisibleTo() tells whether the label would be visible if this page were, so the answer is
    // right even while the page is not on screen. A hidden label gives an empty string.
    return label && label->isVisibleTo(this) ? label->text() : QString();
}

// Checks the form and updates the message of each checked field. It does not stop at the first
// mistake, so the user sees them together and corrected fields lose their old message.
bool LegalMailSettingsScreen::validate()
{
    bool ok = true;
    const auto check = [&ok, this](QLineEdit* field, const QString& message) {
        // Called before ok is looked at, so that a field is marked even when an earlier one has
        // already failed.
        setError(field, message);
        ok = ok && message.isEmpty();
    };
    check(host_, host_->text().trimmed().isEmpty() ? QStringLiteral("À remplir") : QString());
    bool isNumber = false;
    const int port = port_->text().trimmed().toInt(&isNumber);
    // The text must be a whole number from 1 to 65535: "0", "70000" and "58a" are refused.
    check(port_, isNumber && port >= 1 && port <= 65535 ? QString() : QStringLiteral("Invalide"));
    const QString from = from_->text().trimmed();
    check(from_, from.isEmpty()       ? QStringLiteral("À remplir")
                 : !isEmail(from)     ? QStringLiteral("Adresse e-mail invalide")
                                      : QString());
    const QString reply = replyTo_->text().trimmed();
    // The reply address may be blank, but one that is given must have the form of an address.
    check(replyTo_, !reply.isEmpty() && !isEmail(reply) ? QStringLiteral("Adresse e-mail invalide") : QString());
    return ok;
}

// Builds what is sent to the players from the form. It assumes that validate() has passed; the
// port falls back to 0 if the text is no number.
Json LegalMailSettingsScreen::settingsBody() const
{
    Json body = Json::object();
    body["host"] = host_->text().trimmed().toStdString();
    bool isNumber = false;
    const int port = port_->text().trimmed().toInt(&isNumber);
    body["port"] = isNumber ? port : 0;
    body["security"] = security_.toStdString();
    const QString from = from_->text().trimmed();
    body["fromAddress"] = from.toStdString();
    const QString username = username_->text().trimmed();
    body["username"] = (username.isEmpty() ? from : username).toStdString();
    // A missing key stands for "keep the stored password", so an empty field sends no key rather
    // than an empty text. The password is not trimmed, because spaces may belong to it.
    if (!password_->text().isEmpty())
        body["password"] = password_->text().toStdString();
    body["fromName"] = fromName_->text().trimmed().toStdString();
    body["replyTo"] = replyTo_->text().trimmed().toStdString();
    return body;
}

// Sends the form to the ticked players. Checks on the form, the selection and the password come
// first, and nothing is sent until they have passed.
QCoro::Task<void> LegalMailSettingsScreen::save()
{
    if (isBusy() || !validate())
        co_return;
    const QList<int> chosen = selected();
    if (chosen.isEmpty()) {
        snack(QStringLiteral("Cochez au moins une borne joignable."));
        co_return;
    }
    // An empty password field is fine for a player that already holds one. If one or more of the
    // chosen players do not, the whole save stops and names them, so none is configured halfway
    // through the list.
    if (password_->text().isEmpty()) {
        QStringList missing;
        for (int i : chosen) {
            if (!isTrue(boards().at(i).state, "hasPassword"))
                missing << DeviceTile::shownName(boards().at(i).device);
        }
        if (!missing.isEmpty()) {
            snack(QStringLiteral("Mot de passe à saisir : ") + missing.join(QStringLiteral(", ")) +
                  QStringLiteral(" n'en a pas encore."));
            co_return;
        }
    }
    QPointer<LegalMailSettingsScreen> self(this);
    setBusy(true);
    // Made once before the first wait: the chosen players get the same settings, even if the form
    // is edited during sending.
    const Json body = settingsBody();
    const bool carriesPassword = body.contains("password");
    Call call = [self, body, carriesPassword](std::shared_ptr<DeviceApi> api, Device device,
                                              int index) -> QCoro::Task<std::optional<QString>> {
        // The identity is asked for just when a password is in the body; other changes go out
        // without this extra request.
        if (carriesPassword) {
            // A password goes only to the player that was stored: another
            // device now answering at that address gets nothing.
            const DeviceInfo info = co_await api->getInfo(device.ip, device.port);
            if (std::optional<QString> refusal = passwordRefusal(device, info))
                co_return *refusal;
        }
        std::optional<Json> state = co_await api->sendLegalMailSettings(device.ip, device.port, body);
        if (self)
            self->setState(index, std::move(state));
        co_return std::nullopt;
    };
    Report report = [this](int index, const std::optional<QString>& failure) {
        setResult(index, failure.value_or(QStringLiteral("Réglages enregistrés dans la borne")), !failure);
    };
    co_await sendToEach(chosen, std::move(call), std::move(report));
    if (!self)
        co_return;
    // The typed password is removed once the players have been handled, whatever each answered.
    // The next save then carries none unless it is typed again, and the check above stops it for
    // players still without one.
    password_->clear();
    setBusy(false);
}

// Asks the ticked players to send a mail to the given address. They use the settings they have
// stored: nothing from the form above goes along except this address, so changes must be saved
// before they can be tested.
QCoro::Task<void> LegalMailSettingsScreen::sendTest()
{
    if (isBusy())
        co_return;
    const QString to = test_->text().trimmed();
    if (!isEmail(to)) {
        snack(QStringLiteral("Saisissez l'adresse qui doit recevoir l'e-mail de test."));
        co_return;
    }
    QList<int> chosen;
    for (int i : selected()) {
        // Ticked players without settings are left out silently; the message appears just when
        // none remains.
        if (isTrue(boards().at(i).state, "configured"))
            chosen.append(i);
    }
    if (chosen.isEmpty()) {
        snack(QStringLiteral("Cochez une borne déjà réglée (enregistrez d'abord les réglages)."));
        co_return;
    }
    QPointer<LegalMailSettingsScreen> self(this);
    setBusy(true);
    Call call = [self, to](std::shared_ptr<DeviceApi> api, Device device,
                           int index) -> QCoro::Task<std::optional<QString>> {
        if (self)
            self->setResult(index, QStringLiteral("Envoi du test…"), self->boards().at(index).succeeded);
        co_await api->sendLegalMailTest(device.ip, device.port, to);
        co_return std::nullopt;
    };
    Report report = [this, to](int index, const std::optional<QString>& failure) {
        if (failure)
            setResult(index, QStringLiteral("Test en échec : ") + *failure, false);
        else
            setResult(index, QStringLiteral("E-mail de test envoyé : vérifiez la boîte ") + to, true);
    };
    co_await sendToEach(chosen, std::move(call), std::move(report));
    if (!self)
        co_return;
    // The page is released before the states are read again, so the buttons can be used while that
    // goes on.
    setBusy(false);
    for (int i : chosen) {
        // Tested on each turn, because each refresh is a wait during which the page may be closed.
        if (!self)
            co_return;
        co_await refreshEntry(i);
    }
}

// Erases the settings of the ticked players that have some, after a confirmation that names them.
QCoro::Task<void> LegalMailSettingsScreen::clear()
{
    if (isBusy())
        co_return;
    QList<int> chosen;
    QStringList names;
    for (int i : selected()) {
        if (isTrue(boards().at(i).state, "configured")) {
            // The list is fixed before the question is asked, so the players erased are the ones
            // named in it, even if ticks change meanwhile.
            chosen.append(i);
            names << DeviceTile::shownName(boards().at(i).device);
        }
    }
    if (chosen.isEmpty()) {
        snack(QStringLiteral("Cochez une borne réglée."));
        co_return;
    }
    QPointer<LegalMailSettingsScreen> self(this);
    const bool yes = co_await confirm(this, QStringLiteral("Effacer les réglages ?"),
                                      QStringLiteral("Les bornes ") + names.join(QStringLiteral(", ")) +
                                          QStringLiteral(" ne proposeront plus l'envoi par e-mail tant que de nouveaux "
                                                         "réglages ne leur seront pas envoyés."),
                                      QStringLiteral("Annuler"), QStringLiteral("Effacer"));
    // The page is tested first: it may have been closed with the question still open, and a
    // refusal leaves the players as they are.
    if (!self || !yes)
        co_return;
    setBusy(true);
    Json body = Json::object();
    // Goes through the same request as saving, with this key alone. No password is carried, so the
    // identity check of save() is not made here.
    body["clear"] = true;
    Call call = [self, body](std::shared_ptr<DeviceApi> api, Device device,
                             int index) -> QCoro::Task<std::optional<QString>> {
        std::optional<Json> state = co_await api->sendLegalMailSettings(device.ip, device.port, body);
        // The state returned after erasing replaces the old one, so sendTest() and a further erase
        // go by what the player now reports.
        if (self)
            self->setState(index, std::move(state));
        co_return std::nullopt;
    };
    Report report = [this](int index, const std::optional<QString>& failure) {
        setResult(index, failure.value_or(QStringLiteral("Réglages effacés")), !failure);
    };
    co_await sendToEach(chosen, std::move(call), std::move(report));
    if (self)
        setBusy(false);
}
