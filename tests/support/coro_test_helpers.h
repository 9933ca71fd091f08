#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

// Thrown by runTask() when the task did not finish in time (the test has
// already been marked as failed).
class TaskTimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace coro_test_detail {

template<class T>
struct RunState {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
    QEventLoop* loop = nullptr;
};

// Owns nothing but its arguments, so it may outlive the runTask() call that
// started it (when the task overran its limit).
template<class T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<RunState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            state->value.emplace(co_await std::move(task));
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

}  // namespace coro_test_detail

// Runs the event loop until `task` finishes and returns its result, or
// rethrows its exception. When it has not finished within `limit`, the test
// fails and TaskTimedOut is thrown.
template<class T>
T runTask(QCoro::Task<T>&& task, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    auto state = std::make_shared<coro_test_detail::RunState<T>>();
    QEventLoop loop;
    state->loop = &loop;
    auto driver = coro_test_detail::drive<T>(std::move(task), state);
    if (!state->done) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(limit);
        loop.exec();
    }
    state->loop = nullptr;
    if (!state->done) {
        ADD_FAILURE() << "the task did not finish within " << limit.count() << " ms";
        throw TaskTimedOut("task did not finish in time");
    }
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

// Processes events until `condition` holds; false when `limit` passed first.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(5));

// Processes events for `duration`.
void processEventsFor(std::chrono::milliseconds duration);
