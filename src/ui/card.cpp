#include "ui/card.h"

#include "ui/lazy_row_accessible.h"
#include "ui/theme.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

// A clickable card as assistive technology sees it: a button whose press
// action does what a click does. The click runs from the event loop, after
// the request of the assistive technology has been answered. A card that is
// a row of a long list made ahead of the view reports itself off screen.
class AccessibleCard : public LazyRowAccessible {
public:
    explicit AccessibleCard(Card* card) : LazyRowAccessible(card) {}

    QAccessible::Role role() const override
    {
        return card() && card()->isClickable() ? QAccessible::Button : LazyRowAccessible::role();
    }

    QStringList actionNames() const override
    {
        QStringList names = LazyRowAccessible::actionNames();
        if (pressable())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& actionName) override
    {
        if (actionName != pressAction()) {
            LazyRowAccessible::doAction(actionName);
            return;
        }
        if (pressable())
            QTimer::singleShot(0, card(), &Card::click);
    }

private:
    Card* card() const { return static_cast<Card*>(widget()); }
    bool pressable() const { return card() && card()->isClickable() && card()->isEnabled(); }
};

QAccessibleInterface* accessibleCard(const QString& className, QObject* object)
{
    if (className == QLatin1String("Card") && object && object->isWidgetType())
        return new AccessibleCard(static_cast<Card*>(object));
    return nullptr;
}

} // namespace

Card::Card(QWidget* parent) : QFrame(parent), longPress_(new QTimer(this))
{
    static const bool accessible = [] {
        QAccessible::installFactory(&accessibleCard);
        return true;
    }();
    Q_UNUSED(accessible);
    setFrameShape(QFrame::NoFrame);
    setContentsMargins(0, 0, 0, 0);
    longPress_->setSingleShot(true);
    longPress_->setInterval(500);
    connect(longPress_, &QTimer::timeout, this, [this] {
        if (!pressed_)
            return;
        longPressFired_ = true;
        emit longPressed();
    });
}

void Card::setClickable(bool clickable)
{
    clickable_ = clickable;
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void Card::click()
{
    if (clickable_ && isEnabled())
        emit clicked();
}

void Card::setRadius(int radius)
{
    radius_ = radius;
    update();
}

void Card::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void Card::setLeftStripe(const QColor& color, int width)
{
    stripe_ = color;
    stripeWidth_ = width;
    update();
}

void Card::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = Theme::scheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, radius_, radius_);
    QColor fill = color_.isValid() ? color_ : s.surfaceContainerLow;
    if (clickable_ && isEnabled()) {
        if (pressed_)
            fill = Theme::blend(fill, s.onSurface, 0.10);
        else if (hovered_)
            fill = Theme::blend(fill, s.onSurface, 0.06);
    }
    painter.fillPath(path, fill);
    if (stripe_.isValid()) {
        painter.save();
        painter.setClipPath(path);
        painter.fillRect(QRectF(0, 0, stripeWidth_, height()), stripe_);
        painter.restore();
    }
    painter.setPen(QPen(hasFocus() ? s.secondary : s.outlineVariant, hasFocus() ? 2.0 : 1.0));
    painter.drawPath(path);
}

void Card::mousePressEvent(QMouseEvent* event)
{
    if (!clickable_) {
        QFrame::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::RightButton) {
        emit longPressed();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        longPressFired_ = false;
        longPress_->start();
        update();
    }
}

void Card::mouseReleaseEvent(QMouseEvent* event)
{
    if (!clickable_) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    longPress_->stop();
    update();
    if (!longPressFired_ && rect().contains(event->position().toPoint()))
        emit clicked();
}

void Card::keyPressEvent(QKeyEvent* event)
{
    if (clickable_ && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    QFrame::keyPressEvent(event);
}

void Card::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QFrame::enterEvent(event);
}

void Card::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QFrame::leaveEvent(event);
}
