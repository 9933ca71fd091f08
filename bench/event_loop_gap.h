#pragma once

// Measures how long the window's thread stays away from its event loop: a 2 ms
// precise timer records the longest gap between two of its turns while a flow
// runs. A gap of 50 ms or more is a freeze the operator can feel.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class EventLoopGapMeter : public QObject {
public:
    EventLoopGapMeter();

    // Starts counting afresh.
    void start();
    void stop();
    // The longest gap seen since start(), in milliseconds, including the gap
    // still open when it is read.
    double longestGapMs() const;

    // Runs an event loop until `done` answers true or `limitMs` have passed;
    // true when `done` answered true.
    static bool spinUntil(const std::function<bool()>& done, int limitMs = 60000);
    // Runs an event loop for `ms` milliseconds.
    static void spinFor(int ms);

private:
    void tick();

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 longestNs_ = 0;
    bool running_ = false;
};
