/*
 * Edits the settings of the day-information module in a rectangular or a round variant. The
 * constructor copies the stored settings into plain fields, then builds controls that hold
 * pointers to those fields, so the fields are the single source for everything else. refresh()
 * reads them to set the boxes, the visible rows and the preview, while settings() writes them over
 * a copy of the stored configuration for save(). The variant is fixed at construction and decides
 * which controls exist, which preview class is used and which type name is saved.
 */
#include "editors/day_info_dialog.h"

#include "editors/round_preview_frame.h"
#include "models/module_items.h"
#include "ui/choice_chip.h"
#include "ui/switch_row.h"
#include "utils/color_utils.h"
#include "utils/french_date.h"
#include "utils/json_members.h"
#include "widgets/color_picker_field.h"

#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace {

using Json = nlohmann::ordered_json;

// Both the values stored under "theme" and the values the theme chips write into theme_.
const QString kCream = QStringLiteral("cream");
const QString kNavy = QStringLiteral("navy");
// Serves twice: as the background of the cream palette and as the fallback given to colorFromHex()
// for the custom colour.
const QColor kCreamBackground = QColor::fromRgba(0xFFF6E7CF);
const QColor kNoBlockRed = QColor::fromRgba(0xFFB3261E);
// A diameter: refresh() halves it, so the radial gradient of the round face has a radius of 85.
constexpr int kRoundDisc = 170;

// Both previews fade from gradientStart to background. A custom colour replaces background alone,
// so the texts and the start of the gradient stay those of the theme.
struct Palette {
    QColor background;
    QColor text;
    QColor accent;
    QColor saint;
    QColor gradientStart;
};

// Anything other than "navy" gets the cream colours, so there is no failing case.
Palette paletteOf(const QString& theme)
{
    if (theme == kNavy)
        return {QColor::fromRgba(0xFF0B1C30), Qt::white, QColor::fromRgba(0xFFF6C453), QColor::fromRgba(0xFFF6C453),
                QColor::fromRgba(0xFF24476E)};
    return {kCreamBackground, QColor::fromRgba(0xFF3A2A14), QColor::fromRgba(0xFFB07A2A),
            QColor::fromRgba(0xFFB0472A), QColor::fromRgba(0xFFFFF8EC)};
}

// The rectangular preview: the column of texts on a diagonal gradient, left
// aligned and scaled down to fit.
class DayPreview : public QWidget {
public:
    explicit DayPreview(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(110);
        setAccessibleName(QStringLiteral("Aperçu"));
    }

    // Painted text is out of reach of a screen reader, so the same lines are also joined into the
    // accessible description.
    void setLook(const Palette& palette, QList<RoundPreviewLine> lines)
    {
        palette_ = palette;
        lines_ = std::move(lines);
        QStringList texts;
        for (const RoundPreviewLine& line : lines_)
            texts.append(line.text);
        setAccessibleDescription(texts.join(QLatin1Char('\n')));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRectF box = rect();
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, palette_.gradientStart);
        gradient.setColorAt(1, palette_.background);
        RoundPreviewFrame::fillRoundedBox(&painter, box, gradient);

        const QRectF inner = box.adjusted(12, 12, -12, -12);
        // First pass: the natural size of the column, as wide as its widest line and as high as
        // all lines together. The extra pixel leaves room for rounding, and 1e6 stands for a width
        // that no line reaches.
        qreal width = 0;
        qreal height = 0;
        for (const RoundPreviewLine& line : std::as_const(lines_)) {
            width = qMax(width, QFontMetricsF(line.font).horizontalAdvance(line.text) + 1);
            height += RoundPreviewFrame::lineHeight(line, 1e6);
        }
        // Shrinks but never enlarges. The box is 110 high and the margins leave 86, so a column
        // 100 high is scaled to 0.86 if its width allows, while one 60 high keeps scale 1 and
        // starts 13 below the margin. The lower bounds of 1 avoid a division by zero while there
        // are no lines.
        const qreal scale = qMin<qreal>(1, qMin(inner.width() / qMax<qreal>(1, width), inner.height() / qMax<qreal>(1, height)));
        // Moved before scaling, so that the offset counts in widget pixels; the column is then
        // drawn in its own unscaled size.
        painter.translate(inner.left(), inner.top() + (inner.height() - height * scale) / 2);
        painter.scale(scale, scale);
        RoundPreviewFrame::drawColumn(&painter, lines_, QRectF(0, 0, width, height));
    }

private:
    Palette palette_;
    QList<RoundPreviewLine> lines_;
};

} // namespace

QCoro::Task<std::optional<PlaylistItem>> DayInfoDialog::show(QWidget* context, std::optional<PlaylistItem> initial,
                                                             bool round)
{
    return run(new DayInfoDialog(std::move(initial), round, dialogParent(context)));
}

DayInfoDialog::DayInfoDialog(std::optional<PlaylistItem> initial, bool round, QWidget* parent)
    : InfoModuleDialog(parent, initial, round, round ? QStringLiteral("Le jour (rond)") : QStringLiteral("Le jour"))
{
    const Json& cfg = config();
    // A new item starts with the four blocks on and the rotation off; the same defaults fill in
    // for settings that are absent.
    fete_ = jsonBoolMember(cfg, "fete").value_or(true);
    ephemeride_ = jsonBoolMember(cfg, "ephemeride").value_or(true);
    quote_ = jsonBoolMember(cfg, "quote").value_or(true);
    fact_ = jsonBoolMember(cfg, "fact").value_or(true);
    rotate_ = jsonBoolMember(cfg, "rotate").value_or(false);
    // An unknown theme is read as cream, and settings() then writes "cream" in its place.
    theme_ = jsonTextMember(cfg, "theme") == kNavy ? kNavy : kCream;
    const std::optional<QString> storedBg = jsonTextMember(cfg, "bg");
    // No separate flag is stored: having a "bg" text is what turns the custom background on.
    customBg_ = storedBg.has_value();
    bg_ = colorFromHex(storedBg, kCreamBackground);

    // preview_ holds one of two unrelated classes. refresh() casts it back by the same isRound()
    // test, so both places have to change together.
    if (isRound()) {
        auto* frame = new RoundPreviewFrame(content(), kRoundDisc, 18);
        preview_ = frame;
        form()->addWidget(frame, 0, Qt::AlignHCenter);
    } else {
        preview_ = new DayPreview(content());
        form()->addWidget(preview_);
    }
    QLabel* note = addNote(QStringLiteral("Chaque jour, tout seul : la fête du jour, un événement qui s'est passé ce "
                                          "jour-là (Wikipédia), une citation d'un auteur libre de droits et une anecdote."));
    note->setAlignment(Qt::AlignHCenter);

    addCaption(QStringLiteral("Blocs affichés"));
    feteBox_ = addBlock(QStringLiteral("Date et fête du jour"), QString(), &fete_);
    // In the round variant ephemerideBox_ stays null, although ephemeride_ still holds the stored
    // or default value.
    if (!isRound())
        ephemerideBox_ = addBlock(QStringLiteral("Ce jour-là (éphéméride)"),
                                  QStringLiteral("Source Wikipédia affichée ; bloc masqué si Wikipédia ne répond pas."),
                                  &ephemeride_);
    quoteBox_ = addBlock(QStringLiteral("Citation"), QString(), &quote_);
    factBox_ = addBlock(QStringLiteral("Le saviez-vous ?"),
                        isRound() ? QStringLiteral("Sur le cercle : à la place de la citation si elle est décochée.")
                               : QString(),
                        &fact_);

    addCaption(QStringLiteral("Thème"));
    // The order matters: themeChip() finds cream at index 0 and navy at index 1.
    themeChips_ = addChips({{QStringLiteral("Papier crème"), kCream}, {QStringLiteral("Bleu nuit"), kNavy}}, &theme_);
    customBgSwitch_ = addSwitch(QStringLiteral("Couleur de fond personnalisée"), QString(), &customBg_);
    // The colour row is added between beginSection() and endSection() so that refresh() can show
    // or hide it through bgRows_.
    bgRows_ = beginSection();
    bgRow_ = addColorRow(QStringLiteral("Fond"), &bg_);
    endSection();

    if (!isRound()) {
        rotateSwitch_ = addSwitch(QStringLiteral("Un bloc par passage (rotation)"),
                                  QStringLiteral("Éphéméride, citation et anecdote à tour de rôle, en plus grand."),
                                  &rotate_);
        addHeaderOptions();
    }
    addModuleDurationRow(kDefaultDuration);
    noBlock_ = makeNote(QStringLiteral("Cochez au moins un bloc."), content(), 12);
    noBlock_->setStyleSheet(QStringLiteral("color: %1;").arg(kNoBlockRed.name()));
    form()->addWidget(noBlock_);
    // Comes last because refresh() uses the preview, the colour section and the note, whose
    // pointers are not set before this point.
    changed();
}

// The box writes straight into `target`, which has to live as long as the box; the callers pass
// fields of this dialog.
QCheckBox* DayInfoDialog::addBlock(const QString& text, const QString& subtitle, bool* target)
{
    auto* box = new QCheckBox(text, content());
    box->setChecked(*target);
    if (!subtitle.isEmpty())
        box->setAccessibleDescription(subtitle);
    connect(box, &QCheckBox::toggled, this, [this, target](bool on) {
        // refresh() sets the boxes from the fields, which can emit toggled() again. The field
        // already has that value then, and returning here keeps changed() from being called in a
        // circle.
        if (*target == on)
            return;
        *target = on;
        changed();
    });
    auto* group = new QVBoxLayout;
    group->setSpacing(2);
    // As wide as its box and text, so that a click beside them does nothing.
    group->addWidget(box, 0, Qt::AlignLeft);
    if (!subtitle.isEmpty()) {
        QLabel* below = makeNote(subtitle, content());
        below->setContentsMargins(26, 0, 0, 0);
        group->addWidget(below);
    }
    form()->addLayout(group);
    // refresh() goes through this list, so a box left out of it would not follow its field.
    blocks_.append({box, target});
    return box;
}

QCheckBox* DayInfoDialog::blockBox(const QString& key) const
{
    if (key == QLatin1String("fete"))
        return feteBox_;
    if (key == QLatin1String("ephemeride"))
        return ephemerideBox_;
    if (key == QLatin1String("quote"))
        return quoteBox_;
    if (key == QLatin1String("fact"))
        return factBox_;
    return nullptr;
}

ChoiceChip* DayInfoDialog::themeChip(const QString& theme) const
{
    // value() gives a null pointer when the index is out of range, so asking before the chips
    // exist does not crash on the list.
    return theme == kCream ? themeChips_.value(0) : theme == kNavy ? themeChips_.value(1) : nullptr;
}

bool DayInfoDialog::hasBlock() const
{
    // A round item with the other three blocks off has none, even though ephemeride_ is true by
    // default; canSave() then refuses it.
    return fete_ || (!isRound() && ephemeride_) || quote_ || fact_;
}

bool DayInfoDialog::canSave() const
{
    return hasBlock();
}

// Repeats the texts and conditions of refresh(), and the two have to stay in step. The event block
// and the rotation add no text here.
QStringList DayInfoDialog::previewTexts() const
{
    QStringList texts{QStringLiteral("AUJOURD'HUI"), frenchLongDate(QDate::currentDate())};
    if (fete_)
        texts.append(QStringLiteral("Fête du jour"));
    if (quote_)
        texts.append(QStringLiteral("« Une citation… »"));
    // The round face has room for one of the two: with both on, the quotation is listed and the
    // anecdote left out.
    if (fact_ && (!isRound() || !quote_))
        texts.append(QStringLiteral("Le saviez-vous ?"));
    return texts;
}

DayInfoDialog::Json DayInfoDialog::settings() const
{
    // Starting from the stored configuration keeps the keys this dialog does not edit.
    Json s = config();
    s["fete"] = fete_;
    // Written as false for the round variant whatever the field holds, since no control there
    // could turn it off.
    s["ephemeride"] = isRound() ? false : ephemeride_;
    s["quote"] = quote_;
    s["fact"] = fact_;
    s["rotate"] = rotate_;
    s["theme"] = theme_.toStdString();
    if (customBg_)
        s["bg"] = colorToHex(bg_).toStdString();
    else
        s.erase("bg");
    return s;
}

void DayInfoDialog::refresh()
{
    for (const auto& [box, on] : std::as_const(blocks_))
        box->setChecked(*on);
    bgRows_->setVisible(customBg_);
    noBlock_->setVisible(!hasBlock());

    Palette palette = paletteOf(theme_);
    if (customBg_)
        palette.background = bg_;
    QList<RoundPreviewLine> lines;
    const Qt::Alignment align = isRound() ? Qt::AlignHCenter : Qt::AlignLeft;
    const auto add = [&](const QString& text, QFont font, const QColor& color) {
        // Only the round face lets single lines shrink; the rectangular preview scales its whole
        // column instead.
        lines.append({.text = text, .font = std::move(font), .color = color, .shrinkToFit = isRound(), .align = align});
    };
    add(QStringLiteral("AUJOURD'HUI"), RoundPreviewFrame::font(9, 900, 2), palette.accent);
    add(frenchLongDate(QDate::currentDate()), RoundPreviewFrame::font(16, 900), palette.text);
    if (fete_)
        add(QStringLiteral("Fête du jour"), RoundPreviewFrame::font(13, 700), palette.saint);
    if (quote_) {
        QFont italic = RoundPreviewFrame::font(11);
        italic.setItalic(true);
        add(QStringLiteral("« Une citation… »"), italic, palette.text);
    }
    if (fact_ && (!isRound() || !quote_))
        add(QStringLiteral("Le saviez-vous ?"), RoundPreviewFrame::font(10, 700), palette.accent);
    if (!isRound()) {
        static_cast<DayPreview*>(preview_)->setLook(palette, std::move(lines));
        return;
    }
    auto* frame = static_cast<RoundPreviewFrame*>(preview_);
    const qreal face = frame->faceSize();
    // Centred on the face, the gradient reaches the background colour 85 from the centre and keeps
    // it beyond.
    QRadialGradient gradient(QPointF(face / 2, face / 2), kRoundDisc / 2.0);
    gradient.setColorAt(0, palette.gradientStart);
    gradient.setColorAt(1, palette.background);
    RoundPreviewFace look;
    look.background = QBrush(gradient);
    look.lines = std::move(lines);
    frame->setFace(std::move(look));
}

void DayInfoDialog::save()
{
    finishModule(settings(), isRound() ? QStringLiteral("round_day") : QStringLiteral("day_info"));
}
