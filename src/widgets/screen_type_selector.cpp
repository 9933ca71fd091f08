#include "widgets/screen_type_selector.h"

#include "ui/theme.h"
#include "widgets/screen_type_schematic.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kTileHeight = 112;
constexpr int kSchematicSize = 48;
constexpr int kLabelHeight = 32;

// `text` cut to at most `maxLines` lines of `width`, the last one ending in an
// ellipsis when the text does not fit.
QString elideToLines(const QString& text, const QFont& font, int width, int maxLines)
{
    if (width <= 0)
        return text;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

class Tile : public QAbstractButton {
public:
    Tile(ScreenType type, QWidget* parent) : QAbstractButton(parent), type_(type)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setText(ScreenTypeInfo::label(type));
        setAccessibleName(ScreenTypeInfo::label(type));

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 8, 4, 6);
        layout->setSpacing(2);
        schematic_ = new ScreenTypeSchematic(type, kSchematicSize, std::nullopt, this);
        layout->addWidget(schematic_, 0, Qt::AlignHCenter);

        label_ = new QLabel(this);
        label_->setObjectName(QStringLiteral("label"));
        label_->setTextFormat(Qt::PlainText);
        label_->setAlignment(Qt::AlignCenter);
        label_->setFixedHeight(kLabelHeight);
        label_->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label_);

        detected_ = new QLabel(this);
        detected_->setObjectName(QStringLiteral("detected"));
        detected_->setTextFormat(Qt::PlainText);
        detected_->setAlignment(Qt::AlignCenter);
        detected_->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont small = detected_->font();
        small.setPixelSize(10);
        detected_->setFont(small);
        detected_->setFixedHeight(QFontMetrics(small).height());
        layout->addWidget(detected_);
        layout->addStretch(1);
        setState(false, false);
    }

    ScreenType type() const { return type_; }

    void setState(bool selected, bool detected)
    {
        selected_ = selected;
        const ColorScheme& s = Theme::scheme();
        schematic_->setColor(selected ? s.primary : s.onSurfaceVariant);
        QFont f = label_->font();
        f.setPixelSize(12);
        f.setBold(selected);
        label_->setFont(f);
        label_->setStyleSheet(QStringLiteral("color: %1;").arg(s.onSurface.name()));
        detected_->setText(detected ? QStringLiteral("Détecté") : QString());
        detected_->setStyleSheet(QStringLiteral("color: %1;").arg(s.primary.name()));
        updateLabel();
        update();
    }

    QSize sizeHint() const override { return {100, kTileHeight}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& s = Theme::scheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor background = s.onSurface;
        background.setAlpha(15);
        if (selected_)
            background = s.primaryContainer;
        painter.setPen(Qt::NoPen);
        painter.setBrush(background);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        if (hasFocus()) {
            painter.setPen(QPen(s.secondary, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        }
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractButton::resizeEvent(event);
        updateLabel();
    }

private:
    void updateLabel()
    {
        const QMargins m = layout()->contentsMargins();
        label_->setText(elideToLines(ScreenTypeInfo::label(type_), label_->font(), width() - m.left() - m.right(), 2));
    }

    ScreenType type_;
    bool selected_ = false;
    ScreenTypeSchematic* schematic_;
    QLabel* label_;
    QLabel* detected_;
};

} // namespace

ScreenTypeSelector::ScreenTypeSelector(std::optional<ScreenType> selected, std::optional<ScreenType> detected,
                                       std::function<void(ScreenType)> onChanged, QWidget* parent)
    : QWidget(parent), selected_(selected), detected_(detected), onChanged_(std::move(onChanged))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (ScreenType type : ScreenTypeInfo::values()) {
        auto* tile = new Tile(type, this);
        connect(tile, &QAbstractButton::clicked, this, [this, type] {
            if (onChanged_)
                onChanged_(type);
        });
        tiles_ << tile;
    }
    refresh();
    placeTiles();
}

void ScreenTypeSelector::setSelected(std::optional<ScreenType> type)
{
    selected_ = type;
    refresh();
}

void ScreenTypeSelector::setDetected(std::optional<ScreenType> type)
{
    detected_ = type;
    refresh();
}

QAbstractButton* ScreenTypeSelector::tile(ScreenType type) const
{
    for (QAbstractButton* t : tiles_) {
        if (static_cast<Tile*>(t)->type() == type)
            return t;
    }
    return nullptr;
}

int ScreenTypeSelector::tilesPerRow(int availableWidth)
{
    if (availableWidth >= 600)
        return 6;
    if (availableWidth >= 300)
        return 3;
    return 2;
}

int ScreenTypeSelector::tileWidth(int availableWidth)
{
    const int perRow = tilesPerRow(availableWidth);
    return int(std::floor(double(availableWidth - kSpacing * (perRow - 1)) / perRow));
}

bool ScreenTypeSelector::hasHeightForWidth() const
{
    return true;
}

int ScreenTypeSelector::heightForWidth(int width) const
{
    const int perRow = tilesPerRow(width);
    const int rows = (int(tiles_.size()) + perRow - 1) / perRow;
    return rows * kTileHeight + (rows - 1) * kSpacing;
}

QSize ScreenTypeSelector::sizeHint() const
{
    return {kUnboundedWidth, heightForWidth(kUnboundedWidth)};
}

QSize ScreenTypeSelector::minimumSizeHint() const
{
    return {2 * 48 + kSpacing, heightForWidth(0)};
}

void ScreenTypeSelector::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTiles();
}

void ScreenTypeSelector::placeTiles()
{
    const int available = width() > 0 ? width() : kUnboundedWidth;
    const int perRow = tilesPerRow(available);
    const int w = qMax(1, tileWidth(available));
    for (int i = 0; i < tiles_.size(); ++i) {
        const int row = i / perRow;
        const int col = i % perRow;
        tiles_[i]->setGeometry(col * (w + kSpacing), row * (kTileHeight + kSpacing), w, kTileHeight);
    }
}

void ScreenTypeSelector::refresh()
{
    for (QAbstractButton* t : tiles_) {
        auto* tile = static_cast<Tile*>(t);
        tile->setState(selected_ == tile->type(), detected_ == tile->type());
    }
}
