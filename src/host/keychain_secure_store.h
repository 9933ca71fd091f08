#pragma once

#include "platform/secure_store.h"

namespace QKeychain {
class Job;
}

// SecureStore over the system's credential store through QtKeychain, under the
// service name "Vorlane Tamblorin". It never falls back to a clear-text file.
class KeychainSecureStore : public SecureStore {
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("Vorlane Tamblorin"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    QString service() const { return service_; }

private:
    QString service_;
};
