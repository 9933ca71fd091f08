/*
 * Builds the common frame of an item editor and keeps its widgets in step with the editor's own
 * variables. The add* rows append to whichever layout form_ points at; colour, switch, chip,
 * numeral and header rows also keep a pointer to the value they edit. A click or a pick writes
 * through that pointer and calls changed(), which shows the bound values again, lets the subclass
 * refresh and sets the submit button from canSave(). Submitting runs save(), which is to end in
 * finishWith(): the item is stored, the dialog closes, and run() hands the item to the awaiting
 * caller.
 */
#include "editors/item_editor_dialog.h"

#include "ui/choice_chip.h"
#include "ui/dialogs.h"
#include "ui/flow_layout.h"
#include "ui/material_button.h"
#include "ui/switch_row.h"
#include "ui/theme.h"
#include "widgets/color_picker_field.h"
#include "widgets/header_options.h"
#include "widgets/dial_numerals_picker.h"
#include "widgets/duration_field.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Room left on the screen for the title, the buttons and the window's frame.
constexpr int kFrameHeight = 220;
// Lower bound of the column's limit: a screen with 400 pixels available would leave 400 - 220 =
// 180, and the column may still take 240.
constexpr int kLeastColumnHeight = 240;
// Kept beside the column for the vertical scroll bar, shown or not.
constexpr int kScrollBarRoom = 16;

// The scrolling column asks for the height of its rows, up to `limit`: a
// short editor is as tall as its fields, a long one scrolls. Without a fixed
// width, the column is as wide as its rows ask.
class FittedScrollArea : public QScrollArea {
public:
    FittedScrollArea(int fixedWidth, int limit, QWidget* parent)
        : QScrollArea(parent), fixedWidth_(fixedWidth), limit_(limit)
    {
    }

    // Rows 300 high under a limit of 860 ask for 300 plus the frame; rows 1200 high ask for 860
    // plus the frame, and the rest scrolls.
    QSize sizeHint() const override
    {
        const QWidget* column = widget();
        if (!column)
            return QScrollArea::sizeHint();
        const int width = fixedWidth_ > 0 ? fixedWidth_ : column->sizeHint().width();
        // Wrapped notes make the height depend on the width, so it is measured at the width the
        // column will really have.
        const int height = column->hasHeightForWidth() ? column->heightForWidth(width) : column->sizeHint().height();
        const int frame = 2 * frameWidth();
        return {width + kScrollBarRoom + frame, std::min(height, limit_) + frame};
    }

    // The minimum equals the hint, so a layout cannot squeeze the column below the height it asks
    // for.
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    // 0 or less: the width follows the column's own size hint.
    int fixedWidth_;
    // Greatest height of the rows in pixels, the frame not counted.
    int limit_;
};

} // namespace

// Both rules come down to a least accepted number, 1 or 3. The fallback is returned as it stands,
// without being checked: a fallback of 1 under InfoModule gives 1.
qint64 ItemEditorDialog::readDuration(const QString& text, qint64 fallback, DurationRule rule)
{
    const std::optional<qint64> value = DurationField::readWholeNumber(text);
    const qint64 least = rule == DurationRule::InfoModule ? 3 : 1;
    return value && *value >= least ? *value : fallback;
}

// Without a context the dialog has no parent, and the constructor then measures the primary
// screen.
QWidget* ItemEditorDialog::dialogParent(QWidget* context)
{
    return context ? context->window() : nullptr;
}

// Builds the frame only. The subclass does not exist yet, so its canSave() and refresh() cannot be
// reached from here; that is why its own constructor has to end with changed().
ItemEditorDialog::ItemEditorDialog(QWidget* parent, std::optional<PlaylistItem> initial, Frame frame)
    : MessageDialog(parent, frame.title), initial_(std::move(initial))
{
    setMaximumWidth(QWIDGETSIZE_MAX);

    // Created without a parent: setWidget() below gives it to the scroll area, which then owns it.
    content_ = new QWidget;
    if (frame.contentWidth > 0)
        content_->setFixedWidth(frame.contentWidth);
    // The rows stay at the top of a column taller than they are.
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A layout of its own inside the column, so that rows appended later still land above the
    // stretch.
    form_ = new QVBoxLayout;
    form_->setSpacing(12);
    column->addLayout(form_);
    column->addStretch(1);

    // The dialog is as tall as its rows, and scrolls only beyond the room the
    // screen leaves.
    int room = 720;
    // With 1080 pixels available the limit is 1080 - 220 = 860; with no screen at all, 720 gives
    // 500.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        room = screen->availableGeometry().height();
    scroll_ = new FittedScrollArea(frame.contentWidth, std::max(kLeastColumnHeight, room - kFrameHeight), this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(content_);
    // Installed once scroll_ is set, because eventFilter() uses it at the content's first layout
    // request.
    content_->installEventFilter(this);
    contentLayout()->addWidget(scroll_);
    // The window always takes its layout's size hint: it grows and shrinks with the rows, and
    // cannot be resized by hand.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    const QString submit = !frame.submitText.isEmpty() ? frame.submitText
        : initial_                                     ? QStringLiteral("Enregistrer")
                                                       : QStringLiteral("Ajouter");
    // Enter in a field never submits: no button of the dialog is its default.
    cancel_ = addButton(QStringLiteral("Annuler"), QDialog::Rejected);
    save_ = addButton(submit, QDialog::Accepted, true);
    save_->setDefault(false);
    // A push button in a QDialog is auto-default from the start and could still take Enter after
    // setDefault(false).
    save_->setAutoDefault(false);
    // Drops the handlers this dialog already has on the click, so that a click cannot close it
    // without going through save(). It must stay before the connect below, which it would undo
    // too.
    disconnect(save_, &QPushButton::clicked, this, nullptr);
    // The button's state dates from the last changed(), so canSave() is asked again; finished_
    // stops a second click once the dialog is closing.
    connect(save_, &QPushButton::clicked, this, [this] {
        if (save_->isEnabled() && !finished_ && canSave())
            save();
    });
}

QString ItemEditorDialog::initialId() const
{
    return initial_ ? initial_->id() : QString();
}

// Without a duration row this gives durationFallback_, which is 0 until addDurationRow() sets it.
qint64 ItemEditorDialog::durationSec() const
{
    return duration_ ? readDuration(duration_->text(), durationFallback_, durationRule_) : durationFallback_;
}

std::optional<QString> ItemEditorDialog::photoPath() const
{
    return photoRow_ ? photoRow_->path() : std::nullopt;
}

// Relies on the accessible name that addTextRow() and addDurationRow() set to the label. The match
// is exact, and when two fields share a label the first one found wins.
QLineEdit* ItemEditorDialog::textField(const QString& label) const
{
    const auto fields = findChildren<QLineEdit*>();
    for (QLineEdit* field : fields) {
        if (field->accessibleName() == label)
            return field;
    }
    return nullptr;
}

QString ItemEditorDialog::unsavedChangesText() const
{
    return unsavedChangesTextOf(windowTitle());
}

QString ItemEditorDialog::unsavedChangesTextOf(const QString& title)
{
    return QStringLiteral("Les modifications en cours dans « ") + title + QStringLiteral(" » seront perdues.");
}

// The order matters: bound rows first, so that refresh() finds them up to date, and canSave()
// last, on the final state.
void ItemEditorDialog::changed()
{
    // The constructor's last changed() only shows the state it was given.
    if (isVisible() && !fillingIn_)
        touched_ = true;
    showColors();
    for (const auto& [row, on] : std::as_const(switches_))
        row->setChecked(*on);
    // Selection is worked out from the value alone: choosing one chip clears the others, and a
    // value that no chip carries leaves the whole row unselected.
    for (const auto& [chips, value] : std::as_const(chipRows_)) {
        for (const auto& [chip, own] : chips)
            chip->setSelected(*value == own);
    }
    for (const auto& [picker, value] : std::as_const(numeralPickers_))
        picker->setValue(*value);
    for (const BoundHeader& header : std::as_const(headers_)) {
        header.options->setLogo(*header.logo);
        header.options->setClock(*header.clock);
    }
    refresh();
    save_->setEnabled(canSave());
}

// The item is stored before done(), since closing ends the wait in run(), which then reads
// savedItem().
void ItemEditorDialog::finishWith(PlaylistItem item)
{
    saved_ = std::move(item);
    done(QDialog::Accepted);
}

// The scroll area's hint depends on its content, so updateGeometry() makes the dialog's layout ask
// for it again. The event is only observed and still goes to the base class.
bool ItemEditorDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Rows shown, hidden or grown: the dialog follows the column's height.
    if (watched == content_ && event->type() == QEvent::LayoutRequest)
        scroll_->updateGeometry();
    return MessageDialog::eventFilter(watched, event);
}

// Accepting, cancelling and Escape all pass through here. The flag is set before the base class
// hides the dialog and emits its signals, so code run by them already sees isOpen() as false.
void ItemEditorDialog::done(int result)
{
    finished_ = true;
    MessageDialog::done(result);
}

// The current form is pushed and the section's layout takes its place. With B opened inside A,
// outerForms_ holds the column then A, and endSection() returns to A first.
QWidget* ItemEditorDialog::beginSection()
{
    auto* section = new QWidget(content_);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    // Same spacing as the column, so rows look evenly spaced inside and outside a section.
    layout->setSpacing(12);
    form_->addWidget(section);
    outerForms_.append(form_);
    form_ = layout;
    return section;
}

// A call without an open section changes nothing.
void ItemEditorDialog::endSection()
{
    if (!outerForms_.isEmpty())
        form_ = outerForms_.takeLast();
}

QLineEdit* ItemEditorDialog::addDurationRow(const DurationRow& row)
{
    durationFallback_ = row.fallback;
    durationRule_ = row.rule;
    // The opening value is shown without applying the rule: a stored 2 under InfoModule appears as
    // 2, while durationSec() gives the fallback.
    const qint64 start = row.start ? *row.start
        : initial_ && initial_->durationSec() ? *initial_->durationSec()
                                              : row.fallback;
    // The widget that holds the current form: the column or the open section, so the row is shown
    // and hidden with it.
    QWidget* owner = form_->parentWidget();
    auto* box = new QVBoxLayout;
    box->setSpacing(2);
    auto* label = new QLabel(row.label, owner);
    label->setTextFormat(Qt::PlainText);
    duration_ = new QLineEdit(QString::number(start), owner);
    duration_->setInputMethodHints(Qt::ImhDigitsOnly);
    duration_->setAccessibleName(row.label);
    label->setBuddy(duration_);
    box->addWidget(label);
    box->addWidget(duration_);
    // The box already leaves 2 pixels, so a helpGap of 8 adds 6 and one of 2 or less adds nothing.
    if (row.helpGap > box->spacing())
        box->addSpacing(row.helpGap - box->spacing());
    // Created even without text, so an editor can fill and show it later through durationHelp().
    durationHelp_ = makeNote(row.help, owner);
    durationHelp_->setVisible(!row.help.isEmpty());
    box->addWidget(durationHelp_);
    form_->addLayout(box);
    connect(duration_, &QLineEdit::textChanged, this, [this] { changed(); });
    return duration_;
}

QLineEdit* ItemEditorDialog::addTextRow(const QString& label, const QString& hint, const QString& text,
                                        const QString& help, int maxLength)
{
    QWidget* owner = form_->parentWidget();
    auto* box = new QVBoxLayout;
    box->setSpacing(2);
    auto* caption = new QLabel(label, owner);
    caption->setTextFormat(Qt::PlainText);
    auto* field = new QLineEdit(owner);
    // A stored text longer than the limit is kept whole: only typing stops
    // at the limit.
    if (maxLength > 0)
        field->setMaxLength(qMax(maxLength, int(text.size())));
    // Set after the maximum length, which would otherwise cut it. With a limit of 20 and a stored
    // text of 25, the field accepts 25 and the counter reads 25/20.
    field->setText(text);
    field->setPlaceholderText(hint);
    field->setAccessibleName(label);
    if (!help.isEmpty())
        field->setAccessibleDescription(help);
    caption->setBuddy(field);
    box->addWidget(caption);
    box->addWidget(field);

    QLabel* counter = nullptr;
    if (maxLength > 0) {
        counter = makeNote(QString(), owner, 10);
        counter->setAlignment(Qt::AlignRight);
    }
    if (!help.isEmpty() || counter) {
        auto* below = new QHBoxLayout;
        below->setSpacing(8);
        QLabel* helpLabel = makeNote(help, owner);
        helpLabel->setVisible(!help.isEmpty());
        below->addWidget(helpLabel, 1);
        if (counter)
            below->addWidget(counter, 0, Qt::AlignTop);
        box->addLayout(below);
    }
    // Captures by value, because the connection below keeps a copy after this method has returned.
    // The size counts UTF-16 units, so one emoji can count as two.
    auto showCount = [field, counter, maxLength] {
        if (counter)
            counter->setText(QStringLiteral("%1/%2").arg(field->text().size()).arg(maxLength));
    };
    showCount();
    // Connected after the text is set, so filling the field does not call changed() while the
    // editor is still being built.
    connect(field, &QLineEdit::textChanged, this, [this, showCount] {
        showCount();
        changed();
    });
    form_->addLayout(box);
    return field;
}

QLabel* ItemEditorDialog::addNote(const QString& text)
{
    QLabel* note = makeNote(text, form_->parentWidget());
    form_->addWidget(note);
    return note;
}

QLabel* ItemEditorDialog::addCaption(const QString& text)
{
    QLabel* caption = makeNote(text, form_->parentWidget(), 12);
    form_->addWidget(caption);
    return caption;
}

// Zero side margins bring the row's content to the edge of the fields. The row must already have
// its layout; without one, nothing happens.
void ItemEditorDialog::alignRow(QWidget* row)
{
    if (QLayout* layout = row->layout())
        layout->setContentsMargins(0, 6, 0, 6);
}

// *target is read at once and its address kept for the dialog's life, so it must be set beforehand
// and be a member of the editor, not a local variable.
ColorPickerField* ItemEditorDialog::addColorRow(const QString& label, QColor* target)
{
    auto* row = new ColorPickerField(label, *target, [this, target](const QColor& color) {
        *target = color;
        changed();
    }, form_->parentWidget());
    alignRow(row);
    form_->addWidget(row);
    colorRows_.append({row, target});
    return row;
}

void ItemEditorDialog::showColors()
{
    for (const auto& [row, color] : std::as_const(colorRows_))
        row->setColor(*color);
}

HeaderOptions* ItemEditorDialog::addHeaderOptions(bool* logo, bool* clock)
{
    auto* options = new HeaderOptions(
        *logo, *clock,
        [this, logo](bool on) {
            *logo = on;
            changed();
        },
        [this, clock](bool on) {
            *clock = on;
            changed();
        },
        form_->parentWidget());
    options->lineUpWithFields();
    form_->addWidget(options);
    headers_.append({options, logo, clock});
    return options;
}

SwitchRow* ItemEditorDialog::addSwitch(const QString& title, const QString& subtitle, bool* target)
{
    auto* row = new SwitchRow(title, subtitle, form_->parentWidget());
    row->setContentPadding(0);
    row->setChecked(*target);
    connect(row, &QAbstractButton::toggled, this, [this, target](bool on) {
        // changed() calls setChecked(), which emits toggled() when the state differs; the value
        // then already matches, and returning here stops the loop.
        if (*target == on)
            return;
        *target = on;
        changed();
    });
    form_->addWidget(row);
    switches_.append({row, target});
    return row;
}

QList<ChoiceChip*> ItemEditorDialog::addChips(const QList<QPair<QString, QString>>& chips, QString* target)
{
    // A row that wraps when the chips do not fit the column.
    auto* box = new QWidget(form_->parentWidget());
    auto* row = new FlowLayout(box, 8, 8);
    row->setContentsMargins(0, 0, 0, 0);
    QWidget* owner = box;
    QList<QPair<ChoiceChip*, QString>> bound;
    QList<ChoiceChip*> made;
    for (const auto& [label, value] : chips) {
        auto* chip = new ChoiceChip(label, QString(), owner);
        chip->setAccessibleName(label);
        chip->setSelected(*target == value);
        // With *target at "digital", a click on the "analog" chip writes "analog", and changed()
        // moves the selection. It listens to clicked, which setting a chip from code does not
        // emit.
        connect(chip, &QAbstractButton::clicked, this, [this, target, value] {
            *target = value;
            changed();
        });
        row->addWidget(chip);
        bound.append({chip, value});
        made.append(chip);
    }
    form_->addWidget(box);
    chipRows_.append({bound, target});
    return made;
}

DialNumeralsPicker* ItemEditorDialog::addDialNumerals(QString* target)
{
    auto* picker = new DialNumeralsPicker(*target, [this, target](const QString& value) {
        *target = value;
        changed();
    }, form_->parentWidget());
    form_->addWidget(picker);
    numeralPickers_.append({picker, target});
    return picker;
}

BackgroundPhotoRow* ItemEditorDialog::addBackgroundPhotoRow(const QString& prefix, BackgroundPhotoRow::Look look)
{
    std::optional<QString> path;
    // An empty stored path counts as no photo.
    if (initial_ && initial_->localFilePath() && !initial_->localFilePath()->isEmpty())
        path = initial_->localFilePath();
    photoRow_ = new BackgroundPhotoRow(prefix, look, path, form_->parentWidget());
    // This row keeps its path itself instead of writing to a bound value; photoPath() asks it when
    // the item is built.
    connect(photoRow_, &BackgroundPhotoRow::changed, this, [this] { changed(); });
    form_->addWidget(photoRow_);
    return photoRow_;
}

QLabel* ItemEditorDialog::makeNote(const QString& text, QWidget* parent, int pixelSize)
{
    auto* label = new QLabel(text, parent);
    // Plain text shows characters such as < and & as written instead of reading them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().onSurfaceVariant.name()));
    return label;
}

// The lambda returns by value, so the caller gets its own copy of the item, which outlives the
// dialog.
QCoro::Task<std::optional<PlaylistItem>> ItemEditorDialog::run(ItemEditorDialog* dialog)
{
    return awaitResult(dialog, [](ItemEditorDialog* d) { return d->savedItem(); });
}
