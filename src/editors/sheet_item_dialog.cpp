/*
 * Fills an item dialog with a live preview, an address field and the rows for label, duration,
 * photo and colours, taking its texts and defaults from the Kind its subclass passes. The colour
 * rows write through pointers into bgColor_ and textColor_, and refresh() copies these and the
 * photo to the preview. save() reads the fields again and hands them as one Values to the
 * subclass's build().
 */
#include "editors/sheet_item_dialog.h"

#include "editors/qr_code_item_dialog.h"
#include "editors/slide_preview.h"
#include "utils/color_utils.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextCursor>
#include <QVBoxLayout>

// The base is initialised before kind_, so it reads the title before `kind` is moved; the body
// must read kind_ only.
SheetItemDialog::SheetItemDialog(std::optional<PlaylistItem> initial, QWidget* parent, Kind kind)
    : ItemEditorDialog(parent, initial, {.title = initial ? kind.editTitle : kind.addTitle, .contentWidth = 420})
    , kind_(std::move(kind))
{
    bgColor_ = colorFromHex(initial ? initial->bgColor() : std::nullopt, Qt::black);
    textColor_ = colorFromHex(initial ? initial->textColor() : std::nullopt, Qt::white);

    QWidget* owner = content();
    preview_ = new SlidePreview(owner);
    QFont previewFont = preview_->font();
    previewFont.setPixelSize(20);
    previewFont.setWeight(QFont::Bold);
    preview_->setTextFont(previewFont);
    preview_->setText(kind_.previewText);
    form()->addWidget(preview_);

    auto* urlCaption = new QLabel(QStringLiteral("Lien du Google Sheet publié (CSV)"), owner);
    urlCaption->setTextFormat(Qt::PlainText);
    url_ = new QPlainTextEdit(initial ? kind_.storedUrl(*initial).value_or(QString()) : QString(), owner);
    url_->setPlaceholderText(QStringLiteral("https://docs.google.com/spreadsheets/d/…/pub?output=csv"));
    url_->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    url_->setAccessibleName(urlCaption->text());
    // Without this, Tab would type a tab character into the address instead of leaving the field.
    url_->setTabChangesFocus(true);
    url_->setFixedHeight(url_->fontMetrics().lineSpacing() * 2 + 16);
    urlCaption->setBuddy(url_);
    auto* urlBox = new QVBoxLayout;
    urlBox->setSpacing(2);
    urlBox->addWidget(urlCaption);
    urlBox->addWidget(url_);
    form()->addLayout(urlBox);
    // Runs before the signal is connected, so a stored address with line breaks is flattened
    // without calling changed() while the later rows do not exist.
    keepAddressOnOneLine();
    connect(url_, &QPlainTextEdit::textChanged, this, [this] {
        keepAddressOnOneLine();
        changed();
    });

    label_ = addTextRow(kind_.labelField, kind_.labelHint,
                        initial ? kind_.storedLabel(*initial).value_or(QString()) : QString());
    addDurationRow({.label = QStringLiteral("Durée (secondes)"), .fallback = kind_.defaultDuration});
    addBackgroundPhotoRow(kind_.photoPrefix, BackgroundPhotoRow::Look::Inline);
    addColorRow(QStringLiteral("Couleur de fond"), &bgColor_);
    addColorRow(QStringLiteral("Couleur du texte"), &textColor_);
    addNote(kind_.help);
    form()->addStretch(1);
    changed();
}

QString SheetItemDialog::addressOf(const QString& typed)
{
    QString address = typed;
    // Only line breaks go, then the outer blanks: " ab\ncd " becomes "abcd".
    address.remove(QRegularExpression(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]")));
    return address.trimmed();
}

void SheetItemDialog::keepAddressOnOneLine()
{
    // The document's text shows every kind of line break as "\n".
    const QString text = url_->toPlainText();
    if (!text.contains(QLatin1Char('\n')))
        return;
    // Each removed break before the cursor moves it back by one: in "ab\ncd" with the cursor at 4,
    // it lands at 3, still after the "c".
    const int position = url_->textCursor().position();
    const int breaksBefore = int(text.left(position).count(QLatin1Char('\n')));
    QTextCursor all(url_->document());
    all.select(QTextCursor::Document);
    // This emits textChanged again; the nested call finds no break and returns at once, which ends
    // the recursion.
    all.insertText(QString(text).remove(QLatin1Char('\n')));  // one step to undo
    QTextCursor cursor = url_->textCursor();
    cursor.setPosition(position - breaksBefore);
    url_->setTextCursor(cursor);
}

bool SheetItemDialog::canSave() const
{
    // Tests the cleaned address, the same value save() stores.
    return QrCodeItemDialog::isWebAddress(addressOf(url_->toPlainText()));
}

void SheetItemDialog::refresh()
{
    preview_->setBackground(bgColor_);
    preview_->setTextColor(textColor_);
    preview_->setPhoto(photoPath());
}

void SheetItemDialog::save()
{
    // A label of blanks alone is stored as no label.
    const QString label = label_->text().trimmed();
    finishWith(build({.id = initialId(),
                      .durationSec = durationSec(),
                      .url = addressOf(url_->toPlainText()),
                      .label = label.isEmpty() ? std::nullopt : std::optional<QString>(label),
                      .bgColor = colorToHex(bgColor_),
                      .textColor = colorToHex(textColor_),
                      .localFilePath = photoPath()}));
}
