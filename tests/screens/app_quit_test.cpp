// Quitting the application: what was asked of the stored lists just before is
// still written once the event loop has returned.

#include "services/local_store.h"
#include "support/app_window.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "support/test_platform.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>

namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

class AppQuitTest : public ::testing::Test {
protected:
    // Runs `beforeQuit` from the application's event loop, then quits it the
    // way closing the window does, and returns once the loop has returned.
    static void quitRightAfter(const std::function<void()>& beforeQuit)
    {
        QTimer::singleShot(0, qApp, [beforeQuit] {
            beforeQuit();
            QCoreApplication::quit();
        });
        QCoreApplication::exec();
    }

    // The stored list as it is on the store now, read without the event loop.
    Json stored(const QString& key)
    {
        const std::optional<QByteArray> text = platform.preferences().readDocument(key);
        return text ? Json::parse(text->cbegin(), text->cend()) : Json();
    }

    TestPlatform platform;
    FakePlayer player;
};

TEST_F(AppQuitTest, PlayerAnswersGatheredJustBeforeQuittingAreStored)
{
    AppWindow app(player, QStringLiteral("Accueil"), QSize(900, 700));
    processEventsFor(500ms);  // the first check of the players is over
    std::optional<QCoro::Task<bool>> change;
    quitRightAfter([&] {
        change.emplace(LocalStore().updateDeviceIfPresent(app.device().id, [](Device& device) {
            device.name = QStringLiteral("Hall d'entrée");
        }));
    });
    const Json devices = stored(LocalStore::devicesKey);
    ASSERT_TRUE(devices.is_array());
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]["name"], "Hall d'entrée");
}

TEST_F(AppQuitTest, AWriteUnderWayAtQuittingIsFinished)
{
    AppWindow app(player, QStringLiteral("Accueil"), QSize(900, 700));
    processEventsFor(500ms);
    platform.preferences().setDocumentWriteDelay(400);
    std::optional<QCoro::Task<void>> saving;
    quitRightAfter([&] {
        saving.emplace(LocalStore().upsertPlaylist(SavedPlaylist({.localId = "p-2", .name = "Fermeture"})));
    });
    const Json programmes = stored(LocalStore::playlistsKey);
    ASSERT_TRUE(programmes.is_array());
    ASSERT_EQ(programmes.size(), 2u);
    EXPECT_EQ(programmes[1]["name"], "Fermeture");
}

}  // namespace
