/*
 * Draws a compass direction as a white icon on a filled disc, or an empty ring when there is none.
 * Icon, spoken name and painting all go through one table lookup, so an unknown code behaves
 * throughout like no code.
 */
#include "widgets/arrow_badge.h"

#include "ui/material_icons.h"

#include <QPainter>

#include <cmath>

namespace {

struct Arrow {
    const char* code;
    const char* icon;
    const char16_t* name;
};

const Arrow kArrows[] = {
    {"n", "north", u"Nord"},          {"ne", "north_east", u"Nord-est"}, {"e", "east", u"Est"},
    {"se", "south_east", u"Sud-est"}, {"s", "south", u"Sud"},            {"sw", "south_west", u"Sud-ouest"},
    {"w", "west", u"Ouest"},          {"nw", "north_west", u"Nord-ouest"},
};

// The comparison is exact and case-sensitive: "ne" is found, "NE" is not. The pointer refers to
// the static table and stays valid.
const Arrow* find(const std::optional<QString>& code)
{
    if (!code)
        return nullptr;
    for (const Arrow& arrow : kArrows) {
        if (*code == QLatin1String(arrow.code))
            return &arrow;
    }
    return nullptr;
}

} // namespace

std::optional<QString> arrowIcon(const std::optional<QString>& code)
{
    if (const Arrow* arrow = find(code))
        return QString::fromLatin1(arrow->icon);
    return std::nullopt;
}

QString arrowName(const std::optional<QString>& code)
{
    if (const Arrow* arrow = find(code))
        return QString::fromUtf16(arrow->name);
    return QStringLiteral("Aucune");
}

ArrowBadge::ArrowBadge(std::optional<QString> arrow, qreal size, QWidget* parent)
    : QWidget(parent), arrow_(std::move(arrow)), size_(size)
{
    setFixedSize(sizeHint());
    // Reads the member, because the parameter has been moved from by now.
    setAccessibleName(arrowName(arrow_));
}

void ArrowBadge::setArrow(std::optional<QString> arrow)
{
    arrow_ = std::move(arrow);
    setAccessibleName(arrowName(arrow_));
    update();
}

QSize ArrowBadge::sizeHint() const
{
    // Rounded up so that a fractional size still fits: 20.5 gives a side of 21.
    const int side = int(std::ceil(size_));
    return QSize(side, side);
}

void ArrowBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, size_, size_);
    if (const std::optional<QString> icon = arrowIcon(arrow_)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kFill));
        painter.drawEllipse(circle);
        // The icon takes 0.6 of the diameter, at least 1. For size 24 that is 14.4, rounded to 14,
        // placed at 12 - 7 = 5 from the left and top.
        const int glyph = qMax(1, int(std::lround(size_ * 0.6)));
        const QPointF centre = circle.center();
        const QRect area(int(std::lround(centre.x() - glyph / 2.0)), int(std::lround(centre.y() - glyph / 2.0)),
                         glyph, glyph);
        MaterialIcons::paint(&painter, area, *icon, Qt::white);
    } else {
        painter.setPen(QPen(QColor(0, 0, 0, 66), 1));
        painter.setBrush(Qt::NoBrush);
        // Half the pen's width is taken off each side, which keeps the outline inside the widget.
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}
