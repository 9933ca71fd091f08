#pragma once

#include "platform/secure_store.h"

#include <QMap>

// In-memory SecureStore. Each call completes on a later turn of the event
// loop, like the system's store. It can act as an unavailable or refusing
// store: every call then throws SecureStoreError of that kind.
class FakeSecureStore : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    void setFailure(std::optional<SecureStoreError::Kind> kind) { failure_ = kind; }
    void setUnavailable(bool unavailable)
    {
        failure_ = unavailable ? std::optional(SecureStoreError::Kind::Unavailable) : std::nullopt;
    }

    // Direct access for tests, without waiting.
    const QMap<QString, QString>& entries() const { return entries_; }
    void setEntry(const QString& key, const QString& value) { entries_[key] = value; }
    void clear() { entries_.clear(); }
    int callCount() const { return calls_; }

private:
    QCoro::Task<void> begin();

    QMap<QString, QString> entries_;
    std::optional<SecureStoreError::Kind> failure_;
    int calls_ = 0;
};
