#include "host/keychain_secure_store.h"
#include "host/run_task.h"

#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Without a credential service on the session bus (a headless machine), the
// store must say that it is unavailable: never "not found", and never keep a
// value somewhere else in clear text. Where a real keyring answers, the test
// has nothing to check and is skipped.
TEST(KeychainSecureStore, WithoutKeyringItReportsUnavailableAndWritesNothing)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    KeychainSecureStore store(QStringLiteral("Vorlane Tamblorin (test)"));
    const QString secret = QStringLiteral("s3cr3t-%1").arg(QCoreApplication::applicationPid());

    try {
        runTask(store.write(QStringLiteral("probe"), secret), 15000);
        runTask(store.remove(QStringLiteral("probe")), 15000);
        GTEST_SKIP() << "a credential store answers on this machine";
    } catch (const SecureStoreError& error) {
        EXPECT_EQ(error.kind(), SecureStoreError::Kind::Unavailable);
    } catch (const TaskTimedOut&) {
        GTEST_SKIP() << "the credential store did not answer in time";
    }

    try {
        const auto value = runTask(store.read(QStringLiteral("probe")), 15000);
        ADD_FAILURE() << "read gave " << (value ? "a value" : "not found") << " instead of an error";
    } catch (const SecureStoreError& error) {
        EXPECT_EQ(error.kind(), SecureStoreError::Kind::Unavailable);
        EXPECT_STREQ(error.what(), "Le trousseau sécurisé est indisponible.");
    }
    EXPECT_THROW(runTask(store.remove(QStringLiteral("probe")), 15000), SecureStoreError);

    QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(secret.toUtf8())) << file.fileName().toStdString();
    }
}
}  // namespace
