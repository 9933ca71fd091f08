#include "utils/async_mutex.h"

#include "support/coro_test_helpers.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Holds the mutex across a wait of delayMs, noting when it enters and leaves.
QCoro::Task<void> hold(AsyncMutex& mutex, std::vector<std::string>& log, std::string name, int delayMs,
                       bool fail = false)
{
    const AsyncMutex::Guard guard = co_await mutex.lock();
    log.push_back(name + "+");
    QTimer timer;
    timer.start(delayMs);
    co_await timer;
    log.push_back(name + "-");
    if (fail)
        throw std::runtime_error("échec");
}

TEST(AsyncMutex, WaitersTakeTurnsInOrderAlsoAfterAFailure)
{
    AsyncMutex mutex;
    std::vector<std::string> log;
    auto a = hold(mutex, log, "a", 30, true);
    auto b = hold(mutex, log, "b", 1);
    auto c = hold(mutex, log, "c", 10);
    EXPECT_TRUE(mutex.isLocked());
    EXPECT_EQ(log, std::vector<std::string>{"a+"});

    EXPECT_THROW(runTask(std::move(a)), std::runtime_error);
    runTask(std::move(b));
    runTask(std::move(c));
    EXPECT_EQ(log, (std::vector<std::string>{"a+", "a-", "b+", "b-", "c+", "c-"}));
    EXPECT_FALSE(mutex.isLocked());
}

}  // namespace
