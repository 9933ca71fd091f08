/*
 * Edits the settings of a door sign: who is named on it, where its state may come from and whether
 * a code protects it. The constructor loads the stored settings into fields and builds sections
 * nested in one another, whose visibility refresh() derives from the calendar choice and the
 * switches. canSave() checks the name, the calendar and the code, also where a section is hidden,
 * and a note explains the case of a hidden code. save() writes the fields over a copy of the
 * stored settings, so keys it does not handle remain.
 */
#include "editors/door_sign_dialog.h"

#include "config/api_keys.h"
#include "editors/ms365_panel.h"
#include "editors/service_settings.h"
#include "models/module_items.h"
#include "platform/clipboard.h"
#include "platform/platform_services.h"
#include "services/ms365_api.h"
#include "ui/accessible_interfaces.h"
#include "ui/material_button.h"
#include "ui/snack_bar.h"
#include "ui/switch_row.h"
#include "ui/theme.h"
#include "utils/json_members.h"
#include "widgets/light_dark_picker.h"
#include "widgets/ms365_organisation_picker.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

using Json = nlohmann::ordered_json;

namespace {

// A choice of this dialog only: it is never written as the provider, and save() removes the
// calendar address instead. The other two are stored as they are.
const QString kNone = QStringLiteral("none");
const QString kMs365 = QStringLiteral("ms365");
const QString kGoogle = QStringLiteral("google");

}  // namespace

QCoro::Task<std::optional<PlaylistItem>> DoorSignDialog::show(QWidget* context, std::optional<PlaylistItem> initial)
{
    return run(new DoorSignDialog(std::move(initial), dialogParent(context)));
}

QString DoorSignDialog::hiddenCodeReason()
{
    return QStringLiteral("« Enregistrer » attend un code de 4 à 8 chiffres : rallumez « Boutons sur la tablette » "
                          "pour corriger le code, ou coupez « Code pour changer l’état ».");
}

DoorSignDialog::DoorSignDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : ItemEditorDialog(parent, initial,
                       {.title = initial ? QStringLiteral("Modifier la plaque de porte")
                                         : QStringLiteral("Plaque de porte"),
                        .submitText = QStringLiteral("Enregistrer"),
                        .contentWidth = 460})
{
    cfg_ = initial ? initial->serviceConfig() : Json::object();
    showLogo_ = ServiceSettings::flag(cfg_, "showLogo", true);
    buttons_ = ServiceSettings::flag(cfg_, "buttons", true);
    // Only the exact masculine form is kept; a missing or different label becomes "Occupée".
    busyLabel_ = jsonTextMember(cfg_, "busyLabel") == QStringLiteral("Occupé") ? QStringLiteral("Occupé")
                                                                               : QStringLiteral("Occupée");
    theme_ = ServiceSettings::theme(cfg_);
    const QString storedCode = ServiceSettings::text(cfg_, "code");
    // The switch has no setting of its own: a stored code that is not empty means on.
    codeOn_ = !storedCode.isEmpty();
    const QString calendarId = ServiceSettings::text(cfg_, "calendarId");
    // The address decides first: without one the choice is "none" whatever provider is stored.
    // With one, "ms365" gives Microsoft 365 and any other provider, or none at all, gives Google.
    calendarChoice_ = calendarId.isEmpty()                                   ? kNone
        : jsonTextMember(cfg_, "provider") == kMs365 ? kMs365
                                                                             : kGoogle;
    // Comparing the optional with true makes an absent setting count as off.
    presence_ = jsonBoolMember(cfg_, "presence") == true;
    // Drawn from the stored address, it lets the dialog recognise the organisation already linked
    // to the item; ms365Account() and the panel both use it.
    storedConnectionId_ = ms365ConnectionIdOf(jsonTextMember(cfg_, "email"));

    addNote(QStringLiteral("Pour une tablette fixée près de la porte, toujours branchée (comme la borne de salle de "
                           "réunion). La personne touche Disponible, Occupée ou Ne pas déranger ; un appui long "
                           "propose 30 min ou 1 h."));
    name_ = addTextRow(QStringLiteral("Nom"), QStringLiteral("Ex. Lina Beaurel"), ServiceSettings::text(cfg_, "name"));
    role_ = addTextRow(QStringLiteral("Fonction (facultatif)"), QStringLiteral("Ex. Responsable commerciale"),
                       ServiceSettings::text(cfg_, "role"));
    service_ = addTextRow(QStringLiteral("Service et bureau (facultatif)"),
                          QStringLiteral("Ex. Service Ventes · Bureau 12"), ServiceSettings::text(cfg_, "service"));
    addSwitch(QStringLiteral("Logo du programme"),
              QStringLiteral("Celui de la « Superposition (logo + horloge) » du programme."), &showLogo_);
    themePicker_ = new LightDarkPicker(theme_, [this](const QString& value) {
        theme_ = value;
        changed();
    }, content());
    form()->addWidget(themePicker_);
    addCaption(QStringLiteral("Accord"));
    addChips({{QStringLiteral("Occupée"), QStringLiteral("Occupée")}, {QStringLiteral("Occupé"), QStringLiteral("Occupé")}},
             &busyLabel_);
    addCaption(QStringLiteral("Agenda (facultatif)"));
    addChips({{QStringLiteral("Aucun"), kNone}, {QStringLiteral("Microsoft 365"), kMs365}, {QStringLiteral("Google"), kGoogle}},
             &calendarChoice_);

    // Holds the address field and both provider sections, so hiding it for "none" hides them all.
    // Each beginSection() needs its endSection() in reverse order, or later rows would land in the
    // wrong section.
    calendarSection_ = beginSection();
    calendar_ = addTextRow(QStringLiteral("Adresse e-mail de la personne"), QString(), calendarId,
                           QStringLiteral("« Occupée » pendant les rendez-vous ; un appui sur la tablette reste "
                                          "prioritaire jusqu’au prochain rendez-vous."));
    // addTextRow() returns just the field, so its caption is found through the buddy link.
    // refresh() needs it to change the wording with the provider.
    for (QLabel* label : calendarSection_->findChildren<QLabel*>()) {
        if (label->buddy() == calendar_)
            calendarLabel_ = label;
    }
    // Keeps the address in the organisation panel equal to the field while the panel exists.
    // textChanged also covers text set by code, which textEdited would not.
    connect(calendar_, &QLineEdit::textChanged, this, [this] {
        if (picker_)
            picker_->setMailAddress(calendar_->text().trimmed());
    });
    ms365Section_ = beginSection();
    // An empty place reserved above the Teams switch, where the organisation panel is put when
    // Microsoft 365 is chosen.
    pickerSlot_ = new QVBoxLayout;
    pickerSlot_->setContentsMargins(0, 0, 0, 0);
    form()->addLayout(pickerSlot_);
    presenceSwitch_ = addSwitch(QStringLiteral("Suivre le statut Teams"),
                                QStringLiteral("Disponible, Occupée, Ne pas déranger, Absente : comme dans Teams, mis à "
                                               "jour chaque minute (autorisation donnée en reliant l’organisation)."),
                                &presence_);
    endSection();
    googleSection_ = beginSection();
    addNote(QStringLiteral("Partagez l’agenda (lecture des détails) avec le compte de service de l’appli :"));
    copy_ = new MaterialButton(QStringLiteral("Copier l’adresse"), MaterialButton::Kind::Text, googleSection_);
    copy_->setIconName(QStringLiteral("content_copy"));
    connect(copy_, &QAbstractButton::clicked, this, [this] { copyAddress(); });
    form()->addWidget(copy_, 0, Qt::AlignLeft);
    endSection();
    endSection();

    buttonsSwitch_ = addSwitch(QStringLiteral("Boutons sur la tablette"),
                               QStringLiteral("Sans boutons : agenda, statut Teams, ou l’appli sur le PC (fiche de "
                                              "l’écran > « Plaque de porte »)."),
                               &buttons_);
    codeSection_ = beginSection();
    codeSwitch_ = addSwitch(QStringLiteral("Code pour changer l’état"),
                            QStringLiteral("Évite qu’un visiteur le change en passant."), &codeOn_);
    // Nested in the code section: the field shows only with both the tablet buttons and the code
    // switched on.
    codeFieldSection_ = beginSection();
    code_ = addTextRow(QStringLiteral("Code (4 à 8 chiffres)"), QString(), storedCode);
    code_->setEchoMode(QLineEdit::Password);
    code_->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // Typing keeps digits only, eight at most; a stored code shows as it is.
    connect(code_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Compares with '0' to '9' because QChar::isDigit() would also accept the digits of other
        // scripts. Pasting "12-34" leaves "1234", and a ninth digit is dropped.
        QString digits;
        for (const QChar c : text) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits.size() < kCodeLength)
                digits += c;
        }
        if (digits != text) {
            // setText() moves the cursor to the end, so its place is restored, cut to the new
            // length: after typing x behind "1234" it goes from 5 to 4. setText() does not emit
            // textEdited, so this handler is not entered again.
            const int cursor = qMin(code_->cursorPosition(), int(digits.size()));
            code_->setText(digits);
            code_->setCursorPosition(cursor);
        }
    });
    endSection();
    endSection();

    addDurationRow({.label = QStringLiteral("Durée d'affichage (secondes)"),
                    .fallback = kDefaultDuration,
                    .help = QStringLiteral("Seul élément du programme : la plaque reste affichée.")});
    // The text is fixed from the start; refresh() only decides whether the note shows.
    reason_ = makeNote(hiddenCodeReason(), content(), 12);
    reason_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().error.name()));
    reason_->setAccessibleName(reason_->text());
    exposeAsAlert(reason_);
    form()->addWidget(reason_);
    // Comes last because refresh() reaches controls from the whole form, down to the note just
    // added.
    changed();
}

qint64 DoorSignDialog::durationSeconds() const
{
    // A value too small is not raised to the minimum: 5 gives 3600, not 10.
    return ServiceSettings::atLeastOr(durationSec(), kMinDuration, kDefaultDuration);
}

// Weighs the organisation chosen in the panel and the credential already stored. canSave() and
// save() both ask here, so what allows saving is also what gets written.
std::optional<QPair<QString, QString>> DoorSignDialog::ms365Account() const
{
    return Ms365Panel::account(organisation_, storedConnectionId_, jsonTextMember(cfg_, "email"),
                               jsonTextMember(cfg_, "key"));
}

bool DoorSignDialog::canSave() const
{
    if (name_->text().trimmed().isEmpty())
        return false;
    // The address is required as soon as a provider is chosen; Microsoft 365 needs a credential as
    // well.
    if (calendarChoice_ != kNone && calendar_->text().trimmed().isEmpty())
        return false;
    if (calendarChoice_ == kMs365 && !ms365Account())
        return false;
    // buttons_ is left out on purpose of this test: a code that is on has to be valid even when
    // its field is hidden.
    if (!codeOn_)
        return true;
    // The filter on typing does not replace this check: it lets short codes through and never sees
    // a stored one. "123" and "12ab" fail, "1234" and "12345678" pass.
    static const QRegularExpression pattern(QStringLiteral("^\\d{4,8}$"));
    return pattern.match(code_->text().trimmed()).hasMatch();
}

void DoorSignDialog::showOrganisationPicker(bool shown)
{
    // Runs at every refresh, so it is often called with `shown` unchanged. The panel reports back
    // through changed(), which updates the save conditions and the form.
    Ms365Panel::show(picker_, shown, pickerSlot_, ms365Section_, storedConnectionId_, calendar_->text().trimmed(),
                     organisation_, [this] { changed(); });
}

void DoorSignDialog::refresh()
{
    calendarSection_->setVisible(calendarChoice_ != kNone);
    const QString label = calendarChoice_ == kGoogle ? QStringLiteral("Identifiant de l’agenda Google")
                                                     : QStringLiteral("Adresse e-mail de la personne");
    // Stays null if no label had the field as its buddy.
    if (calendarLabel_)
        calendarLabel_->setText(label);
    // Given to the field too, so that a screen reader announces the same wording as the caption.
    calendar_->setAccessibleName(label);
    ms365Section_->setVisible(calendarChoice_ == kMs365);
    showOrganisationPicker(calendarChoice_ == kMs365);
    googleSection_->setVisible(calendarChoice_ == kGoogle);
    codeSection_->setVisible(buttons_);
    codeFieldSection_->setVisible(codeOn_);
    themePicker_->setValue(theme_);
    // The code is checked even while its field is hidden: then say why
    // "Enregistrer" waits.
    static const QRegularExpression pattern(QStringLiteral("^\\d{4,8}$"));
    // Shown only when the field is out of sight: buttons off, code on and "123" typed. With the
    // buttons on, the user can see and correct the field, and no note is needed.
    reason_->setVisible(!buttons_ && codeOn_ && !pattern.match(code_->text().trimmed()).hasMatch());
    // isVisibleTo() answers for the note inside the dialog even before the dialog is on screen,
    // where isVisible() would be false.
    saveButton()->setAccessibleDescription(reason_->isVisibleTo(this) ? reason_->text() : QString());
}

void DoorSignDialog::copyAddress()
{
    PlatformServices::clipboard().setText(ApiKeys::calendarServiceAccountEmail());
    // The copy is made in any case; the message needs a dialog that is still open to appear over.
    if (isOpen())
        SnackBar::show(this, QStringLiteral("Adresse copiée."));
}

void DoorSignDialog::save()
{
    // A copy, so cfg_ keeps the stored credential that ms365Account() still reads below.
    Json settings = cfg_;
    settings["name"] = name_->text().trimmed().toStdString();
    settings["showLogo"] = showLogo_;
    settings["buttons"] = buttons_;
    settings["busyLabel"] = busyLabel_.toStdString();
    settings["theme"] = theme_.toStdString();
    ServiceSettings::setOptionalText(settings, "role", role_->text());
    ServiceSettings::setOptionalText(settings, "service", service_->text());
    // Switching the code off passes an empty text, whatever the field holds, as an empty code is
    // what the constructor reads as off.
    ServiceSettings::setOptionalText(settings, "code", codeOn_ ? code_->text() : QString());
    // The provider and credential entries are left as they were; without "calendarId" the next
    // opening reads the choice as "none" all the same.
    if (calendarChoice_ == kNone) {
        settings.erase("calendarId");
        settings.erase("presence");
    } else {
        settings["calendarId"] = calendar_->text().trimmed().toStdString();
        settings["provider"] = calendarChoice_.toStdString();
        if (calendarChoice_ == kMs365) {
            // canSave() already asks for an account with this choice; the test keeps the optional
            // from being read while empty.
            if (const auto account = ms365Account()) {
                settings["email"] = account->first.toStdString();
                settings["key"] = account->second.toStdString();
            }
        }
        // Written only when true and with Microsoft 365. Changing to Google therefore drops it,
        // even if the hidden switch is still on.
        if (calendarChoice_ == kMs365 && presence_)
            settings["presence"] = true;
        else
            settings.erase("presence");
    }
    finishWith(serviceModuleItem(settings, durationSeconds(), initial(), QStringLiteral("door_sign")));
}
