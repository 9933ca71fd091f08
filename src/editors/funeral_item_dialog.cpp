/*
 * Builds, runs and saves the editor for a funeral room item. The constructor copies the stored
 * photo path and dates into member fields and puts the other values straight into the input
 * widgets. The picker coroutines wait for a sub-dialog, check that this dialog is still there and
 * open, then store the answer and call changed(). refresh() updates captions, the photo preview
 * and the optional sections, and save() gathers fields and widgets into a new item. A new item can
 * instead be finished through showSynthesis(), which bypasses the form.
 */
#include "editors/funeral_item_dialog.h"

#include "editors/availability_dialog.h"
#include "editors/room_editor_support.h"
#include "platform/file_picker.h"
#include "platform/plugin_registry.h"
#include "services/media_store.h"
#include "ui/date_time_pickers.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/material_icons.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Bounds of each date picker in this dialog, for births and deaths as well as for the ceremony.
const QDate kFirstDay(1900, 1, 1);
const QDate kLastDay(2100, 1, 1);
const QString kDefaultQrLabel = QStringLiteral("Livre d'or");
const QString kDefaultOccupied = QStringLiteral("Une famille se recueille, merci de votre discrétion");

// A stored date or date-time read as ISO 8601 (local time without a zone).
std::optional<QDateTime> readDateTime(const std::optional<QString>& stored)
{
    if (!stored || stored->trimmed().isEmpty())
        return std::nullopt;
    const QString text = stored->trimmed();
    // (QDate reads the date part of a longer text too.)
    if (!text.contains(QLatin1Char('T'))) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        // A date without a time is taken as midnight, so both stored forms give the same type. A
        // text that is no date gives nullopt, and callers then show their placeholder.
        return date.isValid() ? std::optional<QDateTime>(QDateTime(date, QTime(0, 0))) : std::nullopt;
    }
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
    // A text with a zone is converted, one without is already local: "2024-05-03T12:00Z" reads as
    // 14:00 on a machine set to Paris time.
    if (moment.isValid())
        return moment.toLocalTime();
    return std::nullopt;
}

// Tells "section switched off" from "left blank": without kept the result is nullopt, with it a
// blank text gives an empty string.
std::optional<QString> trimmedOrNone(const QString& text, bool kept)
{
    return kept ? std::optional<QString>(text.trimmed()) : std::nullopt;
}

}  // namespace

// Not a coroutine itself: the dialog is constructed right away and the task of run() is passed on.
QCoro::Task<std::optional<PlaylistItem>> FuneralItemDialog::show(QWidget* context, std::optional<PlaylistItem> initial)
{
    return run(new FuneralItemDialog(std::move(initial), dialogParent(context)));
}

// Shows the day only, even if the stored text has a time. Missing and unreadable values both give
// the placeholder.
QString FuneralItemDialog::displayDate(const std::optional<QString>& stored, const QString& placeholder)
{
    const std::optional<QDateTime> moment = readDateTime(stored);
    return moment ? moment->date().toString(QStringLiteral("dd/MM/yyyy")) : placeholder;
}

QString FuneralItemDialog::displayDateTime(const std::optional<QString>& stored)
{
    const std::optional<QDateTime> moment = readDateTime(stored);
    return moment ? moment->toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                  : QStringLiteral("Choisir une date et une heure");
}

// Lays out the form from top to bottom, for a new item or from the stored one. The parameter is
// copied to the base class, not moved, because each section below still reads it.
FuneralItemDialog::FuneralItemDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : ItemEditorDialog(parent, initial,
                       {.title = initial ? QStringLiteral("Modifier la chambre funéraire")
                                         : QStringLiteral("Ajouter une chambre funéraire"),
                        .contentWidth = 460})
{
    const auto textOf = [&](const std::optional<QString>& value) { return value.value_or(QString()); };
    // The dates stay in their stored text form and are parsed only for display and as the start of
    // a picker. A value that cannot be read is thus saved back unchanged unless the user picks a
    // new one.
    photoPath_ = initial ? initial->localFilePath() : std::nullopt;
    birthDate_ = initial ? initial->funeralBirthDate() : std::nullopt;
    deathDate_ = initial ? initial->funeralDeathDate() : std::nullopt;
    ceremonyDateTime_ = initial ? initial->funeralCeremonyDateTime() : std::nullopt;

    // Offered for a new item only, because taking it replaces the whole form by another kind of
    // item; showSynthesis() checks the same condition.
    if (!initial) {
        synthesis_ = RoomEditorSupport::makeSynthesisRow(
            QStringLiteral("Pour l’écran de l’accueil : l’état de tous les salons (« 4 salons sur 5 occupés »), avec "
                           "une flèche vers chacun."),
            content());
        connect(synthesis_, &QAbstractButton::clicked, this, [this] { showSynthesis(); });
        form()->addWidget(synthesis_);
    }

    addHeading(QStringLiteral("Informations sur le défunt"));
    auto* photoRow = new QHBoxLayout;
    // The square preview and the button beside it start the same picker; refresh() fills in the
    // image and the button text.
    photoSquare_ = new QToolButton(content());
    photoSquare_->setFixedSize(72, 72);
    photoSquare_->setIconSize(QSize(72, 72));
    photoSquare_->setAccessibleName(QStringLiteral("Photo du défunt"));
    connect(photoSquare_, &QAbstractButton::clicked, this, [this] { pickPhoto(); });
    auto* photoColumn = new QVBoxLayout;
    auto* caption = new QLabel(QStringLiteral("Photo du défunt"), content());
    caption->setTextFormat(Qt::PlainText);
    photoButton_ = new MaterialButton(QString(), MaterialButton::Kind::Outlined, content());
    connect(photoButton_, &QAbstractButton::clicked, this, [this] { pickPhoto(); });
    photoColumn->addWidget(caption);
    photoColumn->addWidget(photoButton_, 0, Qt::AlignLeft);
    photoRow->addWidget(photoSquare_);
    photoRow->addLayout(photoColumn, 1);
    form()->addLayout(photoRow);
    firstName_ = addTextRow(QStringLiteral("Prénom du défunt"), QString(),
                            initial ? textOf(initial->funeralFirstName()) : QString());
    lastName_ = addTextRow(QStringLiteral("Nom de famille du défunt"), QString(),
                           initial ? textOf(initial->funeralLastName()) : QString());
    auto* dates = new QHBoxLayout;
    // The buttons are created without text, since refresh() writes either the chosen date or the
    // placeholder.
    birthButton_ = new MaterialButton(QString(), MaterialButton::Kind::Outlined, content());
    deathButton_ = new MaterialButton(QString(), MaterialButton::Kind::Outlined, content());
    connect(birthButton_, &QAbstractButton::clicked, this, [this] { pickBirthDate(); });
    connect(deathButton_, &QAbstractButton::clicked, this, [this] { pickDeathDate(); });
    dates->addWidget(birthButton_, 1);
    dates->addWidget(deathButton_, 1);
    form()->addLayout(dates);

    addHeading(QStringLiteral("Textes à afficher"));
    header_ = addTextRow(QStringLiteral("Texte de l'en-tête"), QStringLiteral("ex. Salon 1"),
                         initial ? textOf(initial->funeralHeaderText()) : QString());
    secondary_ = addMultiLine(QStringLiteral("Texte secondaire"),
                              QStringLiteral("ex. Ton sourire et ta sagesse continueront de nous guider"),
                              initial ? textOf(initial->funeralSecondaryText()) : QString(), 2);

    addHeading(QStringLiteral("Informations sur la cérémonie"));
    // Only a stored true ticks the box, so a new item starts without a ceremony. The QR code and
    // occupancy boxes below follow the same rule.
    ceremonyBox_ = addCheckBox(QStringLiteral("Cérémonie"), initial && initial->funeralCeremonyEnabled() == true);
    ceremonySection_ = beginSection();
    // The button gets the section as its parent, so it is hidden together with it when the box is
    // unticked.
    ceremonyButton_ = new MaterialButton(QString(), MaterialButton::Kind::Outlined, ceremonySection_);
    connect(ceremonyButton_, &QAbstractButton::clicked, this, [this] { pickCeremonyDateTime(); });
    form()->addWidget(ceremonyButton_);
    location_ = addMultiLine(QStringLiteral("Lieu de la cérémonie"),
                             QStringLiteral("ex. Crématorium des Collines\n12 chemin des Cyprès\n69100 Villeurbanne"),
                             initial ? textOf(initial->funeralCeremonyLocation()) : QString(), 3);
    endSection();

    addHeading(QStringLiteral("QR Code"));
    qrBox_ = addCheckBox(QStringLiteral("Afficher un QR Code"), initial && initial->funeralQrEnabled() == true);
    qrSection_ = beginSection();
    // The default caption stands in only when none is stored; a caption saved as empty stays
    // empty. As save() drops the caption when the box is unticked, ticking it again after
    // reopening starts from "Livre d'or".
    qrLabel_ = addTextRow(QStringLiteral("Légende du QR Code"), QString(),
                          initial && initial->funeralQrLabel() ? *initial->funeralQrLabel() : kDefaultQrLabel);
    qrUrl_ = addTextRow(QStringLiteral("URL du QR Code"),
                        QStringLiteral("ex. https://... (livre d'or, page de condoléances...)"),
                        initial ? textOf(initial->funeralQrUrl()) : QString());
    // Only a hint for on-screen keyboards, not a check: the text is saved as typed, apart from
    // trimming.
    qrUrl_->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    endSection();

    addHeading(QStringLiteral("Gestion d'occupation"));
    occupancyBox_ = addCheckBox(QStringLiteral("Gestion d'occupation du salon (libre / occupé)"),
                                initial && initial->funeralOccupancyEnabled() == true);
    occupancySection_ = beginSection();
    addNote(QStringLiteral("« LIBRE » / « OCCUPÉ » en bas de l'écran : on appuie sur la barre pour changer l'état. "
                           "Bandeau lumineux vert ou rouge sur les écrans équipés. Un salon resté occupé 1 h 30 "
                           "repasse tout seul en libre."));
    // Unlike the QR caption, a blank stored message is replaced by the default too, so the field
    // does not open empty.
    const QString storedMessage = initial ? textOf(initial->funeralOccupiedMessage()) : QString();
    occupied_ = addMultiLine(QStringLiteral("Message quand le salon est occupé"), QString(),
                             storedMessage.trimmed().isEmpty() ? kDefaultOccupied : storedMessage, 2);
    endSection();

    addDurationRow({.label = QStringLiteral("Durée à l'écran (secondes)"), .fallback = kDefaultDuration});
    durationField()->setInputMethodHints(Qt::ImhDigitsOnly);
    addNote(QStringLiteral("Le logo affiché en haut de l'écran est celui déjà réglé pour ce programme (voir "
                           "\"Superposition logo + horloge\") — pas besoin de le choisir à nouveau ici."));
    // Stays last, since refresh() reads buttons, boxes and sections that are created throughout
    // the constructor.
    changed();
}

// Uses the parent of the current form layout, so the heading lands wherever the form is being
// filled at that moment.
QLabel* FuneralItemDialog::addHeading(const QString& text)
{
    auto* heading = new QLabel(text, form()->parentWidget());
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setPixelSize(13);
    font.setBold(true);
    heading->setFont(font);
    form()->addWidget(heading);
    return heading;
}

// Adds a caption and a plain text field of fixed height. Edits are not reported through changed(),
// because neither canSave() nor refresh() reads these texts; a field that affects either of them
// would need a connection.
QPlainTextEdit* FuneralItemDialog::addMultiLine(const QString& label, const QString& hint, const QString& text,
                                                int lines)
{
    QWidget* owner = form()->parentWidget();
    auto* caption = new QLabel(label, owner);
    caption->setTextFormat(Qt::PlainText);
    auto* field = new QPlainTextEdit(text, owner);
    field->setPlaceholderText(hint);
    field->setAccessibleName(label);
    // Tab moves on to the next field instead of inserting a tab character, which keeps the form
    // usable from the keyboard.
    field->setTabChangesFocus(true);
    // Height for the given number of lines plus 14 pixels: with a line spacing of 16, two lines
    // give 46.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * lines + 14);
    caption->setBuddy(field);
    form()->addWidget(caption);
    form()->addWidget(field);
    return field;
}

QCheckBox* FuneralItemDialog::addCheckBox(const QString& text, bool checked)
{
    auto* box = new QCheckBox(text, form()->parentWidget());
    // Set before the connection is made, so the initial tick does not call changed() while the
    // form is still half built.
    box->setChecked(checked);
    connect(box, &QCheckBox::toggled, this, [this] { changed(); });
    form()->addWidget(box);
    return box;
}

// Requires a photo and both names; spaces alone do not count as a name. The optional sections are
// not checked, so a ceremony without a date or a QR code without an address can be saved.
bool FuneralItemDialog::canSave() const
{
    return photoPath_ && !firstName_->text().trimmed().isEmpty() && !lastName_->text().trimmed().isEmpty();
}

void FuneralItemDialog::refresh()
{
    photoButton_->setText(photoPath_ ? QStringLiteral("Changer la photo") : QStringLiteral("Choisir une photo"));
    photoButton_->setAccessibleName(photoButton_->text());
    QPixmap square;
    if (photoPath_) {
        const QPixmap photo(*photoPath_);
        if (!photo.isNull()) {
            // Scales until the shorter side is 72 and cuts the middle out of the longer one. A 300
            // x 200 photo becomes 108 x 72, and the copy starts at x = (108 - 72) / 2 = 18.
            const QPixmap cover = photo.scaled(72, 72, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            square = cover.copy((cover.width() - 72) / 2, (cover.height() - 72) / 2, 72, 72);
        }
    }
    // Without a photo, or with a file that cannot be loaded, the square shows the symbol in a
    // smaller size instead of an empty area.
    photoSquare_->setIcon(square.isNull() ? MaterialIcons::icon(QStringLiteral("add_a_photo")) : QIcon(square));
    photoSquare_->setIconSize(square.isNull() ? QSize(32, 32) : QSize(72, 72));
    birthButton_->setText(displayDate(birthDate_, QStringLiteral("Date de naissance")));
    birthButton_->setAccessibleName(birthButton_->text());
    deathButton_->setText(displayDate(deathDate_, QStringLiteral("Date de décès")));
    deathButton_->setAccessibleName(deathButton_->text());
    ceremonyButton_->setText(displayDateTime(ceremonyDateTime_));
    ceremonyButton_->setAccessibleName(ceremonyButton_->text());
    // Hiding a section does not clear it: unticking and ticking again brings the typed values
    // back. They are dropped only in save().
    ceremonySection_->setVisible(ceremonyBox_->isChecked());
    qrSection_->setVisible(qrBox_->isChecked());
    occupancySection_->setVisible(occupancyBox_->isChecked());
}

QCoro::Task<void> FuneralItemDialog::pickPhoto()
{
    QPointer<FuneralItemDialog> self(this);
    // A named local lives in the coroutine frame and so stays valid while the picker is open.
    const QString prefix = QStringLiteral("funeral_");
    const std::optional<QString> copy = co_await RoomEditorSupport::pickPictureCopy(prefix);
    // A cancelled choice keeps the former photo. The guard is tested before isOpen(), which needs
    // a living dialog.
    if (!copy || !self || !isOpen())
        co_return;
    photoPath_ = copy;
    changed();
}

// Shared by birth and death date. The target points to a member of this dialog, so it may be
// written only after the guard has shown that the dialog still exists. Cancelling leaves the old
// value.
QCoro::Task<void> FuneralItemDialog::pickDateOnly(std::optional<QString>* target)
{
    const std::optional<QDateTime> stored = readDateTime(*target);
    // Opens on the stored day, or on today if there is none or it cannot be read.
    const QDate start = stored ? stored->date() : QDate::currentDate();
    QPointer<FuneralItemDialog> self(this);
    const std::optional<QDate> day = co_await pickDate(this, start, kFirstDay, kLastDay);
    if (!day || !self || !isOpen())
        co_return;
    *target = day->toString(QStringLiteral("yyyy-MM-dd"));
    changed();
}

QCoro::Task<void> FuneralItemDialog::pickBirthDate()
{
    // The dialog may be gone when this returns, so nothing here may use a member afterwards
    // without a check of its own.
    co_await pickDateOnly(&birthDate_);
}

QCoro::Task<void> FuneralItemDialog::pickDeathDate()
{
    co_await pickDateOnly(&deathDate_);
}

// Asks for the day, then the time, and stores only when both are given; cancelling the second step
// discards the day just chosen as well.
QCoro::Task<void> FuneralItemDialog::pickCeremonyDateTime()
{
    const std::optional<QDateTime> stored = readDateTime(ceremonyDateTime_);
    const QDateTime start = stored ? *stored : QDateTime::currentDateTime();
    // Seconds are cut off, so a stored 10:30:45 starts the picker at 10:30. Without a stored
    // moment it starts at 14:00 rather than at the current time.
    const QTime startTime = stored ? QTime(stored->time().hour(), stored->time().minute()) : QTime(14, 0);
    QPointer<FuneralItemDialog> self(this);
    const std::optional<QDate> day = co_await pickDate(this, start.date(), kFirstDay, kLastDay);
    if (!day || !self || !isOpen())
        co_return;
    const std::optional<QTime> time = co_await pickTime(this, startTime);
    // Checked again after the second wait, as the dialog may have closed since the first check.
    if (!time || !self || !isOpen())
        co_return;
    // Written without a zone, such as "2024-05-03T14:00", which readDateTime() reads back as local
    // time. The quotes around T make it a literal character in the format.
    ceremonyDateTime_ = QDateTime(*day, QTime(time->hour(), time->minute())).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm"));
    changed();
}

QCoro::Task<void> FuneralItemDialog::showSynthesis()
{
    if (initial())
        co_return;
    QPointer<FuneralItemDialog> self(this);
    const std::optional<PlaylistItem> summary =
        co_await AvailabilityDialog::show(this, std::nullopt, QStringLiteral("funeral"));
    if (!summary || !self || !isOpen())
        co_return;
    // Ends this dialog with the item made in the other one. Nothing entered in this form is used,
    // and canSave() is not consulted. After a cancel the form stays open.
    finishWith(*summary);
}

// Gathers the item from the fields and widgets. For an unticked section the flag is stored as
// false and its values as nullopt, so hidden entries do not reach the item. Header and secondary
// text belong to no section and are always written, as empty strings when blank.
void FuneralItemDialog::save()
{
    const bool ceremony = ceremonyBox_->isChecked();
    const bool qr = qrBox_->isChecked();
    const bool occupancy = occupancyBox_->isChecked();
    finishWith(PlaylistItem::funeral({
        .id = initialId(),
        .durationSec = durationSec(),
        .funeralFirstName = firstName_->text().trimmed(),
        .funeralLastName = lastName_->text().trimmed(),
        .funeralBirthDate = birthDate_,
        .funeralDeathDate = deathDate_,
        .funeralHeaderText = header_->text().trimmed(),
        .funeralSecondaryText = secondary_->toPlainText().trimmed(),
        .localFilePath = photoPath_,
        .funeralCeremonyEnabled = ceremony,
        .funeralCeremonyDateTime = ceremony ? ceremonyDateTime_ : std::nullopt,
        .funeralCeremonyLocation = trimmedOrNone(location_->toPlainText(), ceremony),
        .funeralQrEnabled = qr,
        .funeralQrLabel = trimmedOrNone(qrLabel_->text(), qr),
        .funeralQrUrl = trimmedOrNone(qrUrl_->text(), qr),
        .funeralOccupancyEnabled = occupancy,
        .funeralOccupiedMessage = trimmedOrNone(occupied_->toPlainText(), occupancy),
    }));
}
