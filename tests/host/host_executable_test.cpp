#include "host/qsettings_preference_store.h"
#include "models/device.h"
#include "services/local_store.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>

#include <signal.h>

namespace {

using namespace std::chrono_literals;

QString program()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Vorlane_Tamblorin");
}

// The environment of a run in its own home folder.
QProcessEnvironment environmentIn(const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home.filePath(QStringLiteral("Documents")));
    return env;
}

// The real executable starts, opens its window with the application in it and
// keeps running until it is ended.
TEST(HostExecutable, StartsAndKeepsRunning)
{
    if (!QFileInfo(program()).isExecutable())
        GTEST_SKIP() << "the executable is not next to the tests";
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(environmentIn(home));
    process.start(program(), {});
    ASSERT_TRUE(process.waitForStarted(10000));
    EXPECT_FALSE(process.waitForFinished(3000)) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.state(), QProcess::Running);
    process.kill();
    process.waitForFinished(10000);
    EXPECT_FALSE(process.readAllStandardError().contains("Sanitizer"));
}

class HostExecutableSignal : public ::testing::TestWithParam<int> {};

// The end of the session, a Ctrl+C or a closed terminal ends the application
// through its normal quit: it returns from its event loop and exits with 0,
// instead of being killed by the signal.
TEST_P(HostExecutableSignal, EndsThroughTheNormalQuit)
{
    if (!QFileInfo(program()).isExecutable())
        GTEST_SKIP() << "the executable is not next to the tests";
    QTemporaryDir home;
    // One stored player: its check tells that the window is up.
    FakePlayer player;
    Device device;
    device.id = QStringLiteral("accueil-1");
    device.name = QStringLiteral("Accueil");
    device.ip = FakePlayer::address();
    device.port = player.playerPort();
    {
        QSettingsPreferenceStore store(home.filePath(QStringLiteral("data/Vorlane/Vorlane Tamblorin/preferences.ini")));
        const nlohmann::ordered_json list = nlohmann::ordered_json::array({device.toJson()});
        store.writeDocument(LocalStore::devicesKey, QByteArray::fromStdString(list.dump()));
    }

    QProcess process;
    process.setProcessEnvironment(environmentIn(home));
    process.start(program(), {});
    ASSERT_TRUE(process.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return player.requestCount() >= 1 || process.state() != QProcess::Running; },
                          std::chrono::seconds(60)));
    ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();

    ::kill(pid_t(process.processId()), GetParam());
    ASSERT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
    const QByteArray errors = process.readAllStandardError();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << errors.toStdString();
    EXPECT_FALSE(errors.contains("Sanitizer")) << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, HostExecutableSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == SIGTERM ? "SIGTERM" : info.param == SIGINT ? "SIGINT" : "SIGHUP";
                         });

}  // namespace
