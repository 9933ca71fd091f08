#include "widgets/screen_type_schematic.h"

#include "ui/theme.h"

#include <QPainter>

#include <cmath>

ScreenTypeSchematic::ScreenTypeSchematic(ScreenType type, qreal size, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), type_(type), size_(size), color_(std::move(color))
{
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    setAccessibleName(ScreenTypeInfo::label(type));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ScreenTypeSchematic::setType(ScreenType type)
{
    if (type_ == type)
        return;
    type_ = type;
    setAccessibleName(ScreenTypeInfo::label(type));
    update();
}

void ScreenTypeSchematic::setColor(std::optional<QColor> color)
{
    color_ = std::move(color);
    update();
}

QSize ScreenTypeSchematic::sizeHint() const
{
    const int side = int(std::ceil(size_));
    return {side, side};
}

void ScreenTypeSchematic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(&painter, QRectF(0, 0, size_, size_), type_, color_.value_or(Theme::scheme().primary));
}

void ScreenTypeSchematic::paint(QPainter* painter, const QRectF& box, ScreenType type, const QColor& color)
{
    const qreal size = box.width();
    const QPointF centre = box.center();
    QColor fill = color;
    fill.setAlpha(31);
    QPen outline(color, size / 22);
    outline.setJoinStyle(Qt::RoundJoin);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(outline);
    painter->setBrush(fill);

    const qreal radius = size / 14;
    auto panel = [&](qreal w, qreal h, qreal dx = 0) {
        const QRectF rect(centre.x() + dx - w * size / 2, centre.y() - h * size / 2, w * size, h * size);
        painter->drawRoundedRect(rect, radius, radius);
        return rect;
    };

    switch (type) {
    case ScreenType::landscape:
        panel(0.92, 0.52);
        break;
    case ScreenType::portrait:
        panel(0.52, 0.92);
        break;
    case ScreenType::round: {
        const qreal r = 0.86 * size / 2;
        painter->drawEllipse(centre, r, r);
        break;
    }
    case ScreenType::bannerHorizontal:
        panel(1.0, 0.26);
        break;
    case ScreenType::bannerVertical:
        panel(0.26, 1.0);
        break;
    case ScreenType::doubleFace: {
        // Two panels 0.4 wide, 0.08 apart: their centres are 0.24 from the middle.
        const QRectF a = panel(0.4, 0.8, -0.24 * size);
        const QRectF b = panel(0.4, 0.8, 0.24 * size);
        QFont font = painter->font();
        font.setBold(true);
        font.setPixelSize(qMax(1, int(std::lround(size / 4))));
        painter->setFont(font);
        painter->setPen(color);
        painter->drawText(a, Qt::AlignCenter, QStringLiteral("A"));
        painter->drawText(b, Qt::AlignCenter, QStringLiteral("B"));
        break;
    }
    }
    painter->restore();
}
