/*
 * Edits, stores and sends the schedule of one screen: its programmes, the default one and the time
 * slots that play them. load() fills the page from the local store; each later change edits
 * schedule_, rebuilds the cards and hands a copy to persist(). A slot is edited on copies in a
 * bottom sheet, and the page takes the result over once the sheet has closed. send() works on a
 * snapshot, so changes made meanwhile do not reach it. The waiting methods are coroutines that may
 * outlast the page: they keep shared pointers and copies, and check a QPointer before touching
 * members again.
 */
#include "screens/schedule_screen.h"

#include "services/device_api.h"
#include "services/local_store.h"
#include "services/manifest_builder.h"
#include "ui/accessible_interfaces.h"
#include "ui/app_bar.h"
#include "ui/bottom_sheet.h"
#include "ui/card.h"
#include "ui/chip_group.h"
#include "ui/circular_progress.h"
#include "ui/date_time_pickers.h"
#include "ui/dialogs.h"
#include "ui/icon_button.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/snack_bar.h"
#include "ui/switch_row.h"
#include "ui/theme.h"
#include "ui/retire_widget.h"
#include "utils/french_date.h"
#include "widgets/device_tile.h"
#include "widgets/send_chain.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

const QString kUnnamed = QStringLiteral("Programme sans nom");

QString nameOrUnnamed(const SavedPlaylist& programme)
{
    return programme.name().isEmpty() ? kUnnamed : programme.name();
}

QString failureText(const std::exception& e)
{
    // what() is a plain byte string; reading it as UTF-8 keeps accented letters in the messages
    // intact.
    return QString::fromUtf8(e.what());
}

// By the codes of their characters: capitals before small letters, accented
// letters after every plain one.
bool nameBefore(const SavedPlaylist& a, const SavedPlaylist& b)
{
    // QString's own comparison goes by UTF-16 units, which would put a character above U+FFFF,
    // stored as two surrogates, before one such as U+FF01. Comparing UCS-4 codes avoids that.
    // "Zoo" comes before "abc", and "Été" after "zoo".
    return a.name().toUcs4() < b.name().toUcs4();
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // A QLabel guesses its format by default, so a programme named "<b>Midi</b>" would lose its
    // tags and show in bold. Plain text shows names and error messages as they were typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The size is relative to the label's own font: 10 pt becomes 11.5 pt with the default scale and
// 12.5 pt with the 1.25 of the sheet's title.
QLabel* headingLabel(const QString& text, QWidget* parent, double scale = 1.15)
{
    QLabel* label = plainLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

QLabel* hintLabel(const QString& text, QWidget* parent)
{
    QLabel* label = plainLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::scheme().onSurfaceVariant);
    label->setPalette(palette);
    return label;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    // The style sheet paints the whole one-pixel height in the theme's outline colour and drops
    // the border, so the platform style draws no frame of its own over it.
    line->setStyleSheet(
        QStringLiteral("background-color: %1; border: none;").arg(Theme::scheme().outlineVariant.name()));
    return line;
}

// Hours and minutes of a stored "HH:mm": each 0 when missing or not a number.
QTime parseTime(const QString& text)
{
    // Examples: "9:5" gives 09:05, "ab:30" gives 00:30 and "14" gives 14:00. Numbers that form no
    // valid time, as in "25:10", give 00:00 as a whole, so the time picker gets a valid time to
    // open on.
    const QStringList parts = text.split(QLatin1Char(':'));
    bool ok = false;
    const int hour = parts.value(0).trimmed().toInt(&ok);
    const int h = ok ? hour : 0;
    const int minute = parts.size() > 1 ? parts.value(1).trimmed().toInt(&ok) : 0;
    const int m = parts.size() > 1 && ok ? minute : 0;
    const QTime time(h, m);
    return time.isValid() ? time : QTime(0, 0);
}

QString formatTime(const QTime& time)
{
    // Both parts are padded to two digits, so 9 h 5 becomes "09:05", the "HH:mm" form that
    // parseTime() reads back.
    return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

// Cards come in the order of the layout, which is the order shown. Items without a widget, and
// widgets that are not cards, are passed over, because qobject_cast gives null for both.
QList<Card*> cardsIn(const QVBoxLayout* layout)
{
    QList<Card*> cards;
    for (int i = 0; i < layout->count(); ++i) {
        if (auto* card = qobject_cast<Card*>(layout->itemAt(i)->widget()))
            cards.append(card);
    }
    return cards;
}

// Stores the sent version of every programme of a bundle, one after another;
// every other field (updatedAt included) stays as it was.
QCoro::Task<void> recordSent(std::shared_ptr<LocalStore> store, QList<SavedPlaylist> programmes, QString deviceId,
                             QString version)
{
    for (const SavedPlaylist& programme : programmes) {
        SavedPlaylist sent = programme.copyWith({.lastSentToDeviceId = deviceId, .lastSentVersion = version});
        co_await store->upsertPlaylist(std::move(sent));
    }
}

// The bottom sheet that edits one slot on working copies; it closes with the
// changed slot (same id) on "Enregistrer", or with nothing.
class SlotEditorSheet : public BottomSheet {
public:
    SlotEditorSheet(QWidget* context, ScheduleSlot slot, QList<SavedPlaylist> programs, bool isNew);

    // Filled by save() alone, so it stays empty when the sheet is cancelled or dismissed.
    const std::optional<ScheduleSlot>& result() const { return result_; }

private:
    QWidget* dateField(bool start);
    QCoro::Task<void> pickDate(bool start);
    void clearDate(bool start);
    QCoro::Task<void> pickTime(bool start);
    // The slot as the sheet holds it now.
    ScheduleSlot edited() const;
    void save();
    void refresh();

    // Declared before the working copies on purpose: the constructor moves its argument in here
    // and then reads each copy from slot_, and members are initialised in order of declaration. It
    // keeps the slot as it was opened, as the base for edited().
    ScheduleSlot slot_;
    QList<SavedPlaylist> programs_;

    // From here to active_ are the working copies, which the controls change at once. The label
    // has none: edited() reads it from its text field.
    QString programId_;
    // Day numbers from 1 to 7, in the order of the chips L M M J V S D, so 1 is Monday and 7 is
    // Sunday.
    std::set<int> days_;
    // Kept as the stored text until a time is picked, so a slot opened and saved without touching
    // its times keeps them character for character.
    QString startTime_;
    QString endTime_;
    std::optional<QDate> startDate_;
    std::optional<QDate> endDate_;
    int priority_;
    bool active_;
    std::optional<ScheduleSlot> result_;

    QLineEdit* label_;
    QComboBox* program_;
    ChipGroup* dayChips_;
    MaterialButton* startTimeButton_;
    MaterialButton* endTimeButton_;
    // These four are set by dateField(), which the constructor calls once for each end of the
    // period; refresh() uses them without a check, so both calls must come before it.
    MaterialButton* startDateButton_ = nullptr;
    MaterialButton* endDateButton_ = nullptr;
    IconButton* clearStartDate_ = nullptr;
    IconButton* clearEndDate_ = nullptr;
    QLabel* priorityLabel_;
    SwitchRow* activeBox_;
    MaterialButton* saveButton_;
};

SlotEditorSheet::SlotEditorSheet(QWidget* context, ScheduleSlot slot, QList<SavedPlaylist> programs, bool isNew)
    : BottomSheet(context),
      slot_(std::move(slot)),
      programs_(std::move(programs)),
      programId_(slot_.programId()),
      days_(slot_.days()),
      startTime_(slot_.startTime()),
      endTime_(slot_.endTime()),
      startDate_(slot_.startDate()),
      endDate_(slot_.endDate()),
      priority_(slot_.priority()),
      active_(slot_.active())
{
    setDragHandleVisible(true);
    setMaximumHeightFraction(1.0);

    auto* box = new QWidget(content());
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 0, 24, 8);
    layout->setSpacing(10);
    contentLayout()->addWidget(box);

    QLabel* title =
        headingLabel(isNew ? QStringLiteral("Nouveau créneau") : QStringLiteral("Modifier le créneau"), box, 1.25);
    title->setObjectName(QStringLiteral("title"));
    layout->addWidget(title);

    const QString labelTitle = QStringLiteral("Nom du créneau (optionnel)");
    QLabel* labelCaption = plainLabel(labelTitle, box);
    label_ = new QLineEdit(slot_.label(), box);
    label_->setObjectName(QStringLiteral("label"));
    label_->setAccessibleName(labelTitle);
    label_->setPlaceholderText(QStringLiteral("Ex. Happy hour"));
    labelCaption->setBuddy(label_);
    layout->addWidget(labelCaption);
    layout->addWidget(label_);

    const QString programTitle = QStringLiteral("Programme diffusé");
    QLabel* programCaption = plainLabel(programTitle, box);
    program_ = new QComboBox(box);
    program_->setObjectName(QStringLiteral("program"));
    program_->setAccessibleName(programTitle);
    // Qt selects the first item added to an empty box. The index is therefore set explicitly after
    // the loop, and -1 clears that selection when no programme matches, instead of showing a
    // programme the slot does not use.
    int current = -1;
    for (const SavedPlaylist& programme : programs_) {
        program_->addItem(nameOrUnnamed(programme), programme.localId());
        if (current < 0 && programme.localId() == programId_)
            current = program_->count() - 1;
    }
    // A programme no longer offered keeps its reference, without a choice shown.
    program_->setCurrentIndex(current);
    programCaption->setBuddy(program_);
    layout->addWidget(programCaption);
    layout->addWidget(program_);
    // activated comes from the operator's choice and not from setCurrentIndex(), so filling the
    // box cannot overwrite programId_. A reference to a programme that is not in the list lasts
    // until another is picked.
    QObject::connect(program_, &QComboBox::activated, this, [this](int index) {
        programId_ = program_->itemData(index).toString();
        refresh();
    });

    layout->addWidget(plainLabel(QStringLiteral("Jours"), box));
    dayChips_ = new ChipGroup(ChipGroup::Mode::Multiple, box);
    dayChips_->setObjectName(QStringLiteral("days"));
    dayChips_->setAccessibleName(QStringLiteral("Jours"));
    const QStringList letters = {QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("M"), QStringLiteral("J"),
                                 QStringLiteral("V"), QStringLiteral("S"), QStringLiteral("D")};
    for (int day = 1; day <= 7; ++day) {
        // The day number is the chip's value, while the letters are indexed from 0: day 3 takes
        // letters[2], the second "M".
        QPushButton* chip = dayChips_->addChip(letters[day - 1], day, days_.count(day) > 0);
        // Two chips read "M": the full name tells them apart.
        QString name = frenchWeekdayName(day);
        name[0] = name[0].toUpper();
        chip->setToolTip(name);
        chip->setAccessibleName(name);
    }
    QObject::connect(dayChips_, &ChipGroup::selectionChanged, this, [this] {
        // The set is rebuilt from all the selected chips, so it cannot drift from what is shown.
        // With the last day switched off it is empty, and refresh() then disables the save button.
        days_.clear();
        for (const QVariant& day : dayChips_->selectedValues())
            days_.insert(day.toInt());
        refresh();
    });
    layout->addWidget(dayChips_);

    auto* times = new QHBoxLayout;
    startTimeButton_ = new MaterialButton(QString(), MaterialButton::Kind::Outlined, box);
    startTimeButton_->setObjectName(QStringLiteral("startTime"));
    endTimeButton_ = new MaterialButton(QString(), MaterialButton::Kind::Outlined, box);
    endTimeButton_->setObjectName(QStringLiteral("endTime"));
    times->addWidget(startTimeButton_, 1);
    times->addWidget(endTimeButton_, 1);
    layout->addLayout(times);
    // The picker is a coroutine and the click handler does not wait for it; pickTime() updates the
    // button itself when a time has been chosen.
    QObject::connect(startTimeButton_, &QAbstractButton::clicked, this, [this] { pickTime(true); });
    QObject::connect(endTimeButton_, &QAbstractButton::clicked, this, [this] { pickTime(false); });

    layout->addWidget(plainLabel(QStringLiteral("Période de validité (optionnel)"), box));
    layout->addWidget(hintLabel(QStringLiteral("Pour une opération limitée dans le temps (ex. soldes) — sans date, le "
                                               "créneau se répète indéfiniment."),
                                box));
    auto* dates = new QHBoxLayout;
    dates->addWidget(dateField(true), 1);
    dates->addWidget(dateField(false), 1);
    layout->addLayout(dates);

    auto* priority = new QHBoxLayout;
    priority->addWidget(plainLabel(QStringLiteral("Priorité"), box));
    priority->addStretch(1);
    auto* down = new IconButton(QStringLiteral("remove"), QStringLiteral("Diminuer la priorité"), box);
    down->setObjectName(QStringLiteral("priorityDown"));
    priorityLabel_ = new QLabel(box);
    priorityLabel_->setObjectName(QStringLiteral("priority"));
    priorityLabel_->setAlignment(Qt::AlignCenter);
    priorityLabel_->setMinimumWidth(32);
    auto* up = new IconButton(QStringLiteral("add"), QStringLiteral("Augmenter la priorité"), box);
    up->setObjectName(QStringLiteral("priorityUp"));
    priority->addWidget(down);
    priority->addWidget(priorityLabel_);
    priority->addWidget(up);
    layout->addLayout(priority);
    QObject::connect(down, &QAbstractButton::clicked, this, [this] {
        // The limits apply when a button is pressed, not when the slot is opened. A stored
        // priority of 150 is shown as 150, and one press on "remove" brings it to 99, since 149 is
        // clamped.
        priority_ = std::clamp(priority_ - 1, 0, 99);
        refresh();
    });
    QObject::connect(up, &QAbstractButton::clicked, this, [this] {
        priority_ = std::clamp(priority_ + 1, 0, 99);
        refresh();
    });

    activeBox_ = new SwitchRow(QStringLiteral("Créneau actif"), QString(), box);
    activeBox_->setContentPadding(0);
    activeBox_->setObjectName(QStringLiteral("active"));
    activeBox_->setChecked(active_);
    // Connected after setChecked(), so setting the first state does not run the handler. No
    // refresh() is needed here, because no other control depends on active_.
    QObject::connect(activeBox_, &SwitchRow::toggled, this, [this](bool on) { active_ = on; });
    layout->addWidget(activeBox_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new MaterialButton(QStringLiteral("Annuler"), MaterialButton::Kind::Text, box);
    saveButton_ = new MaterialButton(QStringLiteral("Enregistrer"), MaterialButton::Kind::Filled, box);
    actions->addWidget(cancel);
    actions->addWidget(saveButton_);
    layout->addLayout(actions);
    QObject::connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    QObject::connect(saveButton_, &QAbstractButton::clicked, this, [this] { save(); });

    // The time, date and save buttons and the priority label get their first contents here, so
    // this must follow the creation of all of them. The comparison value below is taken through
    // edited() rather than slot_, so the trimming of a stored label such as " Soldes" does not by
    // itself count as a change.
    refresh();
    // What the operator changed in the slot, typed or chosen, is the page's
    // unsaved work until "Enregistrer".
    setUnsavedInput([this, opened = edited()] { return label_->isModified() || edited() != opened; });
}

// Builds one end of the validity period: a button that picks the date and a cross that removes it.
// Both are stored in the members for that end, so refresh() can set the text and hide the cross
// while there is no date. The flag start is captured by value in the handlers, as they run long
// after this method has returned.
QWidget* SlotEditorSheet::dateField(bool start)
{
    auto* field = new QWidget(content());
    auto* row = new QHBoxLayout(field);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto* button = new MaterialButton(QString(), MaterialButton::Kind::Outlined, field);
    button->setObjectName(start ? QStringLiteral("startDate") : QStringLiteral("endDate"));
    auto* clear = new IconButton(QStringLiteral("close"),
                                 start ? QStringLiteral("Effacer la date de début")
                                       : QStringLiteral("Effacer la date de fin"),
                                 field);
    clear->setObjectName(start ? QStringLiteral("clearStartDate") : QStringLiteral("clearEndDate"));
    row->addWidget(button, 1);
    row->addWidget(clear);
    QObject::connect(button, &QAbstractButton::clicked, this, [this, start] { pickDate(start); });
    QObject::connect(clear, &QAbstractButton::clicked, this, [this, start] { clearDate(start); });
    (start ? startDateButton_ : endDateButton_) = button;
    (start ? clearStartDate_ : clearEndDate_) = clear;
    return field;
}

// Lets the operator choose one end of the period. A cancelled picker leaves the date as it was;
// removing a date is the task of clearDate(). The order of the two dates is not checked here but
// in save(), so they can be changed one after the other in either order.
QCoro::Task<void> SlotEditorSheet::pickDate(bool start)
{
    QPointer<SlotEditorSheet> self(this);
    const QDate today = QDate::currentDate();
    const std::optional<QDate> current = start ? startDate_ : endDate_;
    // The usual range runs from 1 January of last year to 1 January five years ahead: opened in
    // 2030, it goes from 2029-01-01 to 2035-01-01. A stored date of 2027-06-15 would move the
    // start back to that day.
    QDate first(today.year() - 1, 1, 1);
    QDate last(today.year() + 5, 1, 1);
    // A stored date outside the usual range is offered as it is.
    if (current) {
        first = std::min(first, *current);
        last = std::max(last, *current);
    }
    // The leading :: reaches the free function; without it the name would find this member. The
    // sheet may be destroyed while the picker is open, so self is tested before startDate_ or
    // endDate_ is written.
    const std::optional<QDate> chosen = co_await ::pickDate(this, current.value_or(today), first, last);
    if (!self || !chosen)
        co_return;
    (start ? startDate_ : endDate_) = *chosen;
    refresh();
}

void SlotEditorSheet::clearDate(bool start)
{
    (start ? startDate_ : endDate_).reset();
    refresh();
}

QCoro::Task<void> SlotEditorSheet::pickTime(bool start)
{
    QPointer<SlotEditorSheet> self(this);
    // A missing or unreadable stored time opens the picker at 00:00. The stored text is replaced
    // only if a time is chosen, and then in the "HH:mm" form.
    const std::optional<QTime> chosen = co_await ::pickTime(this, parseTime(start ? startTime_ : endTime_));
    if (!self || !chosen)
        co_return;
    (start ? startTime_ : endTime_) = formatTime(*chosen);
    refresh();
}

void SlotEditorSheet::save()
{
    // The same condition that refresh() uses to enable the button, repeated here so that no path
    // into save() can produce a slot without a day or a programme.
    if (programId_.isEmpty() || days_.empty())
        return;
    // A period with one open end passes, and so does one whose two dates are equal, which covers a
    // single day. When the check fails the sheet stays open with its contents.
    if (startDate_ && endDate_ && *endDate_ < *startDate_) {
        SnackBar::show(this, QStringLiteral("La date de fin doit être après la date de début."));
        return;
    }
    // Set before accept(), because closing the sheet resumes editSlot(), which reads result().
    result_ = edited();
    accept();
}

// Builds the slot from the working copies and the label field on top of slot_, so its id is kept
// and openSlot() can find the stored slot again. It changes nothing in the sheet, which is why it
// serves both save() and the test for unsaved input.
ScheduleSlot SlotEditorSheet::edited() const
{
    ScheduleSlotChanges changes;
    changes.programId = programId_;
    changes.days = days_;
    changes.startTime = startTime_;
    changes.endTime = endTime_;
    changes.startDate = startDate_;
    changes.endDate = endDate_;
    // Each clear flag is the exact opposite of its date being present, so a date removed in the
    // sheet is passed on as a removal and not as a field left out.
    changes.clearStartDate = !startDate_;
    changes.clearEndDate = !endDate_;
    changes.label = label_->text().trimmed();
    changes.priority = priority_;
    changes.active = active_;
    return slot_.copyWith(changes);
}

// Brings the buttons, crosses, priority and save button in line with the working copies. The
// handlers that change something shown here call it afterwards; the programme box, the chips and
// the switch show their own state.
void SlotEditorSheet::refresh()
{
    startTimeButton_->setText(QStringLiteral("Début : ") + startTime_);
    endTimeButton_->setText(QStringLiteral("Fin : ") + endTime_);
    // A date of 5 March 2030 reads "Début : 05/03/2030", and a missing one shows a dash, so the
    // button keeps its name in both cases.
    const auto dateText = [](const QString& name, const std::optional<QDate>& date) {
        return date ? name + QStringLiteral(" : ") + date->toString(QStringLiteral("dd/MM/yyyy"))
                    : name + QStringLiteral(" : —");
    };
    startDateButton_->setText(dateText(QStringLiteral("Début"), startDate_));
    endDateButton_->setText(dateText(QStringLiteral("Fin"), endDate_));
    clearStartDate_->setVisible(startDate_.has_value());
    clearEndDate_->setVisible(endDate_.has_value());
    priorityLabel_->setText(QString::number(priority_));
    saveButton_->setEnabled(!days_.empty() && !programId_.isEmpty());
}

// Opens the slot in its sheet; the saved slot, or none.
QCoro::Task<std::optional<ScheduleSlot>> editSlot(QWidget* context, ScheduleSlot slot, QList<SavedPlaylist> programs,
                                                  bool isNew)
{
    auto* sheet = new SlotEditorSheet(context, std::move(slot), std::move(programs), isNew);
    // A slot comes back only if the sheet closed with a value and save() had filled result_. It is
    // copied out before deleteLater(), since it belongs to the sheet.
    const std::optional<QVariant> closed = co_await sheet->awaitResult();
    std::optional<ScheduleSlot> result;
    if (closed)
        result = sheet->result();
    sheet->deleteLater();
    co_return result;
}

}  // namespace

// Changes to the lists are handed to the store as they are made, so the text matters mainly for
// input still held in an open slot sheet.
QString ScheduleScreen::unsavedChangesText() const
{
    return QStringLiteral("Les modifications de la planification de « ") + DeviceTile::shownName(device_) +
           QStringLiteral(" » seront perdues.");
}

ScheduleScreen::ScheduleScreen(Device device, QWidget* parent)
    : QWidget(parent),
      device_(std::move(device)),
      store_(std::make_shared<LocalStore>()),
      api_(std::make_shared<DeviceApi>())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    appBar_ = new AppBar(QStringLiteral("Planification"), this);
    layout->addWidget(appBar_);

    body_ = new QStackedWidget(this);
    layout->addWidget(body_, 1);

    loadingPage_ = new QWidget(body_);
    auto* loadingLayout = new QVBoxLayout(loadingPage_);
    loadingLayout->addWidget(new CircularProgress(40, 4, loadingPage_), 0, Qt::AlignCenter);
    body_->addWidget(loadingPage_);

    errorPage_ = new QWidget(body_);
    auto* errorLayout = new QVBoxLayout(errorPage_);
    errorLayout->setContentsMargins(24, 24, 24, 24);
    errorLabel_ = plainLabel(QString(), errorPage_);
    // Marks the label as an alert for assistive technology, as the failure text replaces the whole
    // page without any action by the operator.
    exposeAsAlert(errorLabel_);
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(errorLabel_, 0, Qt::AlignCenter);
    body_->addWidget(errorPage_);

    auto* scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* column = new QWidget(scroll);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 16, 16, 24);
    columnLayout->setSpacing(8);

    columnLayout->addWidget(headingLabel(QStringLiteral("Programmes de ce planning"), column));
    columnLayout->addWidget(hintLabel(QStringLiteral("Un planning sans créneau diffuse simplement le programme par "
                                                     "défaut en continu — comme avant."),
                                      column));
    programList_ = new QWidget(column);
    programLayout_ = new QVBoxLayout(programList_);
    programLayout_->setContentsMargins(0, 0, 0, 0);
    programLayout_->setSpacing(8);
    columnLayout->addWidget(programList_);
    noProgram_ = hintLabel(QStringLiteral("Aucun programme pour l'instant."), column);
    columnLayout->addWidget(noProgram_);
    addProgram_ = new MaterialButton(QStringLiteral("Ajouter un programme"), MaterialButton::Kind::Tonal, column);
    addProgram_->setIconName(QStringLiteral("playlist_add"));
    columnLayout->addWidget(addProgram_, 0, Qt::AlignLeft);

    columnLayout->addSpacing(8);
    columnLayout->addWidget(divider(column));
    columnLayout->addSpacing(8);
    columnLayout->addWidget(headingLabel(QStringLiteral("Créneaux horaires"), column));
    columnLayout->addWidget(
        hintLabel(QStringLiteral("En cas de chevauchement, le créneau de plus haute priorité gagne."), column));
    slotList_ = new QWidget(column);
    slotLayout_ = new QVBoxLayout(slotList_);
    slotLayout_->setContentsMargins(0, 0, 0, 0);
    slotLayout_->setSpacing(8);
    columnLayout->addWidget(slotList_);
    noSlot_ = hintLabel(QStringLiteral("Aucun créneau pour l'instant."), column);
    columnLayout->addWidget(noSlot_);
    addSlot_ = new MaterialButton(QStringLiteral("Nouveau créneau"), MaterialButton::Kind::Tonal, column);
    addSlot_->setIconName(QStringLiteral("add_alarm"));
    columnLayout->addWidget(addSlot_, 0, Qt::AlignLeft);

    columnLayout->addSpacing(16);
    send_ = new MaterialButton(QString(), MaterialButton::Kind::Filled, column);
    send_->setIconName(QStringLiteral("send"));
    columnLayout->addWidget(send_);
    columnLayout->addStretch(1);

    scroll->setWidget(column);
    readyPage_ = scroll;
    body_->addWidget(readyPage_);

    connect(addProgram_, &QAbstractButton::clicked, this, [this] { addProgram(); });
    connect(addSlot_, &QAbstractButton::clicked, this, [this] { addSlot(); });
    connect(send_, &QAbstractButton::clicked, this, [this] { send(); });

    // The state is shown before loading starts. A QCoro task runs at once up to its first
    // suspension, so load() may already reach rebuildLists() during this call and needs all the
    // widgets above to exist.
    refresh();
    load();
}

ScheduleScreen::~ScheduleScreen() = default;

// Follows the order of programmes_, sorted by name, and not that of programIds. An id in the
// schedule without a stored programme is left out here but stays in programIds. The list is empty
// while no schedule is loaded.
QList<SavedPlaylist> ScheduleScreen::includedPrograms() const
{
    QList<SavedPlaylist> included;
    if (!schedule_)
        return included;
    for (const SavedPlaylist& programme : programmes_) {
        if (schedule_->programIds.contains(programme.localId()))
            included.append(programme);
    }
    return included;
}

QWidget* ScheduleScreen::currentBody() const
{
    return body_->currentWidget();
}

QAbstractButton* ScheduleScreen::addProgramButton() const
{
    return addProgram_;
}

QAbstractButton* ScheduleScreen::addSlotButton() const
{
    return addSlot_;
}

QAbstractButton* ScheduleScreen::sendButton() const
{
    return send_;
}

QList<Card*> ScheduleScreen::programCards() const
{
    return cardsIn(programLayout_);
}

QList<Card*> ScheduleScreen::slotCards() const
{
    return cardsIn(slotLayout_);
}

// Reads the programmes first and the schedule second, into local variables, so a failure of either
// leaves the members untouched and shows the error page. Both outcomes end with loaded(), emitted
// after refresh() so that listeners find the page in its final state.
QCoro::Task<void> ScheduleScreen::load()
{
    QPointer<ScheduleScreen> self(this);
    // The local copies keep the store alive and the id readable while the coroutine waits, even if
    // the page is closed in the meantime.
    const std::shared_ptr<LocalStore> store = store_;
    const QString deviceId = device_.id;
    QList<SavedPlaylist> loadedProgrammes;
    std::optional<DeviceSchedule> loadedSchedule;
    try {
        loadedProgrammes = co_await store->loadPlaylists();
        loadedSchedule = co_await store->loadScheduleForDevice(deviceId);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        loadError_ = failureText(e);
        loading_ = false;
        refresh();
        emit loaded();
        co_return;
    }
    if (!self)
        co_return;
    // The sort is stable, so programmes of the same name keep the order in which the store gave
    // them.
    std::stable_sort(loadedProgrammes.begin(), loadedProgrammes.end(), nameBefore);
    programmes_ = loadedProgrammes;
    // A new schedule is stored with its first change.
    schedule_ = loadedSchedule ? *loadedSchedule : DeviceSchedule(deviceId);
    loading_ = false;
    // The cards are made once programmes_ and schedule_ are both set, since they read names from
    // the one and the default from the other; refresh() then reveals the finished page.
    rebuildLists();
    refresh();
    emit loaded();
}

// Stores the whole schedule as it stands, so callers change schedule_ first. Exceptions are
// handled here, which lets the plain methods such as setDefault() start it without waiting for it.
QCoro::Task<void> ScheduleScreen::persist()
{
    if (!schedule_)
        co_return;
    QPointer<ScheduleScreen> self(this);
    schedule_->updatedAt = QDateTime::currentDateTime();
    // The copy is taken before the first wait: a change made while the save is running goes into
    // its own later save and cannot alter this one.
    const DeviceSchedule snapshot = *schedule_;
    const std::shared_ptr<LocalStore> store = store_;
    try {
        co_await store->upsertSchedule(snapshot);
    } catch (const std::exception& e) {
        // The change stays on the page; the next save stores it with the rest.
        if (self)
            SnackBar::show(self, failureText(e));
    }
}

QCoro::Task<void> ScheduleScreen::addProgram()
{
    if (!schedule_)
        co_return;
    // This list belongs to the coroutine, so the index of the chosen option still points to the
    // same programme after the wait, whatever has happened to programmes_.
    QList<SavedPlaylist> candidates;
    for (const SavedPlaylist& programme : programmes_) {
        if (!schedule_->programIds.contains(programme.localId()))
            candidates.append(programme);
    }
    if (candidates.isEmpty()) {
        SnackBar::show(this, QStringLiteral("Tous vos programmes sont déjà dans ce planning. Créez-en un nouveau "
                                            "depuis l'onglet Programmes."));
        co_return;
    }
    QPointer<ScheduleScreen> self(this);
    auto* sheet = new BottomSheet(this);
    sheet->setDragHandleVisible(true);
    sheet->addHeading(QStringLiteral("Ajouter un programme au planning"));
    for (int i = 0; i < candidates.size(); ++i) {
        sheet->addOption(QStringLiteral("playlist_play"), nameOrUnnamed(candidates[i]),
                         QString::number(candidates[i].items().size()) + QStringLiteral(" élément(s)"), i);
    }
    const std::optional<QVariant> choice = co_await sheet->awaitResult();
    sheet->deleteLater();
    // The page may have gone or the sheet may have been dismissed without a choice; in both cases
    // nothing is changed.
    if (!self || !choice || !schedule_)
        co_return;
    const int index = choice->toInt();
    if (index < 0 || index >= candidates.size())
        co_return;
    const QString id = candidates[index].localId();
    // Tested again after the wait, because the schedule may have gained this programme while the
    // sheet was open, and an id must not be listed twice.
    if (schedule_->programIds.contains(id))
        co_return;
    QStringList ids = schedule_->programIds;
    ids.append(id);
    schedule_->programIds = ids;
    // The first programme added becomes the default; later ones leave an existing default alone.
    if (!schedule_->defaultProgramId)
        schedule_->defaultProgramId = id;
    rebuildLists();
    co_await persist();
}

void ScheduleScreen::removeProgram(const SavedPlaylist& programme)
{
    if (!schedule_)
        return;
    const QString id = programme.localId();
    // A programme still used by a slot, active or not, cannot be removed, so removing one here
    // does not leave a slot pointing outside the schedule.
    const bool used = std::any_of(schedule_->slotList.cbegin(), schedule_->slotList.cend(),
                                  [&id](const ScheduleSlot& slot) { return slot.programId() == id; });
    if (used) {
        SnackBar::show(this, QStringLiteral("Retirez d'abord les créneaux qui utilisent « ") + programme.name() +
                                 QStringLiteral(" »."));
        return;
    }
    QStringList ids = schedule_->programIds;
    ids.removeAll(id);
    schedule_->programIds = ids;
    // The default must not name a programme that has been removed. With ids A, B, C and default A,
    // removing A makes B the default; removing the last programme leaves no default. Here the
    // order is that of programIds, not of the names shown.
    if (schedule_->defaultProgramId == id)
        schedule_->defaultProgramId = ids.isEmpty() ? std::nullopt : std::optional<QString>(ids.first());
    rebuildLists();
    persist();
}

void ScheduleScreen::setDefault(const SavedPlaylist& programme)
{
    if (!schedule_)
        return;
    schedule_->defaultProgramId = programme.localId();
    rebuildLists();
    persist();
}

QCoro::Task<void> ScheduleScreen::addSlot()
{
    if (!schedule_)
        co_return;
    const QList<SavedPlaylist> included = includedPrograms();
    if (included.isEmpty()) {
        SnackBar::show(this, QStringLiteral("Ajoutez au moins un programme avant de créer un créneau."));
        co_return;
    }
    QPointer<ScheduleScreen> self(this);
    // The proposal is Monday to Friday from 09:00 to 18:00, without dates, priority 0 and active,
    // for the first included programme by name. It enters the schedule only after "Enregistrer",
    // so cancelling leaves no trace.
    ScheduleSlot slot(ScheduleSlot::newId(), included.first().localId(), {1, 2, 3, 4, 5}, QStringLiteral("09:00"),
                      QStringLiteral("18:00"), std::nullopt, std::nullopt, QString(), 0, true);
    const std::optional<ScheduleSlot> saved = co_await editSlot(this, std::move(slot), included, true);
    if (!self || !saved || !schedule_)
        co_return;
    QList<ScheduleSlot> withNew = schedule_->slotList;
    withNew.append(*saved);
    schedule_->slotList = withNew;
    rebuildLists();
    co_await persist();
}

// The slot is taken by value because rebuildLists() can retire the card whose handler supplied it
// while the sheet is open.
QCoro::Task<void> ScheduleScreen::openSlot(ScheduleSlot slot)
{
    QPointer<ScheduleScreen> self(this);
    const QList<SavedPlaylist> included = includedPrograms();
    const std::optional<ScheduleSlot> saved = co_await editSlot(this, std::move(slot), included, false);
    if (!self || !saved || !schedule_)
        co_return;
    QList<ScheduleSlot>& storedSlots = schedule_->slotList;
    // The slot is looked up by id after the wait, as its position may have changed. If it has been
    // deleted meanwhile, the edit is dropped rather than bringing the slot back.
    const auto stored = std::find_if(storedSlots.begin(), storedSlots.end(),
                                     [&saved](const ScheduleSlot& slot) { return slot.id() == saved->id(); });
    if (stored == storedSlots.end())
        co_return;
    *stored = *saved;
    rebuildLists();
    co_await persist();
}

// Removes the slot and saves at once, without asking. An unknown id removes nothing, though the
// lists are still rebuilt and the schedule saved.
void ScheduleScreen::deleteSlot(const QString& slotId)
{
    if (!schedule_)
        return;
    QList<ScheduleSlot> kept;
    for (const ScheduleSlot& slot : schedule_->slotList) {
        if (slot.id() != slotId)
            kept.append(slot);
    }
    schedule_->slotList = kept;
    rebuildLists();
    persist();
}

QCoro::Task<void> ScheduleScreen::send()
{
    // sendRunning_ covers the whole run, from before the chain starts, and blocks a second one.
    // sending_ is set later by the started callback and drives the button, so the button stays
    // unchanged until the chain reports that it has started.
    if (!schedule_ || sendRunning_)
        co_return;
    const QList<SavedPlaylist> included = includedPrograms();
    if (included.isEmpty()) {
        SnackBar::show(this, QStringLiteral("Ajoutez au moins un programme avant d'envoyer le planning."));
        co_return;
    }
    QPointer<ScheduleScreen> self(this);
    // Copies of the schedule, the device and the included programmes fix what is sent, and the
    // callbacks capture copies too. The local api pointer matters as well: the chain gets the
    // object by reference, so something must keep it alive if the page closes.
    const DeviceSchedule schedule = *schedule_;
    const std::shared_ptr<DeviceApi> api = api_;
    const std::shared_ptr<LocalStore> store = store_;
    const Device device = device_;

    SendChainOptions options;
    options.progressTitle = QStringLiteral("Envoi du planning à « ") + DeviceTile::shownName(device) + QStringLiteral(" »…");
    options.cancellable = false;
    options.roundGuard = false;
    options.offerRetry = false;
    SendChain::BuildPayload build = [included, schedule] {
        return SendPayload::of(ManifestBuilder::buildBundle(included, schedule));
    };
    // The version recorded comes from the payload handed to this callback, so what is noted for
    // each programme matches the bundle that was built.
    SendChain::Record record = [store, included, deviceId = device.id](SendPayload payload) {
        return recordSent(store, included, deviceId, payload.version);
    };
    // Works through the QPointer, since the chain may start after the page has been closed.
    SendChain::Started started = [self] {
        if (!self)
            return;
        self->sending_ = true;
        self->refresh();
    };

    sendRunning_ = true;
    const SendOutcome outcome = co_await SendChain::run(this, *api, device, options, build, record, started);
    if (!self)
        co_return;
    // Both flags are cleared whatever the outcome, so the button can be used again after a
    // failure; the message appears only for a completed send.
    sendRunning_ = false;
    sending_ = false;
    refresh();
    if (outcome == SendOutcome::Sent)
        SnackBar::show(this, QStringLiteral("Planning envoyé à l'écran."));
}

void ScheduleScreen::showProgramMenu(const SavedPlaylist& programme, QWidget* anchor)
{
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu must delete itself when it closes. Its actions hold a
    // copy of the programme and do not depend on the card, which may be gone by then.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The default programme is not offered "Définir par défaut", as choosing it would change
    // nothing.
    if (!schedule_ || schedule_->defaultProgramId != programme.localId()) {
        QAction* makeDefault = menu->addAction(QStringLiteral("Définir par défaut"));
        connect(makeDefault, &QAction::triggered, this, [this, programme] { setDefault(programme); });
    }
    QAction* remove = menu->addAction(QStringLiteral("Retirer du planning"));
    connect(remove, &QAction::triggered, this, [this, programme] { removeProgram(programme); });
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

Card* ScheduleScreen::programCard(const SavedPlaylist& programme)
{
    auto* card = new Card(programList_);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 10, 8, 10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = plainLabel(nameOrUnnamed(programme), card);
    title->setObjectName(QStringLiteral("title"));
    texts->addWidget(title);
    const bool isDefault = schedule_ && schedule_->defaultProgramId == programme.localId();
    QLabel* subtitle = hintLabel(isDefault ? QStringLiteral("Programme par défaut") : QString(), card);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    // Hidden rather than left empty, so the cards of other programmes do not reserve a second
    // line.
    subtitle->setVisible(isDefault);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto* menuButton = new IconButton(QStringLiteral("more_vert"), QStringLiteral("Afficher le menu"), card);
    menuButton->setObjectName(QStringLiteral("menu"));
    row->addWidget(menuButton);
    connect(menuButton, &QAbstractButton::clicked, this,
            [this, programme, menuButton] { showProgramMenu(programme, menuButton); });
    return card;
}

QString ScheduleScreen::programNameOf(const QString& programId) const
{
    // Searches all the stored programmes and not just the included ones, so a slot keeps a real
    // name as long as its programme exists anywhere in the store.
    for (const SavedPlaylist& programme : programmes_) {
        if (programme.localId() == programId)
            return nameOrUnnamed(programme);
    }
    return QStringLiteral("Programme supprimé");
}

Card* ScheduleScreen::slotCard(const ScheduleSlot& slot)
{
    auto* card = new Card(slotList_);
    card->setClickable(true);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(12);

    const ColorScheme& scheme = Theme::scheme();
    auto* priority = new QLabel(QString::number(slot.priority()), card);
    priority->setObjectName(QStringLiteral("priority"));
    priority->setAlignment(Qt::AlignCenter);
    priority->setFixedSize(36, 36);
    // The label lets the mouse through, so a click on the number reaches the card and opens the
    // slot; the title and subtitle below do the same. A radius of 18 on a 36 by 36 label makes a
    // full circle.
    priority->setAttribute(Qt::WA_TransparentForMouseEvents);
    priority->setStyleSheet(QStringLiteral("background-color: %1; color: %2; border-radius: 18px; font-weight: bold;")
                                .arg(scheme.primaryContainer.name(), scheme.onPrimaryContainer.name()));
    row->addWidget(priority);

    // The programme's name appears once: as the title when the slot has no label, otherwise at the
    // start of the subtitle. A slot labelled "Soldes" for "Été" reads "Été · days · 09:00–18:00"
    // under its title, followed by the validity period and "désactivé" where they apply.
    const QString programName = programNameOf(slot.programId());
    QString subtitleText;
    if (!slot.label().isEmpty())
        subtitleText += programName + QStringLiteral(" · ");
    subtitleText += slot.formatDays() + QStringLiteral(" · ") + slot.startTime() + QStringLiteral("–") + slot.endTime();
    const QString validity = slot.formatValidity();
    if (!validity.isEmpty())
        subtitleText += QStringLiteral(" · ") + validity;
    if (!slot.active())
        subtitleText += QStringLiteral(" · désactivé");

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = plainLabel(slot.label().isEmpty() ? programName : slot.label(), card);
    title->setObjectName(QStringLiteral("title"));
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    QLabel* subtitle = hintLabel(subtitleText, card);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    auto* remove = new IconButton(QStringLiteral("delete_outline"), QStringLiteral("Supprimer le créneau"), card);
    remove->setObjectName(QStringLiteral("delete"));
    row->addWidget(remove);
    card->setAccessibleName(title->text());

    const QString id = slot.id();
    // The handler holds the slot as it was when the card was made. That stays current because
    // every change to the slots rebuilds the cards.
    connect(card, &Card::clicked, this, [this, slot] { openSlot(slot); });
    connect(remove, &QAbstractButton::clicked, this, [this, id] { deleteSlot(id); });
    return card;
}

// Chooses the page to show: loading comes first, then a load error, then the schedule. It does not
// touch the cards, which are the task of rebuildLists(). The send button gets its text here and
// not in the constructor, as it is first visible on the ready page.
void ScheduleScreen::refresh()
{
    if (loading_) {
        body_->setCurrentWidget(loadingPage_);
        appBar_->setTitle(QStringLiteral("Planification"));
        return;
    }
    if (loadError_) {
        errorLabel_->setText(*loadError_);
        body_->setCurrentWidget(errorPage_);
        appBar_->setTitle(QStringLiteral("Planification"));
        return;
    }
    appBar_->setTitle(QStringLiteral("Planification — ") + DeviceTile::shownName(device_));
    body_->setCurrentWidget(readyPage_);
    send_->setText(sending_ ? QStringLiteral("Envoi en cours…") : QStringLiteral("Envoyer le planning à l'écran"));
    send_->setEnabled(!sending_);
}

// Makes all the cards anew from schedule_ and programmes_ after each change, so a card may hold
// copies without having to be updated. Each list gives way to its hint when it is empty.
void ScheduleScreen::rebuildLists()
{
    // The old cards go later: one of them may have sent the action that led here.
    const auto clear = [](QVBoxLayout* layout) {
        // takeAt() hands the layout item over to the caller, so it is deleted here; deleting the
        // item does not delete its widget, which is retired separately. The widget is read from
        // the item first.
        while (QLayoutItem* item = layout->takeAt(0)) {
            retireWidget(item->widget());
            delete item;
        }
    };
    clear(programLayout_);
    clear(slotLayout_);

    const QList<SavedPlaylist> included = includedPrograms();
    for (const SavedPlaylist& programme : included)
        programLayout_->addWidget(programCard(programme));
    programList_->setVisible(!included.isEmpty());
    noProgram_->setVisible(included.isEmpty());

    // A copy is sorted, so the stored order of the slots stays as it is. The highest priority
    // comes first and equal ones keep their stored order: A with 0, B with 5 and C with 0 show as
    // B, A, C.
    QList<ScheduleSlot> byPriority = schedule_ ? schedule_->slotList : QList<ScheduleSlot>();
    std::stable_sort(byPriority.begin(), byPriority.end(),
                     [](const ScheduleSlot& a, const ScheduleSlot& b) { return a.priority() > b.priority(); });
    for (const ScheduleSlot& slot : byPriority)
        slotLayout_->addWidget(slotCard(slot));
    slotList_->setVisible(!byPriority.isEmpty());
    noSlot_->setVisible(byPriority.isEmpty());
}
