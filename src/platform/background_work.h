#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Runs blocking work (copying or streaming files) on Qt's global thread pool
// and resumes the awaiting coroutine on the event loop with its result, so
// the window never freezes. An exception thrown by the work is rethrown to
// the awaiting coroutine as it is.
//     auto copying = runInBackground([path] { return copyFile(path); });
//     const qint64 copied = co_await std::move(copying);
// (the task is made apart from the co_await: GCC 12 destroys a lambda
// temporary of a co_await expression twice).
// The work owns what it captures: capture by value, never `this` of an
// object that may go away.
template<class Work>
auto runInBackground(Work work) -> QCoro::Task<std::invoke_result_t<Work&>>
{
    using Result = std::invoke_result_t<Work&>;
    struct Outcome {
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    auto job = [outcome, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>)
                work();
            else
                outcome->value.emplace(work());
        } catch (...) {
            outcome->error = std::current_exception();
        }
    };
    // Named, not a temporary of the co_await expression: GCC 12 destroys
    // such temporaries twice.
    QFuture<void> done = QtConcurrent::run(std::move(job));
    co_await done;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*outcome->value);
}
