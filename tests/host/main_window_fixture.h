#pragma once

// The real main window with the whole application in it, over the fake
// platform, and one stored player answering from a fake player.

#include "app_main.h"
#include "host/main_window.h"
#include "models/device.h"
#include "services/local_store.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "support/test_platform.h"
#include "ui/ui_test_helpers.h"
#include "vorlane_tamblorin_app.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class MainWindowFixture {
public:
    // Call from the test's SetUp(), under ASSERT_NO_FATAL_FAILURE.
    void openWindow()
    {
        // Only the window's own behaviour is looked at: the test's event
        // loops must not end with it.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        window = std::make_unique<MainWindow>([this](QWidget* container) {
            // Over the host's plug-ins: the fakes.
            platform = std::make_unique<TestPlatform>();
            appMain(container);
        });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        app = window->findChild<VorlaneTamblorinApp*>();
        ASSERT_TRUE(app);

        device.id = QStringLiteral("accueil-1");
        device.name = QStringLiteral("Accueil");
        device.ip = FakePlayer::address();
        device.port = player.playerPort();
        runTask(LocalStore().upsertDevice(device));
    }

    // Call from the test's TearDown().
    void closeWindow()
    {
        window.reset();
        uitest::flushDeletes();
        tasks.clear();
        platform.reset();
    }

    std::unique_ptr<TestPlatform> platform;
    FakePlayer player;
    std::unique_ptr<MainWindow> window;
    VorlaneTamblorinApp* app = nullptr;
    Device device;
    std::vector<QCoro::Task<void>> tasks;
};
