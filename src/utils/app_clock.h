#pragma once

#include <QDateTime>

#include <functional>

// The application's wall clock for time limits that outlive a screen (how
// long a link has been waiting, how old a pending link is). Tests replace it
// to move time forward without waiting.
class AppClock {
public:
    // The current local time (or the test's).
    static QDateTime now();

    // Replaces the clock; an empty function restores the system clock.
    static void setForTesting(std::function<QDateTime()> clock);
};
