#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

// Drives a task on the event loop until it ends (or the time runs out) and
// hands back its value or rethrows its exception. A task still running after
// the time-out may finish later without harm.
struct TaskTimedOut : std::runtime_error {
    TaskTimedOut() : std::runtime_error("task did not finish in time") {}
};

namespace run_task_detail {
template <typename T>
struct State {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

struct VoidState {
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<State<T>> state)
{
    try {
        state->value.emplace(co_await std::move(task));
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
}

inline QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::shared_ptr<VoidState> state)
{
    try {
        co_await std::move(task);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
}

inline bool spin(const bool& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done;
}
}  // namespace run_task_detail

template <typename T>
T runTask(QCoro::Task<T> task, int timeoutMs = 5000)
{
    auto state = std::make_shared<run_task_detail::State<T>>();
    run_task_detail::capture(std::move(task), state);
    if (!run_task_detail::spin(state->done, timeoutMs))
        throw TaskTimedOut();
    if (state->error)
        std::rethrow_exception(state->error);
    return std::move(*state->value);
}

inline void runTask(QCoro::Task<void> task, int timeoutMs = 5000)
{
    auto state = std::make_shared<run_task_detail::VoidState>();
    run_task_detail::captureVoid(std::move(task), state);
    if (!run_task_detail::spin(state->done, timeoutMs))
        throw TaskTimedOut();
    if (state->error)
        std::rethrow_exception(state->error);
}
