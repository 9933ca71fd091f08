#include "event_loop_gap.h"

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

// Both run a real event loop rather than calling processEvents() from outside
// one: widgets retired with deleteLater() are deleted only by an event loop,
// and a flow that retires rows would otherwise pay for them all at the end.
bool EventLoopGapMeter::spinUntil(const std::function<bool()>& done, int limitMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    bool reached = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            reached = true;
            loop.quit();
        }
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start();
    limit.start(limitMs);
    loop.exec();
    return reached || done();
}

void EventLoopGapMeter::spinFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}
