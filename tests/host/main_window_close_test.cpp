// Closing the main window while work would be lost: the programme editor,
// the legal board page and an item editor holding changes, and a sending
// under way. The window is the real one, with the whole application in it.

#include "app_main.h"
#include "editors/clock_item_dialog.h"
#include "editors/legal_board/legal_board_editor_screen.h"
#include "host/main_window.h"
#include "models/legal_board_config.h"
#include "models/saved_playlist.h"
#include "screens/playlist_editor_screen.h"
#include "services/local_store.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "support/test_platform.h"
#include "ui/icon_button.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/page_stack.h"
#include "ui/progress_dialog.h"
#include "ui/ui_test_helpers.h"
#include "vorlane_tamblorin_app.h"
#include "widgets/send_button.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct Question {
    QString title;
    QString text;
    QStringList buttons;
};

class MainWindowCloseTest : public ::testing::Test {
public:
    void SetUp() override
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
        programme = SavedPlaylist({.localId = QStringLiteral("p-1"),
                                   .name = QStringLiteral("Matinée"),
                                   .items = {PlaylistItem::text({.id = QStringLiteral("t-1"),
                                                                 .durationSec = 6,
                                                                 .text = QStringLiteral("Bonjour")})}});
        LocalStore store;
        runTask(store.upsertDevice(device));
        runTask(store.upsertPlaylist(*programme));
        // As the application reads it back.
        programme = storedProgrammes().value(0, *programme);
    }

    void TearDown() override
    {
        window.reset();
        uitest::flushDeletes();
        tasks.clear();
        platform.reset();
    }

    PageStack* stack() const { return app->pageStack(); }

    // The question of the window's close shown now, if any.
    static MessageDialog* shownQuestion()
    {
        auto* dialog = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return nullptr;
        const QString title = dialog->titleLabel()->text();
        return title == QStringLiteral("Quitter sans enregistrer ?") || title == QStringLiteral("Arrêter et quitter ?")
            ? dialog
            : nullptr;
    }

    // Closes the window as its close button does; the question it asked (none
    // when it closed at once), answered with `answer`.
    std::optional<Question> closeAnswering(const QString& answer)
    {
        window->close();
        MessageDialog* dialog = shownQuestion();
        if (!dialog)
            return std::nullopt;
        Question asked{dialog->titleLabel()->text(), dialog->textLabel()->text(), {}};
        for (MaterialButton* button : dialog->findChildren<MaterialButton*>())
            asked.buttons << button->text();
        EXPECT_TRUE(window->isVisible()) << "the window waits for the answer";
        MaterialButton* chosen = dialog->button(answer);
        EXPECT_TRUE(chosen) << answer.toStdString();
        if (chosen)
            QTest::mouseClick(chosen, Qt::LeftButton);
        processEventsFor(50ms);
        return asked;
    }

    QList<SavedPlaylist> storedProgrammes()
    {
        LocalStore store;
        return runTask(store.loadPlaylists());
    }

    void expectNothingStored()
    {
        const QList<SavedPlaylist> now = storedProgrammes();
        ASSERT_EQ(now.size(), 1);
        EXPECT_TRUE(now.first().sameContentAs(*programme));
    }

    PlaylistEditorScreen* openProgrammeEditor(std::optional<Device> to = std::nullopt)
    {
        auto* editor = new PlaylistEditorScreen(programme, std::move(to));
        stack()->push(editor);
        return editor;
    }

    static QCoro::Task<void> openLegalBoard(QWidget* context, std::optional<PlaylistItem> item)
    {
        co_await LegalBoardEditorScreen::open(context, std::move(item));
    }

    LegalBoardEditorScreen* openLegal(std::optional<PlaylistItem> item)
    {
        tasks.push_back(openLegalBoard(stack()->top(), std::move(item)));
        // A stored board is read off the window's thread before its page is pushed.
        LegalBoardEditorScreen* page = nullptr;
        waitUntil([&] { return (page = qobject_cast<LegalBoardEditorScreen*>(stack()->top())) != nullptr; });
        return page;
    }

    static QCoro::Task<void> openClockEditor(QWidget* context)
    {
        co_await ClockItemDialog::show(context);
    }

    ClockItemDialog* openItemEditor()
    {
        tasks.push_back(openClockEditor(stack()->top()));
        ClockItemDialog* dialog = nullptr;
        waitUntil([&] { return (dialog = window->findChild<ClockItemDialog*>()) && dialog->isVisible(); });
        return dialog;
    }

    static void type(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->end(false);
        QTest::keyClicks(field, text);
    }

    std::unique_ptr<TestPlatform> platform;
    FakePlayer player;
    std::unique_ptr<MainWindow> window;
    VorlaneTamblorinApp* app = nullptr;
    Device device;
    std::optional<SavedPlaylist> programme;
    std::vector<QCoro::Task<void>> tasks;
};

// One place holding changes: how to open it and change it, what the question
// says about it and how to tell that it is intact.
struct Place {
    const char* name;
    // Opens the place and changes something; gives the line the question
    // shows and a check that everything is still as it was left.
    std::function<std::pair<QString, std::function<void()>>(MainWindowCloseTest&)> change;
};

class CloseWithChangesTest : public MainWindowCloseTest, public ::testing::WithParamInterface<int> {
public:
    static std::vector<Place> places();
};

std::vector<Place> CloseWithChangesTest::places()
{
    return {
        {"programme editor",
         [](MainWindowCloseTest& t) -> std::pair<QString, std::function<void()>> {
             PlaylistEditorScreen* editor = t.openProgrammeEditor();
             type(editor->nameField(), QStringLiteral(" du soir"));
             QPointer<PlaylistEditorScreen> page(editor);
             return {QStringLiteral("Les modifications du programme « Matinée du soir » seront perdues."), [&t, page] {
                         ASSERT_TRUE(page);
                         EXPECT_EQ(t.stack()->top(), page.data());
                         EXPECT_EQ(page->nameField()->text(), QStringLiteral("Matinée du soir"));
                         EXPECT_EQ(page->items().size(), 1);
                     }};
         }},
        {"legal board page",
         [](MainWindowCloseTest& t) -> std::pair<QString, std::function<void()>> {
             LegalBoardEditorScreen* legal = t.openLegal(LegalBoardConfig::withDefaults().toItem(QStringLiteral("b")));
             EXPECT_TRUE(legal);
             legal->tabs()->setCurrentIndex(2);
             type(legal->communeField(), QStringLiteral("Ville d'Exemple"));
             QPointer<LegalBoardEditorScreen> page(legal);
             return {QStringLiteral("Les modifications de l'Affichage légal seront perdues."), [&t, page] {
                         ASSERT_TRUE(page);
                         EXPECT_EQ(t.stack()->top(), page.data());
                         EXPECT_EQ(page->communeField()->text(), QStringLiteral("Ville d'Exemple"));
                         EXPECT_TRUE(page->isDirty());
                     }};
         }},
        {"item editor",
         [](MainWindowCloseTest& t) -> std::pair<QString, std::function<void()>> {
             t.openProgrammeEditor();
             ClockItemDialog* dialog = t.openItemEditor();
             EXPECT_TRUE(dialog);
             dialog->durationField()->selectAll();
             QTest::keyClicks(dialog->durationField(), QStringLiteral("12"));
             QPointer<ClockItemDialog> open(dialog);
             return {QStringLiteral("Les modifications en cours dans « Ajouter une horloge » seront perdues."),
                     [open] {
                         ASSERT_TRUE(open);
                         EXPECT_TRUE(open->isVisible());
                         EXPECT_EQ(open->durationField()->text(), QStringLiteral("12"));
                     }};
         }},
    };
}

TEST_P(CloseWithChangesTest, ResterKeepsEverythingAndQuitterClosesWithoutStoring)
{
    const Place place = places().at(GetParam());
    SCOPED_TRACE(place.name);
    const auto [line, intact] = place.change(*this);

    // Staying: the window and the page stay as they were.
    const std::optional<Question> asked = closeAnswering(QStringLiteral("Rester"));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title, QStringLiteral("Quitter sans enregistrer ?"));
    EXPECT_EQ(asked->text, line);
    EXPECT_EQ(asked->buttons, (QStringList{"Rester", "Quitter"}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(shownQuestion(), nullptr);
    intact();

    // Leaving: the window closes and nothing is stored.
    const std::optional<Question> again = closeAnswering(QStringLiteral("Quitter"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text, line);
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    expectNothingStored();
}

INSTANTIATE_TEST_SUITE_P(Places, CloseWithChangesTest, ::testing::Range(0, 3));

TEST_F(MainWindowCloseTest, NothingChangedClosesAtOnce)
{
    // Each place opened and left as it was.
    PlaylistEditorScreen* editor = openProgrammeEditor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(openLegal(LegalBoardConfig::withDefaults().toItem(QStringLiteral("b"))));
    ASSERT_TRUE(openItemEditor());
    processEventsFor(100ms);

    const std::optional<Question> asked = closeAnswering(QStringLiteral("Quitter"));
    EXPECT_FALSE(asked.has_value()) << asked->title.toStdString() << " / " << asked->text.toStdString();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowCloseTest, OneQuestionNamesEveryPageWithChanges)
{
    PlaylistEditorScreen* editor = openProgrammeEditor();
    type(editor->nameField(), QStringLiteral(" du soir"));
    // A new board holds changes from the start.
    ASSERT_TRUE(openLegal(std::nullopt));

    const std::optional<Question> asked = closeAnswering(QStringLiteral("Quitter"));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title, QStringLiteral("Quitter sans enregistrer ?"));
    EXPECT_EQ(asked->text.split(QLatin1Char('\n')),
              (QStringList{"Les modifications du programme « Matinée du soir » seront perdues.",
                           "Les modifications de l'Affichage légal seront perdues."}))
        << asked->text.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(shownQuestion(), nullptr) << "asked once";
}

TEST_F(MainWindowCloseTest, QuittingAsksTooAndResterKeepsTheApplicationRunning)
{
    PlaylistEditorScreen* editor = openProgrammeEditor();
    type(editor->nameField(), QStringLiteral(" du soir"));

    // What the desktop sends to quit the application: every window is asked
    // to close first.
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
    MessageDialog* asked = shownQuestion();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->titleLabel()->text(), QStringLiteral("Quitter sans enregistrer ?"));
    QTest::mouseClick(asked->button(QStringLiteral("Rester")), Qt::LeftButton);
    // The loops keep running: the quit was refused.
    processEventsFor(50ms);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("Matinée du soir"));
}

TEST_F(MainWindowCloseTest, ASavedProgrammeIsNoLongerAskedAbout)
{
    PlaylistEditorScreen* editor = openProgrammeEditor();
    type(editor->nameField(), QStringLiteral(" du soir"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        const QList<SavedPlaylist> stored = storedProgrammes();
        return !stored.isEmpty() && stored.first().name() == QStringLiteral("Matinée du soir");
    }));
    processEventsFor(50ms);

    EXPECT_FALSE(closeAnswering(QStringLiteral("Quitter")).has_value());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowCloseTest, ASendingUnderWayIsNotCutSilently)
{
    FakeHttpServer::Reply silent;
    silent.neverAnswer = true;
    player.setReply("POST", "/playlist", silent);
    PlaylistEditorScreen* editor = openProgrammeEditor(device);
    QTest::mouseClick(editor->sendButton(), Qt::LeftButton);
    ProgressDialog* progress = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        progress = window->findChild<ProgressDialog*>();
        return progress && progress->isVisible() && player.requestCount() >= 2;
    }));

    const std::optional<Question> asked = closeAnswering(QStringLiteral("Rester"));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title, QStringLiteral("Arrêter et quitter ?"));
    EXPECT_EQ(asked->text, QStringLiteral("Envoi à « Accueil » en cours : quitter maintenant l'arrête avant la fin."));
    EXPECT_EQ(asked->buttons, (QStringList{"Rester", "Quitter"}));
    // The sending goes on.
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(editor->isSending());
    EXPECT_EQ(stack()->top(), editor);

    ASSERT_TRUE(closeAnswering(QStringLiteral("Quitter")));
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
}

}  // namespace
