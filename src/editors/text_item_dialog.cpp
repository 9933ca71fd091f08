/*
 * Edits a text playlist item with a preview that follows the fields. The constructor normalises
 * the stored fields into members and builds the controls; their handlers write the members and
 * call changed(). refresh() pushes the members back into the preview and controls, with showing_
 * raised so that the slider and font handlers ignore values set by the code. The text itself has
 * no member: refresh() and save() both read it from the edit box.
 */
#include "editors/text_item_dialog.h"

#include "editors/slide_preview.h"
#include "ui/segmented_choice.h"
#include "utils/color_utils.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Used only when the item has no text field at all. A stored text, even a blank one, is shown as
// it is.
const QString kDefaultText = QStringLiteral("Bienvenue chez nous !");

// The slider runs in steps of 2 from 12 to 160: its own positions are halves.
constexpr int kMinSize = 12;
constexpr int kMaxSize = 160;

// For display only: 47.6 reads "48" while fontSize_ keeps its fraction.
QString roundedSize(double size)
{
    return QString::number(std::lround(size));
}

} // namespace

// The position in this list is also the row in the drop-down, so the constructor and refresh()
// convert between row and value by index alone. The entry without a value must stay first, because
// refresh() falls back to row 0. The list is built once, on the first call.
const QList<QPair<std::optional<QString>, QString>>& TextItemDialog::fontChoices()
{
    static const QList<QPair<std::optional<QString>, QString>> choices{
        {std::nullopt, QStringLiteral("Police système (par défaut)")},
        {QStringLiteral("sans-serif"), QStringLiteral("Sans-serif")},
        {QStringLiteral("sans-serif-light"), QStringLiteral("Sans-serif fin")},
        {QStringLiteral("sans-serif-medium"), QStringLiteral("Sans-serif moyen")},
        {QStringLiteral("sans-serif-black"), QStringLiteral("Sans-serif extra-gras")},
        {QStringLiteral("sans-serif-condensed"), QStringLiteral("Sans-serif condensé")},
        {QStringLiteral("serif"), QStringLiteral("Serif (avec empattements)")},
        {QStringLiteral("monospace"), QStringLiteral("Monospace (chasse fixe)")},
        {QStringLiteral("casual"), QStringLiteral("Décontractée")},
        {QStringLiteral("cursive"), QStringLiteral("Manuscrite")},
    };
    return choices;
}

QCoro::Task<std::optional<PlaylistItem>> TextItemDialog::show(QWidget* context, std::optional<PlaylistItem> initial)
{
    return run(new TextItemDialog(std::move(initial), dialogParent(context)));
}

TextItemDialog::TextItemDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : ItemEditorDialog(parent, initial,
                       {.title = initial ? QStringLiteral("Modifier le texte") : QStringLiteral("Ajouter un texte"),
                        .contentWidth = 0})
{
    // A new item starts from empty fields, so the fallbacks below serve both a new item and a
    // stored one with fields missing.
    const PlaylistItem::Fields f = initial ? initial->fields() : PlaylistItem::Fields{};
    bgColor_ = colorFromHex(f.bgColor, QColor::fromRgba(0xFF0B3D5C));
    textColor_ = colorFromHex(f.textColor, Qt::white);
    fontSize_ = f.fontSize.value_or(kDefaultFontSize);
    // Only a family from the list is kept. Any other stored name leaves fontFamily_ empty, which
    // selects the system font and is what save() then writes.
    for (const auto& [value, label] : fontChoices()) {
        if (value && value == f.fontFamily)
            fontFamily_ = value;
    }
    const QString align = f.textAlign.value_or(QString());
    // A missing or unknown alignment becomes "center", so textAlign_ starts as one of the three
    // values offered below.
    textAlign_ = align == QLatin1String("left") || align == QLatin1String("right") ? align : QStringLiteral("center");

    QWidget* owner = content();
    preview_ = new SlidePreview(owner);
    form()->addWidget(preview_);

    auto* textCaption = new QLabel(QStringLiteral("Texte à afficher"), owner);
    textCaption->setTextFormat(Qt::PlainText);
    text_ = new QPlainTextEdit(f.text.value_or(kDefaultText), owner);
    text_->setAccessibleName(textCaption->text());
    // Tab moves on to the next control instead of typing a tab character, so the keyboard can
    // leave the box.
    text_->setTabChangesFocus(true);
    // Room for three lines plus 16 pixels: with a line spacing of 20, the box is 76 pixels high.
    text_->setFixedHeight(text_->fontMetrics().lineSpacing() * 3 + 16);
    textCaption->setBuddy(text_);
    auto* textBox = new QVBoxLayout;
    textBox->setSpacing(2);
    textBox->addWidget(textCaption);
    textBox->addWidget(text_);
    form()->addLayout(textBox);
    // Connected after the first text is in place, so filling the box does not call changed()
    // before the other controls exist. It needs no showing_ check, as refresh() reads the text but
    // never sets it.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] { changed(); });

    addBackgroundPhotoRow(QStringLiteral("text_bg_"), BackgroundPhotoRow::Look::Inline);
    addColorRow(QStringLiteral("Couleur de fond"), &bgColor_);
    addColorRow(QStringLiteral("Couleur du texte"), &textColor_);

    auto* sizeRow = new QHBoxLayout;
    auto* sizeCaption = new QLabel(QStringLiteral("Taille du texte"), owner);
    sizeCaption->setTextFormat(Qt::PlainText);
    sizeLabel_ = new QLabel(owner);
    sizeLabel_->setTextFormat(Qt::PlainText);
    sizeRow->addWidget(sizeCaption, 1);
    sizeRow->addWidget(sizeLabel_);
    form()->addLayout(sizeRow);
    slider_ = new QSlider(Qt::Horizontal, owner);
    // Gives positions 6 to 80. Raising the minimum moves the slider from 0 to 6 and emits
    // valueChanged, so the handler is connected only later; otherwise it would overwrite the
    // stored size with 12.
    slider_->setRange(kMinSize / 2, kMaxSize / 2);
    slider_->setSingleStep(1);
    // Five positions, so a page step changes the size by 10.
    slider_->setPageStep(5);
    slider_->setAccessibleName(QStringLiteral("Taille du texte"));
    sizeCaption->setBuddy(slider_);
    form()->addWidget(slider_);
    // Any move of the slider, by pointer, keyboard or accessible action.
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        // Without this check, refresh() would alter the size merely by showing it: a stored 47
        // sits at position 24, which would come back as 48.
        if (showing_)
            return;
        fontSize_ = position * 2;
        changed();
    });

    auto* fontCaption = new QLabel(QStringLiteral("Police"), owner);
    fontCaption->setTextFormat(Qt::PlainText);
    fontBox_ = new QComboBox(owner);
    fontBox_->setAccessibleName(fontCaption->text());
    // The first row added becomes the current one and emits currentIndexChanged, so the handler
    // below is connected after the filling; otherwise it would reset fontFamily_ to the system
    // font.
    for (const auto& [value, label] : fontChoices())
        fontBox_->addItem(label);
    fontCaption->setBuddy(fontBox_);
    auto* fontBox = new QVBoxLayout;
    fontBox->setSpacing(2);
    fontBox->addWidget(fontCaption);
    fontBox->addWidget(fontBox_);
    form()->addLayout(fontBox);
    connect(fontBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means that no row is current, and at() must not be called with it.
        if (showing_ || index < 0)
            return;
        fontFamily_ = fontChoices().at(index).first;
        changed();
    });

    addCaption(QStringLiteral("Justification"));
    align_ = new SegmentedChoice({{QStringLiteral("Gauche"), QStringLiteral("left"), QStringLiteral("format_align_left")},
                                  {QStringLiteral("Centré"), QStringLiteral("center"),
                                   QStringLiteral("format_align_center")},
                                  {QStringLiteral("Droite"), QStringLiteral("right"),
                                   QStringLiteral("format_align_right")}},
                                 owner);
    align_->setAccessibleName(QStringLiteral("Justification"));
    form()->addWidget(align_);
    connect(align_, &SegmentedChoice::chosen, this, [this](const QString& value) {
        textAlign_ = value;
        changed();
    });

    addDurationRow({.label = QStringLiteral("Durée (secondes)"), .fallback = kDefaultDuration});
    form()->addStretch(1);
    changed();
    text_->setFocus();
}

void TextItemDialog::refresh()
{
    // The setters below emit their signals before returning, so the flag has to stay up until the
    // last control is set.
    showing_ = true;
    preview_->setBackground(bgColor_);
    preview_->setPhoto(photoPath());
    preview_->setText(text_->toPlainText());
    preview_->setTextColor(textColor_);
    preview_->setTextFont(SlidePreview::textItemFont(fontFamily_, fontSize_));
    preview_->setAlignment(textAlign_);

    sizeLabel_->setText(roundedSize(fontSize_));
    // The bounds apply to the slider alone: a stored size of 200 puts it at position 80, its end,
    // while the label and the preview still use 200.
    const int position = int(std::lround(qBound<double>(kMinSize, fontSize_, kMaxSize) / 2));
    slider_->setValue(position);
    // The slider's own value is half the size, 24 for a size of 48, so the real size is given here
    // in words.
    slider_->setAccessibleDescription(roundedSize(fontSize_));
    slider_->setToolTip(roundedSize(fontSize_));

    int fontIndex = 0;
    for (qsizetype i = 0; i < fontChoices().size(); ++i) {
        if (fontChoices().at(i).first == fontFamily_)
            fontIndex = int(i);
    }
    fontBox_->setCurrentIndex(fontIndex);
    align_->setValue(textAlign_);
    showing_ = false;
}

// Trims both ends of the text and saves a single space when nothing is left, so the text field is
// never empty. The size comes from fontSize_ and not from the slider, so a stored 47 that nobody
// touched is saved as 47.
void TextItemDialog::save()
{
    const QString typed = text_->toPlainText().trimmed();
    finishWith(PlaylistItem::text({.id = initialId(),
                                   .durationSec = durationSec(),
                                   .text = typed.isEmpty() ? QStringLiteral(" ") : typed,
                                   .bgColor = colorToHex(bgColor_),
                                   .textColor = colorToHex(textColor_),
                                   .fontSize = fontSize_,
                                   .fontFamily = fontFamily_,
                                   .textAlign = textAlign_,
                                   .localFilePath = photoPath()}));
}
