#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

// Raised when the secure store cannot do what was asked. A missing entry is not
// an error: reading it gives none, removing it does nothing.
class SecureStoreError : public std::runtime_error {
public:
    enum class Kind {
        Unavailable,   // no credential store on this machine, or it cannot be reached
        AccessDenied,  // the store refused access (locked, or the operator declined)
    };

    explicit SecureStoreError(Kind kind);

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// The platform's credential store for confidential values (link secrets). It
// never falls back to clear-text storage: when it cannot keep a value safely,
// the call fails with SecureStoreError.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};
