#include "support/app_window.h"

#include "app_main.h"
#include "models/saved_playlist.h"
#include "services/local_store.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "vorlane_tamblorin_app.h"

#include <QTest>
#include <QVBoxLayout>

AppWindow::AppWindow(const FakePlayer& player, const QString& programme, QSize size)
{
    device_.id = QStringLiteral("accueil-1");
    device_.name = QStringLiteral("Accueil");
    device_.ip = FakePlayer::address();
    device_.port = player.playerPort();
    LocalStore store;
    runTask(store.upsertDevice(device_));
    runTask(store.upsertPlaylist(SavedPlaylist({.localId = QStringLiteral("p-1"), .name = programme})));

    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* container = new QWidget(window_.get());
    layout->addWidget(container);
    appMain(container);
    window_->resize(size);
    window_->show();
    QTest::qWaitForWindowExposed(window_.get());
    app_ = window_->findChild<VorlaneTamblorinApp*>();
}

AppWindow::~AppWindow() = default;
