/*
 * Builds the form that edits a clock item, paints a preview of it, and turns the form back into an
 * item. The constructor unpacks the stored item into fields and rows; user actions change those
 * fields or text boxes and report through changed(). refresh() then derives row visibility, chip
 * selection and the preview from that state, and save() reads the same state back. The style
 * decides which half counts: a digital clock depends on a valid date pattern, an analog one on the
 * numerals and the details block. Both halves stay in memory, so switching style discards nothing
 * typed.
 */
#include "editors/clock_item_dialog.h"

#include "editors/round_preview_frame.h"
#include "ui/choice_chip.h"
#include "ui/flow_layout.h"
#include "ui/material_button.h"
#include "ui/segmented_choice.h"
#include "ui/switch_row.h"
#include "utils/color_utils.h"
#include "utils/date_pattern.h"
#include "utils/french_date.h"
#include "widgets/color_picker_field.h"
#include "widgets/dial_numerals_picker.h"
#include "widgets/mini_dial_painter.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

using Json = nlohmann::ordered_json;

// These two strings are at once the segment values of the mode control and the text written as the
// item's clock style, so changing one changes saved data.
const QString kAnalog = QStringLiteral("analog");
const QString kDigital = QStringLiteral("digital");
const QString kDefaultFormat = QStringLiteral("HH:mm");
const QColor kAmber = QColor::fromRgba(0xFFF4B331);
const QColor kInvalid = QColor::fromRgba(0xFFB3261E);
// The analog preview is 120 high, so a dial of 100 leaves 10 above and 10 below it.
constexpr int kDial = 100;
constexpr int kDetailsGap = 16;
constexpr int kMargin = 12;

// Reads a text entry and treats one of another type like a missing one. The type test has to come
// before get(), which throws when a number or a boolean is asked for as a string.
std::optional<QString> extraText(const Json& extra, const char* key)
{
    const auto it = extra.find(key);
    if (it == extra.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// The preview box: the background colour with rounded corners holding the
// digital text, or the dial with the details block beside it.
class ClockPreview : public QWidget {
public:
    // Everything one repaint needs. The digital text and the invalid flag are read only when
    // `analog` is false, the numerals and details only when it is true.
    struct Look {
        QColor background{};
        QColor ink{};
        bool analog = false;
        QString numerals{};
        QString digitalText{};
        bool invalid = false;
        QList<RoundPreviewLine> details{};  // empty: the dial alone
    };

    explicit ClockPreview(QWidget* parent) : QWidget(parent)
    {
        setAccessibleName(QStringLiteral("Aperçu"));
        setMinimumHeight(90);
    }

    // Besides storing the look, this adapts the height to the style and publishes the shown texts
    // as the accessible description, one per line. previewDetails() reads that description back,
    // so its layout is relied on elsewhere in the dialog.
    void setLook(Look look)
    {
        look_ = std::move(look);
        setFixedHeight(look_.analog ? 120 : 90);
        QStringList texts;
        if (look_.analog) {
            // Has to stay the first line in analog mode, because previewDetails() drops the first
            // entry and takes the rest as the details block.
            texts.append(QStringLiteral("Cadran 10:08:32"));
            for (const RoundPreviewLine& line : look_.details)
                texts.append(line.text);
        } else {
            texts.append(look_.digitalText);
        }
        setAccessibleDescription(texts.join(QLatin1Char('\n')));
        update();
    }

protected:
    // Paints one of three layouts over the filled box: the digital text, the dial alone in the
    // centre, or the dial with the details column to its right.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRectF box = rect();
        RoundPreviewFrame::fillRoundedBox(&painter, box, look_.background);

        if (!look_.analog) {
            QFont font = RoundPreviewFrame::font(28, 700);
            painter.setFont(font);
            // An unusable pattern is shown in the fixed red, whatever text colour is chosen.
            painter.setPen(look_.invalid ? kInvalid : look_.ink);
            // A long pattern is cut with an ellipsis 12 short of either side rather than running
            // over the rounded edges.
            const QRectF inner = box.adjusted(kMargin, 0, -kMargin, 0);
            const QString text = QFontMetricsF(font).elidedText(look_.digitalText, Qt::ElideRight, inner.width());
            painter.drawText(inner, Qt::AlignCenter, text);
            return;
        }

        // The dial gets no background of its own because the box behind it has already been
        // filled.
        const MiniDialPainter dial({.background = std::nullopt, .ink = look_.ink, .accent = kAmber,
                                    .numerals = look_.numerals, .showSeconds = true});
        const qreal top = (box.height() - kDial) / 2;
        if (look_.details.isEmpty()) {
            painter.translate((box.width() - kDial) / 2, top);
            dial.paint(&painter, QSizeF(kDial, kDial));
            return;
        }
        // The row dial, gap, column is centred; the column is as wide as its
        // widest line, within what the box leaves.
        const qreal room = box.width() - 2 * kMargin - kDial - kDetailsGap;
        // In a box 400 wide the room is 400 - 24 - 100 - 16 = 260. If the widest line measures
        // 120, the column takes 121, the dial starts at (400 - 237) / 2 = 81.5 and the column at
        // 197.5.
        qreal columnWidth = 0;
        for (const RoundPreviewLine& line : look_.details)
            columnWidth = qMax(columnWidth, QFontMetricsF(line.font).horizontalAdvance(line.text) + 1);
        // With a line wider than the room, the column stops at 260 in that same box, and the dial
        // then starts exactly at the margin of 12.
        columnWidth = qMin(columnWidth, room);
        const qreal left = (box.width() - (kDial + kDetailsGap + columnWidth)) / 2;
        // The shift is for the dial only. Without the restore it would also move the column, whose
        // rectangle is given in the widget's own coordinates.
        painter.save();
        painter.translate(left, top);
        dial.paint(&painter, QSizeF(kDial, kDial));
        painter.restore();
        RoundPreviewFrame::drawColumn(&painter, look_.details,
                                      QRectF(left + kDial + kDetailsGap, kMargin / 2.0, columnWidth,
                                             box.height() - kMargin));
    }

private:
    Look look_;
};

} // namespace

// The order matters: chips are created in this order, and refresh() pairs chip i with preset i by
// index.
const QList<ClockItemDialog::Preset>& ClockItemDialog::presets()
{
    static const QList<Preset> list{
        {QStringLiteral("HH:mm"), QStringLiteral("Heure : minute")},
        {QStringLiteral("HH:mm:ss"), QStringLiteral("Heure : minute : seconde")},
        {QStringLiteral("EEEE d MMMM 'à' HH:mm"), QStringLiteral("Avec la date")},
    };
    return list;
}

QCoro::Task<std::optional<PlaylistItem>> ClockItemDialog::show(QWidget* context, std::optional<PlaylistItem> initial)
{
    return run(new ClockItemDialog(std::move(initial), dialogParent(context)));
}

// The fields are filled before the rows that take their values or addresses, and `initial` is
// handed to the base without a move because the body goes on reading it.
ClockItemDialog::ClockItemDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : ItemEditorDialog(parent, initial,
                       {.title = initial ? QStringLiteral("Modifier l'horloge") : QStringLiteral("Ajouter une horloge")})
{
    const Json extra = initial ? initial->extra() : Json::object();
    // Any stored style other than "analog", including none, opens as digital.
    style_ = initial && initial->clockStyle() == kAnalog ? kAnalog : kDigital;
    // A stored pattern that cannot be shown opens on the default one in the
    // digital style; the analog style does not use it and saves it back
    // unchanged.
    QString format = initial && initial->format() ? *initial->format() : kDefaultFormat;
    if (style_ == kDigital && !isValidDatePattern(format))
        format = kDefaultFormat;
    numerals_ = normalizeDialNumerals(extraText(extra, "clockNumerals"));
    // A new clock starts with the details block on, while an existing one has it only if the entry
    // is a true boolean. This matches save(), which removes the entry instead of writing false.
    if (initial) {
        const auto it = extra.find("clockDetails");
        details_ = it != extra.end() && it->is_boolean() && it->get<bool>();
    } else {
        details_ = true;
    }
    bg_ = colorFromHex(initial ? initial->bgColor() : std::nullopt, Qt::black);
    text_ = colorFromHex(initial ? initial->textColor() : std::nullopt, Qt::white);
    // A pattern that equals no preset opens the custom field at once, so that the user sees what
    // is set. This has to follow the fallback above, or a replaced pattern would still count as
    // custom.
    showAdvancedFormat_ = std::none_of(presets().cbegin(), presets().cend(),
                                       [&](const Preset& p) { return p.pattern == format; });

    preview_ = new ClockPreview(content());
    form()->addWidget(preview_);

    addCaption(QStringLiteral("Mode d'affichage"));
    mode_ = new SegmentedChoice({{QStringLiteral("Numérique"), kDigital}, {QStringLiteral("Aiguilles"), kAnalog}},
                                content());
    mode_->setAccessibleName(QStringLiteral("Mode d'affichage"));
    form()->addWidget(mode_);
    connect(mode_, &SegmentedChoice::chosen, this, [this](const QString& value) {
        style_ = value;
        changed();
    });

    // The details rows are nested inside the analog section, so hiding the outer section hides
    // them too, and refresh() can set their visibility from the switch alone.
    analogRows_ = beginSection();
    numeralsPicker_ = addDialNumerals(&numerals_);
    detailsSwitch_ = addSwitch(QStringLiteral("Heure et date à côté du cadran"),
                               QStringLiteral("En paysage à droite du cadran, en portrait en dessous."), &details_);
    detailRows_ = beginSection();
    labelField_ = addTextRow(QStringLiteral("Petit titre au-dessus de l'heure (facultatif)"),
                             QStringLiteral("Ex. nom du magasin"), extraText(extra, "clockLabel").value_or(QString()));
    messageField_ = addTextRow(QStringLiteral("Petit texte sous la date (facultatif)"),
                               QStringLiteral("Ex. Bonne journée !"),
                               extraText(extra, "clockMessage").value_or(QString()));
    endSection();
    endSection();

    digitalRows_ = beginSection();
    auto* chipBox = new QWidget(content());
    auto* chips = new FlowLayout(chipBox, 8, 8);
    chips->setContentsMargins(0, 0, 0, 0);
    for (const Preset& preset : presets()) {
        auto* chip = new ChoiceChip(preset.label, QString(), chipBox);
        chip->setAccessibleName(preset.label);
        // Each chip's handler keeps its own copy of the pattern.
        const QString pattern = preset.pattern;
        connect(chip, &QAbstractButton::clicked, this, [this, pattern] {
            // Cleared before the text is set, because setting the text already triggers changed()
            // and the refresh must see the new value.
            showAdvancedFormat_ = false;
            format_->setText(pattern);  // calls changed()
            // Needed when the field already holds this pattern: QLineEdit then emits no change,
            // and the custom field would stay open after the click.
            changed();
        });
        chips->addWidget(chip);
        presetChips_.append(chip);
    }
    form()->addWidget(chipBox);
    advanced_ = new MaterialButton(QString(), MaterialButton::Kind::Text, content());
    // Hiding the custom field does not reset it; its text remains the pattern that is previewed
    // and saved.
    connect(advanced_, &QPushButton::clicked, this, [this] {
        showAdvancedFormat_ = !showAdvancedFormat_;
        changed();
    });
    form()->addWidget(advanced_, 0, Qt::AlignLeft);
    formatRows_ = beginSection();
    // The chip handlers above use this pointer, but they run only on a click, after construction
    // has set it.
    format_ = addTextRow(QStringLiteral("Format (motif de date)"), QString(), format,
                         QStringLiteral("Lettres : %1 ; texte entre apostrophes. Ex. HH:mm, HH:mm:ss, EEEE d MMMM")
                             .arg(QString::fromLatin1(kDatePatternLetters)));
    endSection();
    endSection();

    addBackgroundPhotoRow(QStringLiteral("clock_bg_"), BackgroundPhotoRow::Look::Thumbnail);
    bgRow_ = addColorRow(QStringLiteral("Couleur de fond"), &bg_);
    // This row and the next edit the same colour under different labels. refresh() shows one of
    // them at a time, so the colour carries over when the style changes.
    inkRow_ = addColorRow(QStringLiteral("Couleur du cadran/aiguilles"), &text_);
    textRow_ = addColorRow(QStringLiteral("Couleur du texte"), &text_);
    addDurationRow({.label = QStringLiteral("Durée (secondes)"), .fallback = kDefaultDuration});
    // Comes last because a refresh touches the preview, the rows and the chips, which must all
    // exist by then.
    changed();
}

QPushButton* ClockItemDialog::styleSegment(const QString& style) const
{
    return mode_->segment(style);
}

// The answer for "text" depends on the current style, so a pointer obtained before a style switch
// may be the hidden row. Any key other than "bg" and "text" gives null.
ColorPickerField* ClockItemDialog::colorRow(const QString& key) const
{
    if (key == QLatin1String("bg"))
        return bgRow_;
    if (key == QLatin1String("text"))
        return style_ == kAnalog ? inkRow_ : textRow_;
    return nullptr;
}

// Formats the current time anew on each call. The formatter reports a bad pattern by throwing, and
// the catch turns that into the notice shown in the preview.
QString ClockItemDialog::previewText() const
{
    try {
        return formatDatePattern(format_->text(), QDateTime::currentDateTime());
    } catch (const std::exception&) {
        return QStringLiteral("Format invalide");
    }
}

QStringList ClockItemDialog::previewDetails() const
{
    // Splitting yields at least one entry even for an empty description, so there is something for
    // removeFirst() to take.
    QStringList texts = preview_->accessibleDescription().split(QLatin1Char('\n'));
    texts.removeFirst();  // the dial
    return style_ == kAnalog ? texts : QStringList();
}

// An analog clock can be saved whatever the pattern field holds, since it does not draw from it.
bool ClockItemDialog::canSave() const
{
    return style_ == kAnalog || isValidDatePattern(format_->text());
}

void ClockItemDialog::refresh()
{
    const bool analog = style_ == kAnalog;
    mode_->setValue(style_);
    analogRows_->setVisible(analog);
    detailRows_->setVisible(details_);
    digitalRows_->setVisible(!analog);
    // The comparison is exact and untrimmed, so "HH:mm" followed by a space selects no chip.
    for (int i = 0; i < presetChips_.size(); ++i)
        presetChips_[i]->setSelected(format_->text() == presets()[i].pattern);
    advanced_->setText(showAdvancedFormat_ ? QStringLiteral("Masquer le format personnalisé")
                                           : QStringLiteral("Format personnalisé (avancé)"));
    advanced_->setAccessibleName(advanced_->text());
    formatRows_->setVisible(showAdvancedFormat_);
    inkRow_->setVisible(analog);
    textRow_->setVisible(!analog);

    ClockPreview::Look look{.background = bg_, .ink = text_, .analog = analog, .numerals = numerals_};
    // The block runs title, time, date, message. Time and date are added unconditionally, so the
    // list is never empty here and the preview picks the two-part layout; a blank title or message
    // adds no line. The title is upper-cased for display only: "Boutique" shows as "BOUTIQUE" but
    // is saved as typed.
    if (analog && details_) {
        const QString label = labelField_->text().trimmed();
        const QString message = messageField_->text().trimmed();
        if (!label.isEmpty())
            look.details.append({.text = label.toUpper(), .font = RoundPreviewFrame::font(10, 900, 1.5),
                                 .color = kAmber, .ellipsis = true, .align = Qt::AlignLeft});
        look.details.append({.text = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm")),
                             .font = RoundPreviewFrame::font(30, 900), .color = text_, .align = Qt::AlignLeft});
        look.details.append({.text = frenchLongDate(QDate::currentDate()), .font = RoundPreviewFrame::font(11),
                             .color = text_, .maxLines = 2, .ellipsis = true, .align = Qt::AlignLeft});
        if (!message.isEmpty())
            look.details.append({.text = message, .font = RoundPreviewFrame::font(10), .color = withOpacity(text_, 0.8),
                                 .maxLines = 2, .ellipsis = true, .align = Qt::AlignLeft});
    } else if (!analog) {
        look.invalid = !isValidDatePattern(format_->text());
        look.digitalText = previewText();
    }
    // The header knows the preview only as a QWidget because its class is local to this file. The
    // cast holds as long as the constructor creates a ClockPreview.
    static_cast<ClockPreview*>(preview_)->setLook(std::move(look));
}

void ClockItemDialog::save()
{
    // An empty pattern can get here from the analog style, which does not check it. It is stored
    // as "HH:mm", so the item still has a usable pattern if it is later made digital.
    QString format = format_->text().trimmed();
    if (format.isEmpty())
        format = kDefaultFormat;
    const PlaylistItem clock = PlaylistItem::clock({.id = initialId(),
                                                    .durationSec = durationSec(),
                                                    .bgColor = colorToHex(bg_),
                                                    .textColor = colorToHex(text_),
                                                    .format = format,
                                                    .clockStyle = style_,
                                                    .localFilePath = photoPath()});
    // Starting from the item's existing entries is what lets unknown ones through; only the four
    // keys handled below are changed.
    Json extra = initial() ? initial()->extra() : Json::object();
    extra["clockNumerals"] = numerals_.toStdString();
    // The entry exists only for an analog clock with the block on. Its absence reads back as off
    // in the constructor, also after a save in the digital style.
    if (style_ == kAnalog && details_)
        extra["clockDetails"] = true;
    else
        extra.erase("clockDetails");
    // Erasing a key that is not there does nothing, so a blank field needs no check for an earlier
    // value.
    const auto setOrErase = [&extra](const char* key, const QString& text) {
        if (text.isEmpty())
            extra.erase(key);
        else
            extra[key] = text.toStdString();
    };
    // Title and message are written in either style, so a clock saved as digital still has them
    // when switched back to analog.
    setOrErase("clockLabel", labelField_->text().trimmed());
    setOrErase("clockMessage", messageField_->text().trimmed());
    finishWith(clock.copyWith({.extra = std::move(extra)}));
}
