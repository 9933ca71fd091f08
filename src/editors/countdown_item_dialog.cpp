/*
 * Edits a countdown that runs either to one date and time or to the same hour every day. A flag
 * selects which of two separately held targets counts; both survive a mode switch while the dialog
 * is open, and save() writes only the selected one. The pickers are coroutines: they wait for the
 * user, then store the choice and call changed(), and refresh() rewrites the buttons from the
 * fields.
 */
#include "editors/countdown_item_dialog.h"

#include "ui/date_time_pickers.h"
#include "ui/material_button.h"
#include "ui/segmented_choice.h"
#include "utils/app_clock.h"
#include "utils/color_utils.h"
#include "utils/iso_date_time.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Used both as the mode control's values and as the mode text stored in the item.
const QString kOnce = QStringLiteral("once");
const QString kDaily = QStringLiteral("daily");
const QTime kDefaultDailyTime(17, 0);
// The quoted T is a literal, giving text such as "2031-03-09T18:00", without seconds or a time
// zone.
const QString kTargetPattern = QStringLiteral("yyyy-MM-dd'T'HH:mm");

} // namespace

QCoro::Task<std::optional<PlaylistItem>> CountdownItemDialog::show(QWidget* context,
                                                                   std::optional<PlaylistItem> initial)
{
    return run(new CountdownItemDialog(std::move(initial), dialogParent(context)));
}

// Reads "HH:mm" leniently, replacing each unreadable part on its own: "7:30" gives 07:30, "9"
// gives 09:00, "8:xx" gives 08:00, "x:45" gives 17:45, and no target gives 17:00. Anything after a
// second colon is ignored.
QTime CountdownItemDialog::readDailyTime(const std::optional<QString>& target)
{
    const QString text = target.value_or(QStringLiteral("17:00"));
    const QStringList parts = text.split(QLatin1Char(':'));
    bool ok = false;
    int hour = parts.value(0).toInt(&ok);
    if (!ok)
        hour = 17;
    // Without a minute part `ok` still holds the result for the hour, which does no harm because
    // the minute is 0 either way.
    int minute = parts.size() > 1 ? parts.at(1).toInt(&ok) : 0;
    if (!ok)
        minute = 0;
    // A time no day holds (25:70…) would be shown and written back as it is:
    // the default time instead.
    const QTime time(hour, minute);
    return time.isValid() ? time : kDefaultDailyTime;
}

CountdownItemDialog::CountdownItemDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : ItemEditorDialog(parent, initial,
                       {.title = initial ? QStringLiteral("Modifier le compte à rebours")
                                         : QStringLiteral("Ajouter un compte à rebours"),
                        .contentWidth = 400})
{
    const PlaylistItem::Fields f = initial ? initial->fields() : PlaylistItem::Fields{};
    // Any mode other than "daily" opens as a one-time countdown.
    daily_ = f.countdownMode == kDaily;
    // The item has a single target text whose form depends on the mode, a time of day or a full
    // date and time, so it is read only for the mode it was stored with. The other mode starts
    // from its default: 17:00, or no date chosen.
    dailyTime_ = daily_ ? readDailyTime(f.countdownTarget) : kDefaultDailyTime;
    // Kept as the stored text instead of a parsed value, so an edit that leaves the date alone
    // writes it back character for character.
    if (!daily_)
        onceTarget_ = f.countdownTarget;
    bgColor_ = colorFromHex(f.bgColor, Qt::black);
    textColor_ = colorFromHex(f.textColor, Qt::white);

    label_ = addTextRow(QStringLiteral("Texte affiché"), QStringLiteral("Ex. Happy Hour, Ouverture des soldes"),
                        f.countdownLabel.value_or(QStringLiteral("Happy Hour")));

    QWidget* owner = content();
    mode_ = new SegmentedChoice({{QStringLiteral("Date précise"), kOnce, QStringLiteral("event")},
                                 {QStringLiteral("Chaque jour"), kDaily, QStringLiteral("repeat")}},
                                owner);
    mode_->setAccessibleName(QStringLiteral("Mode"));
    form()->addWidget(mode_);
    connect(mode_, &SegmentedChoice::chosen, this, [this](const QString& value) {
        daily_ = value == kDaily;
        changed();
    });

    dailyNote_ = makeNote(QStringLiteral("Compte à rebours vers cette heure chaque jour — bascule automatiquement sur "
                                         "demain une fois l'heure passée, sans rien à refaire."),
                          owner);
    form()->addWidget(dailyNote_);
    dailyButton_ = new MaterialButton(QString(), MaterialButton::Kind::Outlined, owner);
    dailyButton_->setIconName(QStringLiteral("schedule"));
    form()->addWidget(dailyButton_);
    // The returned task is dropped on purpose. A QCoro coroutine starts at once and continues
    // without its task object, so it can outlast this handler and even the dialog.
    connect(dailyButton_, &QAbstractButton::clicked, this, [this] { pickDailyTime(); });
    onceButton_ = new MaterialButton(QString(), MaterialButton::Kind::Outlined, owner);
    onceButton_->setIconName(QStringLiteral("event"));
    form()->addWidget(onceButton_);
    connect(onceButton_, &QAbstractButton::clicked, this, [this] { pickOnceTarget(); });

    addBackgroundPhotoRow(QStringLiteral("countdown_bg_"), BackgroundPhotoRow::Look::Thumbnail);
    addColorRow(QStringLiteral("Couleur de fond"), &bgColor_);
    addColorRow(QStringLiteral("Couleur du texte"), &textColor_);
    addDurationRow({.label = QStringLiteral("Durée (secondes)"), .fallback = kDefaultDuration});
    form()->addStretch(1);
    // Comes after all the widgets are made, since a refresh sets the texts and visibility of the
    // mode control, the note and both buttons.
    changed();
}

// Gives none both when no target is set and when its text cannot be parsed; refresh() shows the
// prompt to choose a date in either case.
std::optional<QString> CountdownItemDialog::onceTargetLabel() const
{
    if (!onceTarget_)
        return std::nullopt;
    const std::optional<QDateTime> time = parseIsoDateTime(*onceTarget_);
    if (!time)
        return std::nullopt;
    return time->toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// Serves as the button text and also as the target that save() stores, so its format is part of
// the saved data. It pads to two digits, as in "07:05", and readDailyTime() reads it back.
QString CountdownItemDialog::dailyTimeLabel() const
{
    return dailyTime_.toString(QStringLiteral("HH:mm"));
}

QCoro::Task<void> CountdownItemDialog::pickDailyTime()
{
    // The dialog may be destroyed while the picker is open. The guarded pointer then turns null,
    // and it has to be tested before any member is used. A dialog that is closed but still alive,
    // or a cancelled picker, also ends here with the time unchanged.
    QPointer<CountdownItemDialog> self(this);
    const std::optional<QTime> chosen = co_await pickTime(this, dailyTime_);
    if (!self || !self->isOpen() || !chosen)
        co_return;
    dailyTime_ = *chosen;
    changed();
}

// Asks for the day and then for the time, and stores nothing until both are given. Cancelling the
// second picker therefore keeps the previous target, even though a new day was picked.
QCoro::Task<void> CountdownItemDialog::pickOnceTarget()
{
    const std::optional<QDateTime> current = onceTarget_ ? parseIsoDateTime(*onceTarget_) : std::nullopt;
    const QDateTime now = AppClock::now();
    // The earliest day offered is the date 24 hours ago: at 09:00 on 10 May that is 9 May.
    const QDate first = now.addSecs(-24 * 3600).date();
    const QDate last(2100, 1, 1);
    // A stored day before the first selectable one opens on that first day.
    const QDate startDay = current ? current->date() : now.date();

    QPointer<CountdownItemDialog> self(this);
    const std::optional<QDate> day = co_await pickDate(this, startDay, first, last);
    // The same test follows both waits, since the dialog can go away during either one and the
    // next step uses `this` again.
    if (!self || !self->isOpen() || !day)
        co_return;
    // Opens on the stored time without its seconds, or on 18:00 when there is no readable target.
    const QTime startTime = current ? QTime(current->time().hour(), current->time().minute()) : QTime(18, 0);
    const std::optional<QTime> time = co_await pickTime(this, startTime);
    if (!self || !self->isOpen() || !time)
        co_return;
    // The time is rebuilt from hour and minute so that the target falls on a whole minute.
    onceTarget_ = QDateTime(*day, QTime(time->hour(), time->minute())).toString(kTargetPattern);
    changed();
}

// The daily mode needs no check because its time starts from a default and is replaced only by a
// picked one.
bool CountdownItemDialog::canSave() const
{
    return daily_ || onceTarget_.has_value();
}

void CountdownItemDialog::refresh()
{
    mode_->setValue(daily_ ? kDaily : kOnce);
    dailyNote_->setVisible(daily_);
    dailyButton_->setVisible(daily_);
    dailyButton_->setText(dailyTimeLabel());
    dailyButton_->setAccessibleName(dailyTimeLabel());
    onceButton_->setVisible(!daily_);
    // One string feeds both the visible text and the accessible name, so the two cannot differ.
    const QString once = onceTargetLabel().value_or(QStringLiteral("Choisir une date et une heure"));
    onceButton_->setText(once);
    onceButton_->setAccessibleName(once);
}

void CountdownItemDialog::save()
{
    // A label left blank is saved as "Compte à rebours", which differs from the "Happy Hour" that
    // fills the field when the item has no label.
    const QString label = label_->text().trimmed();
    // Mode and target are chosen by the same flag and must stay in step, because the constructor
    // decides from the mode how to read the target. The target of the mode not selected is dropped
    // here.
    finishWith(PlaylistItem::countdown({.id = initialId(),
                                        .durationSec = durationSec(),
                                        .bgColor = colorToHex(bgColor_),
                                        .textColor = colorToHex(textColor_),
                                        .countdownLabel = label.isEmpty() ? QStringLiteral("Compte à rebours") : label,
                                        .countdownMode = daily_ ? kDaily : kOnce,
                                        .countdownTarget = daily_ ? std::optional<QString>(dailyTimeLabel())
                                                                  : onceTarget_,
                                        .localFilePath = photoPath()}));
}
