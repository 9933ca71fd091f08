// The end of the desktop session (SIGTERM), a terminal's Ctrl+C (SIGINT) or
// its closing (SIGHUP): the application ends through its normal quit, asks
// nothing (nobody is there to answer), and what was asked of the stored
// lists just before is written.

#include "host/main_window_fixture.h"

#include "editors/clock_item_dialog.h"
#include "host/main_window.h"
#include "screens/playlist_editor_screen.h"
#include "services/local_store.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "support/test_platform.h"
#include "ui/page_stack.h"
#include "ui/ui_test_helpers.h"
#include "vorlane_tamblorin_app.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <memory>
#include <optional>

#include <signal.h>
#include <unistd.h>

namespace {

using Json = nlohmann::ordered_json;

class SessionEndTest : public ::testing::TestWithParam<int>, public MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openWindow());
        window->endOnSignals();
    }

    void TearDown() override { closeWindow(); }

    // The stored list as it is on the store now, read without the event loop.
    Json stored(const QString& key)
    {
        const std::optional<QByteArray> text = platform->preferences().readDocument(key);
        return text ? Json::parse(text->cbegin(), text->cend()) : Json();
    }

    static QCoro::Task<void> openClockEditor(QWidget* context) { co_await ClockItemDialog::show(context); }
};

TEST_P(SessionEndTest, EndsWithoutAskingAndWritesWhatWasGathered)
{
    const int signal = GetParam();
    // Unsaved work in the programme editor and in an item editor over it:
    // nothing may wait for an answer now.
    auto* editor = new PlaylistEditorScreen(std::nullopt, std::nullopt);
    app->pageStack()->push(editor);
    QTest::keyClicks(editor->nameField(), QStringLiteral("Soiree"));
    tasks.push_back(openClockEditor(editor));
    ClockItemDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = window->findChild<ClockItemDialog*>()) && dialog->isVisible(); }));
    dialog->durationField()->selectAll();
    QTest::keyClicks(dialog->durationField(), QStringLiteral("12"));
    ASSERT_TRUE(dialog->hasUnsavedChanges());
    // A write under way, slow on the disk, and a player's answer gathered
    // for the next write, the moment the signal comes.
    platform->preferences().setDocumentWriteDelay(300);
    std::optional<QCoro::Task<void>> saving;
    std::optional<QCoro::Task<bool>> answer;
    QTimer::singleShot(0, qApp, [&] {
        saving.emplace(LocalStore().upsertPlaylist(SavedPlaylist({.localId = "p-2", .name = "Fermeture"})));
        answer.emplace(LocalStore().updateDeviceIfPresent(device.id, [](Device& stored) {
            stored.screenType = QStringLiteral("tv");
        }));
        ::kill(::getpid(), signal);
    });
    // Returns once the application has quit.
    QCoreApplication::exec();

    const Json devices = stored(LocalStore::devicesKey);
    ASSERT_TRUE(devices.is_array());
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]["screenType"], "tv");
    const Json programmes = stored(LocalStore::playlistsKey);
    ASSERT_TRUE(programmes.is_array());
    ASSERT_EQ(programmes.size(), 1u);
    EXPECT_EQ(programmes[0]["name"], "Fermeture");
    // Closed without a question: the window and the editor are gone.
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEndTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == SIGTERM ? "SIGTERM" : info.param == SIGINT ? "SIGINT" : "SIGHUP";
                         });

}  // namespace
