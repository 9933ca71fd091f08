#pragma once

#include <coroutine>
#include <deque>

// A mutex for coroutines on the event loop: lock() is awaited, and the guard
// it gives releases the mutex when it goes. Waiters get the mutex in the order
// they asked for it; a waiter is resumed from the event loop, never from
// inside the release. Not for use across threads.
//
//     const AsyncMutex::Guard guard = co_await mutex.lock();
class AsyncMutex {
public:
    class Guard {
    public:
        Guard(Guard&& other) noexcept : mutex_(other.mutex_) { other.mutex_ = nullptr; }
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard();

    private:
        friend class AsyncMutex;
        explicit Guard(AsyncMutex* mutex) : mutex_(mutex) {}
        AsyncMutex* mutex_;
    };

    class LockOperation {
    public:
        explicit LockOperation(AsyncMutex& mutex) : mutex_(mutex) {}
        bool await_ready() noexcept;
        void await_suspend(std::coroutine_handle<> waiter);
        Guard await_resume() noexcept { return Guard(&mutex_); }

    private:
        AsyncMutex& mutex_;
    };

    AsyncMutex() = default;
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    LockOperation lock() { return LockOperation(*this); }
    bool isLocked() const { return locked_; }

private:
    void unlock();

    bool locked_ = false;
    std::deque<std::coroutine_handle<>> waiters_;
};
