/*
 * Builds a scrollable form dialog around a round preview and hands back the edited playlist item.
 * The constructor lays out the preview, an empty form and the duration field; the row helpers then
 * fill the form, and each edit of a text or colour row ends in refresh(). The save button calls
 * save() and leaves the dialog open until finishWith() stores an item and closes it as accepted.
 * run() awaits that close and returns the item, or nothing for any other result.
 */
#include "widgets/round_dialog_base.h"

#include "ui/dialogs.h"
#include "ui/material_button.h"
#include "ui/theme.h"
#include "widgets/color_picker_field.h"
#include "widgets/round_preview_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

RoundDialogBase::RoundDialogBase(QWidget* parent, const QString& title, const QString& duration)
    : MessageDialog(parent, title)
{
    setMaximumWidth(QWIDGETSIZE_MAX);

    auto* content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    preview_ = new RoundPreviewFrame(content);
    column->addWidget(preview_, 0, Qt::AlignHCenter);
    QLabel* round = makeNote(QStringLiteral("Fait pour l'écran rond (1280 × 1280) : tout tient dans le cercle."),
                             content, 12);
    round->setAlignment(Qt::AlignHCenter);
    column->addWidget(round);

    // Starts empty: addTextRow(), addNote() and addColorRow() append here, so their rows land
    // between the preview and the duration field whatever is added later.
    form_ = new QVBoxLayout;
    form_->setSpacing(10);
    column->addLayout(form_);

    auto* durationLabel = new QLabel(QStringLiteral("Durée d'affichage (secondes)"), content);
    durationLabel->setTextFormat(Qt::PlainText);
    duration_ = new QLineEdit(duration, content);
    duration_->setInputMethodHints(Qt::ImhDigitsOnly);
    duration_->setAccessibleName(durationLabel->text());
    durationLabel->setBuddy(duration_);
    auto* durationBox = new QVBoxLayout;
    durationBox->setSpacing(2);
    durationBox->addWidget(durationLabel);
    durationBox->addWidget(duration_);
    column->addLayout(durationBox);
    column->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // The 16 extra pixels leave room for the vertical scroll bar; with the horizontal one turned
    // off, content that is too wide would be cut.
    scroll->setMinimumWidth(kContentWidth + 16);
    // Without a parent there is no screen to measure, and 720 is capped to 640. A usable height of
    // 768 gives 548; one of 400 gives 180, raised to 240.
    int available = 720;
    if (const QScreen* screen = parent ? parent->screen() : nullptr)
        available = screen->availableGeometry().height() - 220;
    scroll->setMinimumHeight(qBound(240, available, 640));
    contentLayout()->addWidget(scroll);

    // Enter in a field never saves: no button of the dialog is its default.
    cancel_ = addButton(QStringLiteral("Annuler"), QDialog::Rejected);
    save_ = addButton(QStringLiteral("Enregistrer"), QDialog::Accepted, true);
    save_->setDefault(false);
    save_->setAutoDefault(false);
    // Drops the button's existing connections to this dialog, so that a click runs only the
    // handler below and save() can keep the dialog open.
    disconnect(save_, &QPushButton::clicked, this, nullptr);
    connect(save_, &QPushButton::clicked, this, [this] {
        if (save_->isEnabled() && !finished_)
            save();
    });
}

// Falls back to kDefaultDuration when the text is empty, not a whole number or below 3: " 12 "
// gives 12, "2" and "abc" give the default. There is no upper limit here.
qint64 RoundDialogBase::durationSec() const
{
    bool ok = false;
    const qint64 value = duration_->text().trimmed().toLongLong(&ok);
    return ok && value >= 3 ? value : kDefaultDuration;
}

// Finds a field by its accessible name, which addTextRow() sets to the label. With duplicate
// labels the first match wins; null when there is none.
QLineEdit* RoundDialogBase::textField(const QString& label) const
{
    const auto fields = findChildren<QLineEdit*>();
    for (QLineEdit* field : fields) {
        if (field->accessibleName() == label)
            return field;
    }
    return nullptr;
}

void RoundDialogBase::finishWith(PlaylistItem item)
{
    // Stored before done(), since closing resumes the code that reads the saved item.
    saved_ = std::move(item);
    done(QDialog::Accepted);
}

void RoundDialogBase::done(int result)
{
    // Set before the base class closes the dialog, so that a late click on the save button does
    // nothing.
    finished_ = true;
    MessageDialog::done(result);
}

QLineEdit* RoundDialogBase::addTextRow(const QString& label, const QString& hint, const QString& text,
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
    // Set before textChanged is connected, so the initial text does not trigger refresh().
    field->setText(text);
    field->setPlaceholderText(hint);
    field->setAccessibleName(label);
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
    // Captures by value because it outlives this call. The count is shown against the requested
    // limit: 55 stored characters with a limit of 40 read "55/40".
    auto showCount = [field, counter, maxLength] {
        if (counter)
            counter->setText(QStringLiteral("%1/%2").arg(field->text().size()).arg(maxLength));
    };
    showCount();
    connect(field, &QLineEdit::textChanged, this, [this, showCount] {
        showCount();
        refresh();
    });
    form_->addLayout(box);
    return field;
}

QLabel* RoundDialogBase::addNote(const QString& text)
{
    QLabel* note = makeNote(text, form_->parentWidget());
    form_->addWidget(note);
    return note;
}

void RoundDialogBase::alignRow(QWidget* row)
{
    if (QLayout* layout = row->layout())
        layout->setContentsMargins(0, 6, 0, 6);
}

// `target` is written on each pick and read again by showColors(), so it must live as long as the
// row.
ColorPickerField* RoundDialogBase::addColorRow(const QString& label, QColor* target)
{
    auto* row = new ColorPickerField(label, *target, [this, target](const QColor& color) {
        *target = color;
        refresh();
    }, form_->parentWidget());
    alignRow(row);
    form_->addWidget(row);
    colorRows_.append({row, target});
    return row;
}

// Copies the targets back into their rows, for when the colours were changed other than through
// the pickers.
void RoundDialogBase::showColors()
{
    for (const auto& [row, color] : std::as_const(colorRows_))
        row->setColor(*color);
}

QLabel* RoundDialogBase::makeNote(const QString& text, QWidget* parent, int pixelSize)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    // The colour is read from the theme once, so an existing note keeps it if the scheme changes.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().onSurfaceVariant.name()));
    return label;
}

// Takes over the dialog, which must be on the heap: it is scheduled for deletion once the result
// is taken, and the caller must not use it afterwards.
QCoro::Task<std::optional<PlaylistItem>> RoundDialogBase::run(RoundDialogBase* dialog)
{
    const int code = co_await awaitDialog(dialog);
    std::optional<PlaylistItem> result;
    if (code == QDialog::Accepted)
        result = dialog->savedItem();
    dialog->deleteLater();
    co_return result;
}
