/*
 * Puts a real editor page on screen and lets a test drive it as an operator would. Before each
 * test, `EditorFixture` shows an active window holding a page stack; `open()` then pushes a new
 * editor, which the other helpers reach through the window or the `editor` pointer. Actions for a
 * sheet or dialog are queued with `onSheet()` or `onDialog()` before the click that opens it, as
 * `addThrough()` does. Results are read back from the local store, from the requests the fake
 * player received, or from the snack bar.
 */
#pragma once

// What the programme editor's tests share: a window with a page stack, the
// fake platform and a fake player, item makers and the helpers that drive
// the sheets and dialogs the editor opens.

#include "models/module_items.h"
#include "screens/item_editor_table.h"
#include "screens/playlist_editor_screen.h"
#include "widgets/send_button.h"
#include "services/local_store.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "support/test_platform.h"
#include "ui/bottom_sheet.h"
#include "ui/circular_progress.h"
#include "ui/floating_action_button.h"
#include "ui/lazy_row_list.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/page_stack.h"
#include "ui/snack_bar.h"
#include "ui/ui_test_helpers.h"
#include "widgets/add_item_sheet.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <type_traits>

namespace editortest {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

inline PlaylistItem textItem(const QString& id, qint64 seconds = 10)
{
    return PlaylistItem::text({.id = id, .durationSec = seconds, .text = QStringLiteral("Annonce ") + id});
}

// Photos given the same `group` carry one batch id. With no `path`, `photo("a")` points to
// "/tmp/a.jpg", a file this helper does not create.
inline PlaylistItem photo(const QString& id, std::optional<QString> group = std::nullopt,
                          const QString& path = QString())
{
    return PlaylistItem::image({.id = id,
                                .durationSec = 5,
                                .localFilePath = path.isEmpty() ? QStringLiteral("/tmp/") + id + QStringLiteral(".jpg")
                                                                : path,
                                .batchGroupId = std::move(group)});
}

// Without `seconds` the item has no duration at all, which is not the same as a duration of 0.
inline PlaylistItem video(const QString& id, std::optional<qint64> seconds = std::nullopt)
{
    return PlaylistItem(PlaylistItem::Fields{.id = id,
                                             .type = PlaylistItemType::video,
                                             .durationSec = seconds,
                                             .fit = QStringLiteral("cover"),
                                             .transition = QStringLiteral("none"),
                                             .localFilePath = QStringLiteral("/tmp/") + id + QStringLiteral(".mp4")});
}

// The local id is the same for every call, so two programmes made here differ by name and items
// but not by id.
inline SavedPlaylist programme(const QList<PlaylistItem>& items, const QString& name = QStringLiteral("Accueil"))
{
    return SavedPlaylist({.localId = QStringLiteral("prog-1"), .name = name, .loop = false, .items = items,
                          .theme = QStringLiteral("blanc")});
}

inline QStringList idsOf(const QList<PlaylistItem>& items)
{
    QStringList ids;
    for (const PlaylistItem& item : items)
        ids << item.id();
    return ids;
}

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack(window.get());
        layout->addWidget(stack);
        stack->setRoot(new QWidget);
        window->resize(900, 900);
        window->show();
        window->activateWindow();
        // Key presses and focus checks need an active window. A failed assertion here makes
        // GoogleTest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override
    {
        // The window goes while the platform and the fake player, which are members, still exist.
        // The two resets below clear static state that would otherwise reach the next test.
        window.reset();
        uitest::flushDeletes();
        ItemEditorTable::clearTestOpeners();
        AddItemSheet::lastOpenCategory().reset();
    }

    // Each call makes another editor and points `editor` at it; a page opened earlier stays on the
    // stack until it is popped.
    PlaylistEditorScreen* open(std::optional<SavedPlaylist> playlist = std::nullopt,
                               std::optional<Device> device = std::nullopt)
    {
        editor = new PlaylistEditorScreen(std::move(playlist), std::move(device));
        stack->push(editor);
        // The short lists of these tests get every row's tiles, in view or not.
        editor->listView()->makeAllRows();
        return editor;
    }

    Device player(const QString& name = QStringLiteral("Accueil"), std::optional<QString> screenType = {}) const
    {
        Device d;
        // The id follows the name: `player("Hall")` is "dev-Hall", so two players need different
        // names to be told apart.
        d.id = QStringLiteral("dev-") + name;
        d.name = name;
        d.ip = FakePlayer::address();
        d.port = fakePlayer.playerPort();
        d.screenType = std::move(screenType);
        return d;
    }

    void makeDoubleSided()
    {
        // Starts from the default info so that only the face count differs.
        Json info = FakePlayer::defaultInfo();
        info["faceCount"] = 2;
        fakePlayer.setInfo(info);
    }

    // Read through a new `LocalStore`, so a test compares what was stored, not the items the
    // editor holds.
    QList<SavedPlaylist> storedPlaylists() { return runTask(LocalStore().loadPlaylists()); }
    void storeDevices(const QList<Device>& devices) { runTask(LocalStore().saveDevices(devices)); }

    QList<FakeHttpServer::Request> uploads() const
    {
        QList<FakeHttpServer::Request> result;
        for (const auto& r : fakePlayer.requests())
            if (r.path == QStringLiteral("/playlist"))
                result << r;
        return result;
    }

    // A file with some bytes in the test's own folder.
    // A photo, video or document the operator picked. Kept in the media
    // folder (in a folder of its own, apart from the editors' copies), since
    // only files of that folder are sent.
    QString makeFile(const QString& name, const QByteArray& bytes)
    {
        const QString folder = platform.mediaDir() + QStringLiteral("/picked");
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name;
        // Writing under a name already used replaces the earlier content. The file is closed when
        // `file` goes out of scope, so its bytes are written by the time the caller has the path.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Empty both when there is no bar and when the current one is closed.
    QString snackText() const
    {
        SnackBar* bar = SnackBar::current(window.get());
        return bar && !bar->isClosed() ? bar->text() : QString();
    }

    BottomSheet* visibleSheet() const
    {
        // Hidden sheets may still be children of the window, hence the visibility test.
        for (BottomSheet* sheet : window->findChildren<BottomSheet*>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }

    // Runs `action` on the sheet once one is shown.
    void onSheet(std::function<void(BottomSheet*)> action)
    {
        // The sheet is looked up again when the action runs, so no pointer is kept from the time
        // of queuing.
        uitest::when([this] { return visibleSheet() != nullptr; },
                     [this, action = std::move(action)] { action(visibleSheet()); });
    }

    // Runs `action` on the modal dialog of that class once one is shown.
    template <typename Dialog = MessageDialog>
    static void onDialog(std::type_identity_t<std::function<void(Dialog*)>> action)
    {
        // A modal widget of another class gives null, so the wait goes on. `type_identity_t` in
        // the signature keeps `Dialog` from being deduced, which lets callers pass a plain lambda.
        const auto shown = [] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            return dialog && dialog->isVisible() ? dialog : nullptr;
        };
        uitest::when([shown] { return shown() != nullptr; },
                     [shown, action = std::move(action)] { action(shown()); });
    }

    static void clickRow(QWidget* root, const QString& title)
    {
        for (ListRow* row : root->findChildren<ListRow*>()) {
            if (row->isVisible() && (row->title() == title || row->accessibleName() == title)) {
                QTest::mouseClick(row, Qt::LeftButton);
                // Stops at the first match: the click may change the rows, and the list being
                // walked was taken before it.
                return;
            }
        }
        ADD_FAILURE() << "no row " << title.toStdString();
    }

    // Clicks the add button and chooses `choice` in the add-item sheet.
    void addThrough(AddItemChoice choice, const QString& search)
    {
        // Captured by value, since the action may run after `addThrough()` has returned.
        onSheet([choice, search](BottomSheet* sheet) {
            auto* content = sheet->findChild<AddItemSheet*>();
            ASSERT_TRUE(content);
            // The search comes before the entries are read, so the lines looked through are those
            // present once the text is set.
            content->searchField()->setText(search);
            for (QAbstractButton* line : content->entryLines()) {
                if (line->property("choice").toInt() == int(choice)) {
                    QTest::mouseClick(line, Qt::LeftButton);
                    return;
                }
            }
            ADD_FAILURE() << "no entry " << addItemChoiceName(choice).toStdString();
        });
        QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    }

    // Declared first, so it is built before the other members and destroyed after them.
    TestPlatform platform;
    FakePlayer fakePlayer;
    QTemporaryDir files;
    std::unique_ptr<QWidget> window;
    PageStack* stack = nullptr;
    // Becomes null by itself when the page is deleted, for example after it is popped.
    QPointer<PlaylistEditorScreen> editor;
};

}  // namespace editortest
