/*
 * Watches wheel and left-button events of the whole application and runs the action when those
 * over one surface add up to a pull from its top. Wheel turns accumulate across events, while a
 * drag is judged only at its release, from the height where the press began. The filter returns
 * false in every case, so the widgets below still receive their events.
 */
#include "ui/pull_gesture.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

PullGesture::PullGesture(QScrollArea* area, std::function<void()> action)
    : PullGesture(area->viewport(), area->verticalScrollBar(), std::move(action))
{
}

PullGesture::PullGesture(QWidget* surface, std::function<void()> action)
    : PullGesture(surface, nullptr, std::move(action))
{
}

PullGesture::PullGesture(QWidget* surface, QScrollBar* bar, std::function<void()> action)
    : QObject(surface), surface_(surface), bar_(bar), scrolls_(bar != nullptr), action_(std::move(action))
{
    // Watched at the application, so that a pull that starts on a row of the
    // list (which takes the press itself) counts as well.
    QCoreApplication::instance()->installEventFilter(this);
}

bool PullGesture::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return false;
    // The application filter also sees events sent to objects that are not widgets; the cast drops
    // them.
    auto* target = qobject_cast<QWidget*>(watched);
    if (!surface_ || !target || !surface_->isVisible() || (target != surface_ && !surface_->isAncestorOf(target)))
        return false;
    // The flag keeps a scroll bar that has been deleted apart from a surface that never had one:
    // the first is not at its top, the second is.
    const bool atTop = scrolls_ ? bar_ && bar_->value() == bar_->minimum() : true;
    switch (type) {
    case QEvent::Wheel: {
        // A wheel event passed on to the parents (a copy with the same time
        // and place) counts once.
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->timestamp() == lastWheelTime_ && wheel->globalPosition() == lastWheelAt_)
            break;
        lastWheelTime_ = wheel->timestamp();
        lastWheelAt_ = wheel->globalPosition();
        const int delta = wheel->angleDelta().y();
        // Turning down, leaving the top or pausing over 600 ms starts the count again. Two upward
        // turns of 120 within that time reach 240 and run the action.
        if (!atTop || delta <= 0 || (wheelClock_.isValid() && wheelClock_.elapsed() > kWheelPauseMs))
            wheel_ = 0;
        wheelClock_.start();
        if (atTop && delta > 0) {
            wheel_ += delta;
            if (wheel_ >= kWheelThreshold) {
                wheel_ = 0;
                action_();
            }
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // -1 marks that no pull is under way, as for a press made while the list is scrolled down.
        dragFrom_ = mouse->button() == Qt::LeftButton && atTop ? mouse->globalPosition().y() : -1.0;
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A press at height 300 released at 380 is just enough; the sideways movement does not
        // count.
        if (dragFrom_ >= 0.0 && mouse->globalPosition().y() - dragFrom_ >= kDragThreshold)
            action_();
        dragFrom_ = -1.0;
        break;
    }
    default:
        break;
    }
    return false;
}
