#include "utils/async_mutex.h"

#include <QCoreApplication>
#include <QMetaObject>

AsyncMutex::Guard::~Guard()
{
    if (mutex_)
        mutex_->unlock();
}

bool AsyncMutex::LockOperation::await_ready() noexcept
{
    if (mutex_.locked_)
        return false;
    mutex_.locked_ = true;
    return true;
}

void AsyncMutex::LockOperation::await_suspend(std::coroutine_handle<> waiter)
{
    mutex_.waiters_.push_back(waiter);
}

void AsyncMutex::unlock()
{
    if (waiters_.empty()) {
        locked_ = false;
        return;
    }
    // The mutex passes to the next waiter as it is: nobody can take it in
    // between. The waiter goes on from the event loop, so that a chain of
    // waiters does not pile up on the stack of the one releasing.
    const std::coroutine_handle<> next = waiters_.front();
    waiters_.pop_front();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        next.resume();
        return;
    }
    QMetaObject::invokeMethod(app, [next] { next.resume(); }, Qt::QueuedConnection);
}
