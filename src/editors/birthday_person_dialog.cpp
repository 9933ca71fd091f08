/*
 * Asks for one person's details, either new or to be changed, and gives back an entry when OK is
 * accepted. The constructor builds the form from the given person, or from today's date when there
 * is none. Edits go through refresh(), which updates the avatar, photo buttons, year counter, day
 * warning and OK button from the fields and the members day_, month_, photo_ and photoPath_. OK
 * checks isValid() and stores entry() in result_, which show() reads once the dialog has closed.
 */
#include "editors/birthday_person_dialog.h"

#include "editors/birthday_avatar.h"
#include "services/birthday_photos.h"
#include "ui/dialogs.h"
#include "ui/icon_button.h"
#include "ui/material_button.h"
#include "ui/theme.h"
#include "utils/app_clock.h"
#include "utils/french_date.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel* greyLabel(const QString& text, QWidget* parent, int pixelSize)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().onSurfaceVariant.name()));
    return label;
}

}  // namespace

// Completes with no value when the dialog is cancelled, since result_ is set only by OK.
QCoro::Task<std::optional<BirthdayEntry>> BirthdayPersonDialog::show(QWidget* parent, std::optional<BirthdayEntry> person)
{
    auto* dialog = new BirthdayPersonDialog(std::move(person), parent);
    QPointer<BirthdayPersonDialog> guard(dialog);
    co_await awaitDialog(dialog);
    // The dialog may have been destroyed with its parent during the wait; its result is then gone
    // too.
    if (!guard)
        co_return std::nullopt;
    // Copied out before the dialog is scheduled for deletion.
    std::optional<BirthdayEntry> result = guard->result_;
    guard->deleteLater();
    co_return result;
}

BirthdayPersonDialog::BirthdayPersonDialog(std::optional<BirthdayEntry> person, QWidget* parent)
    : MessageDialog(parent, person ? QStringLiteral("Modifier") : QStringLiteral("Ajouter une personne"))
{
    const QDate today = AppClock::now().date();
    day_ = person ? person->day : today.day();
    month_ = person ? person->month : today.month();
    // The photo's name and path are taken as a pair: a person having just one of them opens as if
    // without a photo.
    if (person && person->photo && person->photoPath) {
        photo_ = person->photo;
        photoPath_ = person->photoPath;
    }

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column_ = new QWidget(scroll);
    column_->setFixedWidth(kContentWidth);
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    scroll->setWidget(column_);
    scroll->setMinimumWidth(kContentWidth + 16);
    contentLayout()->addWidget(scroll);

    name_ = addField(QStringLiteral("Prénom"), {}, person ? person->name : QString());
    last_ = addField(QStringLiteral("Nom (facultatif)"), {}, person ? person->last : QString());
    team_ = addField(QStringLiteral("Service (facultatif)"), QStringLiteral("Ex. Comptabilité"),
                     person ? person->team : QString());

    // The photo row.
    auto* photoRow = new QWidget(column_);
    auto* photoLayout = new QHBoxLayout(photoRow);
    photoLayout->setContentsMargins(0, 0, 0, 0);
    avatar_ = new QLabel(photoRow);
    avatar_->setFixedSize(44, 44);
    photoLayout->addWidget(avatar_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* photoTitle = new QLabel(QStringLiteral("Photo (facultative)"), photoRow);
    photoTitle->setTextFormat(Qt::PlainText);
    texts->addWidget(photoTitle);
    texts->addWidget(greyLabel(QStringLiteral("Sinon, un rond avec l’initiale."), photoRow, 12));
    photoLayout->addLayout(texts, 1);
    photoButton_ = new MaterialButton(QStringLiteral("Choisir"), MaterialButton::Kind::Text, photoRow);
    // "Choisir" alone does not say what is chosen, so the title beside it is given as the
    // description.
    photoButton_->setAccessibleDescription(photoTitle->text());
    connect(photoButton_, &QPushButton::clicked, this, [this] { pickPhoto(); });
    photoLayout->addWidget(photoButton_);
    removePhoto_ = new IconButton(QStringLiteral("close"), QStringLiteral("Retirer la photo"), photoRow);
    // Clears the pair together and touches only the form; the person given to the dialog keeps its
    // photo unless OK is pressed.
    connect(removePhoto_, &QAbstractButton::clicked, this, [this] {
        photo_.reset();
        photoPath_.reset();
        refresh();
    });
    photoLayout->addWidget(removePhoto_);
    column->addWidget(photoRow);

    // Day and month.
    auto* dateRow = new QHBoxLayout;
    // Ties the caption to its box both as buddy and as accessible name, so the box is announced
    // with its label.
    const auto boxWithLabel = [this](const QString& label, QComboBox* box) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(2);
        auto* caption = greyLabel(label, column_, 12);
        caption->setBuddy(box);
        box->setAccessibleName(label);
        cell->addWidget(caption);
        cell->addWidget(box);
        return cell;
    };
    dayBox_ = new QComboBox(column_);
    for (int d = 1; d <= 31; ++d)
        dayBox_->addItem(d == 1 ? QStringLiteral("1er") : QString::number(d), d);
    // Items start at day 1, so day 7 is index 6. This is set before the signal is connected:
    // refresh() uses widgets that do not exist yet, such as dayWarning_ and ok_.
    dayBox_->setCurrentIndex(std::clamp(day_, 1, 31) - 1);
    monthBox_ = new QComboBox(column_);
    for (int m = 1; m <= 12; ++m)
        monthBox_->addItem(frenchMonthName(m), m);
    monthBox_->setCurrentIndex(std::clamp(month_, 1, 12) - 1);
    // Index and day differ by one: index 30 is the 31st. The day is kept when the month changes,
    // so 31 with February brings up the warning and is not altered.
    connect(dayBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        day_ = index + 1;
        refresh();
    });
    connect(monthBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        month_ = index + 1;
        refresh();
    });
    dateRow->addLayout(boxWithLabel(QStringLiteral("Jour"), dayBox_), 1);
    dateRow->addLayout(boxWithLabel(QStringLiteral("Mois"), monthBox_), 2);
    column->addLayout(dateRow);

    // At most 4 characters, the limit that the counter below shows.
    year_ = addField(QStringLiteral("Année de naissance (facultative)"), {},
                     person && person->year ? QString::number(*person->year) : QString(), 4);
    year_->setInputMethodHints(Qt::ImhDigitsOnly);
    yearCounter_ = greyLabel(QString(), column_, 11);
    yearCounter_->setAlignment(Qt::AlignRight);
    column->addWidget(yearCounter_);
    column->addWidget(greyLabel(QStringLiteral("Affichée (âge ou année) seulement si vous le choisissez."), column_, 12));

    dayWarning_ = new QLabel(QStringLiteral("Ce jour n’existe pas dans ce mois."), column_);
    dayWarning_->setTextFormat(Qt::PlainText);
    QFont warningFont = dayWarning_->font();
    warningFont.setPixelSize(12);
    dayWarning_->setFont(warningFont);
    dayWarning_->setStyleSheet(QStringLiteral("color: #B3261E;"));
    dayWarning_->setAccessibleName(dayWarning_->text());
    column->addWidget(dayWarning_);
    column->addStretch(1);

    addButton(QStringLiteral("Annuler"), QDialog::Rejected);
    ok_ = addButton(QStringLiteral("OK"), QDialog::Accepted, true);
    // Enter in a field never closes the dialog.
    ok_->setDefault(false);
    ok_->setAutoDefault(false);
    // Removes the button's click connections to this dialog, so that a click closes it only
    // through the check below.
    disconnect(ok_, &QPushButton::clicked, this, nullptr);
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (!isValid())
            return;
        // Must come before accept(), which ends the wait in show().
        result_ = entry();
        accept();
    });

    // The whole form, day warning included, shows at once on any usual
    // screen; a small one scrolls.
    scroll->setMinimumHeight(std::min(column_->sizeHint().height() + 8, 600));
    // Runs once every widget exists. It also has to follow the height computed above: it hides the
    // day warning when the date is possible, and a hidden label would no longer count in the
    // column's size.
    refresh();
    name_->setFocus();
}

// Appends a captioned field to the column, so the order of calls is the order on screen. The
// starting text is set before textChanged is connected, which keeps refresh() from running on a
// half-built form. A maxLength of zero or less leaves the field's own limit.
QLineEdit* BirthdayPersonDialog::addField(const QString& label, const QString& hint, const QString& text, int maxLength)
{
    auto* caption = new QLabel(label, column_);
    caption->setTextFormat(Qt::PlainText);
    auto* field = new QLineEdit(text, column_);
    field->setPlaceholderText(hint);
    field->setAccessibleName(label);
    caption->setBuddy(field);
    if (maxLength > 0)
        field->setMaxLength(maxLength);
    connect(field, &QLineEdit::textChanged, this, [this] { refresh(); });
    auto* layout = static_cast<QVBoxLayout*>(column_->layout());
    layout->addWidget(caption);
    layout->addWidget(field);
    return field;
}

// Accepts 1901 up to the current year of AppClock. Blank text, non-numbers and years outside that
// range all give no value, so isValid() has to tell a blank field from a wrong one.
std::optional<int> BirthdayPersonDialog::yearValue() const
{
    bool ok = false;
    const int year = year_->text().trimmed().toInt(&ok);
    if (!ok || year <= 1900 || year > AppClock::now().date().year())
        return std::nullopt;
    return year;
}

// Needs a first name and a possible date. The year may be blank, but "19", as while typing 1990,
// keeps OK disabled until the year is complete.
bool BirthdayPersonDialog::isValid() const
{
    return !name_->text().trimmed().isEmpty() && BirthdayEntry::isPossibleDate(day_, month_)
        && (year_->text().trimmed().isEmpty() || yearValue());
}

// Trims the texts, so a surname of spaces becomes empty. A wrong year would be dropped silently
// here; OK calls this after isValid(), where a missing year can only mean a blank field.
BirthdayEntry BirthdayPersonDialog::entry() const
{
    BirthdayEntry e;
    e.name = name_->text().trimmed();
    e.last = last_->text().trimmed();
    e.team = team_->text().trimmed();
    e.day = day_;
    e.month = month_;
    e.year = yearValue();
    e.photo = photo_;
    e.photoPath = photoPath_;
    return e;
}

// Ignores a second click while a choice is under way. The photo members change only after a
// successful pick, so the earlier photo stays otherwise.
QCoro::Task<void> BirthdayPersonDialog::pickPhoto()
{
    if (picking_)
        co_return;
    picking_ = true;
    QPointer<BirthdayPersonDialog> self(this);
    std::optional<BirthdayPhotos::Picked> picked;
    try {
        picked = co_await BirthdayPhotos::pick();
    } catch (const std::exception&) {
        // A failed copy leaves the person as it was.
    }
    // The dialog may be destroyed while the picker is open, so members are not touched before this
    // check.
    if (!self)
        co_return;
    // Reset before the next return, so the button works again after a cancelled or failed choice.
    picking_ = false;
    // An empty result covers both no choice and the exception above; a dialog closed in the
    // meantime drops its pick.
    if (!picked || !isVisible())
        co_return;
    photo_ = picked->name;
    photoPath_ = picked->path;
    refresh();
}

// Derives the form's state from the current values without changing them, so it can run after any
// edit.
void BirthdayPersonDialog::refresh()
{
    // A radius of 22 fills the label's 44 pixels. The name is passed too, as the letter follows
    // the first name while it is typed.
    avatar_->setPixmap(BirthdayAvatar::pixmap(photoPath_, name_->text(), 22, true));
    photoButton_->setText(photo_ ? QStringLiteral("Changer") : QStringLiteral("Choisir"));
    photoButton_->setAccessibleName(photoButton_->text());
    removePhoto_->setVisible(photo_.has_value());
    // Counts the raw text, spaces included, as the field's limit does: "199" shows 3/4.
    yearCounter_->setText(QStringLiteral("%1/4").arg(year_->text().size()));
    dayWarning_->setVisible(!BirthdayEntry::isPossibleDate(day_, month_));
    ok_->setEnabled(isValid());
}
