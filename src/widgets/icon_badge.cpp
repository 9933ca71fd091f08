/*
 * Paints a rounded gradient square with an icon, or hosts a child widget in its place. The
 * constructor fixes the size and installs the shadow; setLook() then colours both the square and
 * its shadow, and later calls reuse the same effect.
 */
#include "widgets/icon_badge.h"

#include "ui/material_icons.h"

#include <QGraphicsDropShadowEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>

namespace {

QColor mix(const QColor& from, const QColor& to, double t)
{
    // Rounded to the nearest whole value: 100 moved 0.18 of the way to 255 is 127.9, so 128.
    auto lerp = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(lerp(from.red(), to.red()), lerp(from.green(), to.green()), lerp(from.blue(), to.blue()),
                  lerp(from.alpha(), to.alpha()));
}

}  // namespace

IconBadge::IconBadge(const QString& iconName, const QColor& color, qreal size, QWidget* child, QWidget* parent)
    : QWidget(parent), iconName_(iconName), color_(color), size_(size), child_(child)
{
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    if (child_) {
        child_->setParent(this);
        // setParent() hides a widget, so it has to be shown again.
        child_->show();
    }
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 0.06 * size);
    shadow->setBlurRadius(0.18 * size);
    // Must precede setLook(), which fetches this effect from the widget and casts it without a
    // test.
    setGraphicsEffect(shadow);
    setLook(iconName, color);
}

void IconBadge::setLook(const QString& iconName, const QColor& color)
{
    iconName_ = iconName;
    color_ = color;
    QColor shadowColor = color;
    shadowColor.setAlphaF(0.28f);
    static_cast<QGraphicsDropShadowEffect*>(graphicsEffect())->setColor(shadowColor);
    update();
}

QColor IconBadge::topLeftColor() const
{
    return mix(color_, Qt::white, 0.18);
}

QColor IconBadge::bottomRightColor() const
{
    return mix(color_, Qt::black, 0.18);
}

QSize IconBadge::sizeHint() const
{
    const int side = int(std::ceil(size_));
    return {side, side};
}

void IconBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, size_, size_);
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, topLeftColor());
    gradient.setColorAt(1, bottomRightColor());
    QPainterPath path;
    const qreal radius = 0.26 * size_;
    path.addRoundedRect(box, radius, radius);
    painter.fillPath(path, gradient);
    // The child is held by a QPointer, so the icon is painted if the child has been destroyed.
    if (!child_) {
        const qreal side = 0.55 * size_;
        const QRectF iconBox(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
        MaterialIcons::paint(&painter, iconBox.toAlignedRect(), iconName_, Qt::white);
    }
}

void IconBadge::resizeEvent(QResizeEvent*)
{
    if (!child_)
        return;
    // A child without a valid size hint keeps its current size. A child of 32 in a badge of 48 is
    // placed at 8, 8.
    const QSize hint = child_->sizeHint().isValid() ? child_->sizeHint() : child_->size();
    child_->setGeometry(QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
}

QColor colorFor(const QString& id)
{
    static const std::array<QRgb, 9> colors{0xFFE85D75, 0xFFF29D38, 0xFF2E9E6A, 0xFFE0A100, 0xFF2F8FD8,
                                            0xFF6B5CE7, 0xFFE8673B, 0xFF2C5D8A, 0xFF14324F};
    quint32 h = 0;
    // Unsigned overflow is harmless, as only the low 31 bits are kept. "a" is 97, and 97 % 9 = 7
    // picks the eighth colour; "ab" is 97 * 31 + 98 = 3105, which picks the first. Changing the
    // table's order or length recolours existing ids.
    for (const QChar unit : id)
        h = (h * 31 + unit.unicode()) & 0x7FFFFFFFu;
    return QColor::fromRgba(colors[h % colors.size()]);
}
