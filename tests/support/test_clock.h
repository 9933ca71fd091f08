#pragma once

#include "utils/app_clock.h"

#include <QDateTime>

#include <chrono>
#include <memory>

// Replaces the application's clock while it lives: time stands still at a
// fixed moment until the test moves it on.
class TestClock {
public:
    TestClock() : now_(std::make_shared<QDateTime>(QDateTime(QDate(2026, 3, 2), QTime(9, 0))))
    {
        AppClock::setForTesting([now = now_] { return *now; });
    }
    ~TestClock() { AppClock::setForTesting({}); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    QDateTime now() const { return *now_; }
    void advance(std::chrono::milliseconds by) { *now_ = now_->addMSecs(by.count()); }
    void set(const QDateTime& time) { *now_ = time; }

private:
    std::shared_ptr<QDateTime> now_;
};
