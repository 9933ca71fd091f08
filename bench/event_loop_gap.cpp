#include "event_loop_gap.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>

EventLoopGapMeter::EventLoopGapMeter()
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(2);
    connect(&timer_, &QTimer::timeout, this, &EventLoopGapMeter::tick);
}

void EventLoopGapMeter::start()
{
    clock_.start();
    lastNs_ = 0;
    longestNs_ = 0;
    running_ = true;
    timer_.start();
}

void EventLoopGapMeter::stop()
{
    tick();
    running_ = false;
    timer_.stop();
}

double EventLoopGapMeter::longestGapMs() const
{
    qint64 longest = longestNs_;
    if (running_)
        longest = std::max(longest, clock_.nsecsElapsed() - lastNs_);
    return double(longest) / 1e6;
}

void EventLoopGapMeter::tick()
{
    if (!running_)
        return;
    const qint64 now = clock_.nsecsElapsed();
    longestNs_ = std::max(longestNs_, now - lastNs_);
    lastNs_ = now;
}

bool EventLoopGapMeter::spinUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void EventLoopGapMeter::spinFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
