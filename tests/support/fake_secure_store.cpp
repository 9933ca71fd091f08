#include "support/fake_secure_store.h"

#include <QCoro/QCoroTimer>

#include <chrono>

QCoro::Task<void> FakeSecureStore::begin()
{
    ++calls_;
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (failure_)
        throw SecureStoreError(*failure_);
}

QCoro::Task<std::optional<QString>> FakeSecureStore::read(QString key)
{
    co_await begin();
    const auto it = entries_.find(key);
    if (it == entries_.end())
        co_return std::nullopt;
    // A copy: QCoro 0.8 moves from an lvalue of another type given to co_return.
    const std::optional<QString> value(*it);
    co_return value;
}

QCoro::Task<void> FakeSecureStore::write(QString key, QString value)
{
    co_await begin();
    entries_[key] = value;
}

QCoro::Task<void> FakeSecureStore::remove(QString key)
{
    co_await begin();
    entries_.remove(key);
}
