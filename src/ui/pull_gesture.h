#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>

class QScrollArea;
class QScrollBar;
class QWidget;

// The pull-to-refresh gesture of a list: runs `action` when the operator
// pulls the list down past its top, by a drag of 80 px or by wheel turns
// upwards worth two notches while the list is already at its top. On a
// surface that does not scroll (an empty list), the top is always reached.
// It lives as long as the surface.
class PullGesture : public QObject {
public:
    PullGesture(QScrollArea* area, std::function<void()> action);
    PullGesture(QWidget* surface, std::function<void()> action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PullGesture(QWidget* surface, QScrollBar* bar, std::function<void()> action);

    static constexpr int kWheelThreshold = 240;
    static constexpr int kWheelPauseMs = 600;
    static constexpr double kDragThreshold = 80.0;

    QPointer<QWidget> surface_;
    QPointer<QScrollBar> bar_;
    bool scrolls_;
    std::function<void()> action_;
    int wheel_ = 0;
    QElapsedTimer wheelClock_;
    double dragFrom_ = -1.0;  // global position of the press
    quint64 lastWheelTime_ = 0;
    QPointF lastWheelAt_{-1.0, -1.0};
};
