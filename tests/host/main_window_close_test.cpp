// Closing the main window while work would be lost: the programme editor,
// the legal board page, the sheets drawn inside the window and the dialogs
// over it holding changes, and a sending under way. The window is the real
// one, with the whole application in it, and it is closed as a desktop closes
// it: a close event from the window system.

#include "host/main_window_fixture.h"

#include "editors/birthday_person_dialog.h"
#include "editors/birthdays_dialog.h"
#include "editors/clock_item_dialog.h"
#include "editors/legal_board/legal_board_editor_screen.h"
#include "editors/legal_board/legal_document_dialog.h"
#include "editors/legal_board/legal_documents_tab.h"
#include "editors/legal_board/legal_rubric_dialog.h"
#include "editors/legal_board/legal_rubrics_tab.h"
#include "host/main_window.h"
#include "models/legal_board_config.h"
#include "models/saved_playlist.h"
#include "screens/playlist_editor_screen.h"
#include "screens/schedule_screen.h"
#include "services/local_store.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "support/test_platform.h"
#include "ui/bottom_sheet.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/page_stack.h"
#include "ui/progress_dialog.h"
#include "ui/switch_row.h"
#include "ui/ui_test_helpers.h"
#include "vorlane_tamblorin_app.h"
#include "widgets/overlay_settings_sheet.h"
#include "widgets/send_button.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <qpa/qwindowsysteminterface.h>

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

class MainWindowCloseTest : public ::testing::Test, public MainWindowFixture {
public:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openWindow());
        programme = SavedPlaylist({.localId = QStringLiteral("p-1"),
                                   .name = QStringLiteral("Matinée"),
                                   .items = {PlaylistItem::text({.id = QStringLiteral("t-1"),
                                                                 .durationSec = 6,
                                                                 .text = QStringLiteral("Bonjour")})}});
        runTask(LocalStore().upsertPlaylist(*programme));
        // As the application reads it back.
        programme = storedProgrammes().value(0, *programme);
    }

    void TearDown() override { closeWindow(); }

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

    // Closes the window as the desktop does (its close button, the window
    // manager's request): a close event delivered through the window system.
    void closeFromDesktop()
    {
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window->windowHandle());
        QCoreApplication::processEvents();
    }

    // What the desktop sends to quit the application.
    static void quitFromDesktop()
    {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
    }

    enum class By { desktopClose, quit };

    // Closes the window from the desktop (or quits); the question it asked
    // (none when it closed at once or refused the close), answered with
    // `answer`.
    std::optional<Question> closeAnswering(const QString& answer, By by = By::desktopClose)
    {
        if (by == By::desktopClose)
            closeFromDesktop();
        else
            quitFromDesktop();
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
        // The answer acted on: a new close asks again.
        EXPECT_TRUE(waitUntil([&] { return !window->isAskingBeforeClosing(); }));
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

    // The sheet shown inside the window, if any.
    BottomSheet* shownSheet() const
    {
        for (BottomSheet* sheet : window->findChildren<BottomSheet*>()) {
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }

    // The dialog of that class that holds the window now.
    template <class Dialog>
    static Dialog* waitForDialog()
    {
        Dialog* dialog = nullptr;
        waitUntil([&] {
            dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            return dialog && dialog->isVisible();
        });
        return dialog;
    }

    // The schedule page of the stored player, with the stored programme in it.
    ScheduleScreen* openSchedule()
    {
        LocalStore store;
        runTask(store.upsertSchedule(DeviceSchedule(device.id, {programme->localId()})));
        auto* page = new ScheduleScreen(device);
        stack()->push(page);
        waitUntil([page] { return !page->isLoading(); });
        return page;
    }

    static QCoro::Task<void> openBirthdays(QWidget* context)
    {
        co_await BirthdaysDialog::show(context, std::nullopt, false);
    }

    QTemporaryDir files;

    std::optional<SavedPlaylist> programme;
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
        {"schedule's slot sheet",
         [](MainWindowCloseTest& t) -> std::pair<QString, std::function<void()>> {
             ScheduleScreen* schedule = t.openSchedule();
             EXPECT_TRUE(schedule && !schedule->isLoading());
             QTest::mouseClick(schedule->addSlotButton(), Qt::LeftButton);
             EXPECT_TRUE(waitUntil([&t] { return t.shownSheet() != nullptr; }));
             QPointer<BottomSheet> sheet = t.shownSheet();
             auto* label = sheet ? sheet->findChild<QLineEdit*>(QStringLiteral("label")) : nullptr;
             EXPECT_TRUE(label);
             if (label)
                 type(label, QStringLiteral("Happy hour"));
             return {QStringLiteral("Les modifications de la planification de « Accueil » seront perdues."),
                     [&t, sheet, label] {
                         ASSERT_TRUE(sheet);
                         EXPECT_TRUE(sheet->isVisible());
                         EXPECT_EQ(t.shownSheet(), sheet.data());
                         EXPECT_EQ(label->text(), QStringLiteral("Happy hour"));
                     }};
         }},
        {"programme's overlay sheet",
         [](MainWindowCloseTest& t) -> std::pair<QString, std::function<void()>> {
             PlaylistEditorScreen* editor = t.openProgrammeEditor();
             QTest::mouseClick(editor->overlayRow(), Qt::LeftButton);
             EXPECT_TRUE(waitUntil([&t] { return t.shownSheet() != nullptr; }));
             QPointer<OverlaySettingsSheet> form =
                 t.shownSheet() ? t.shownSheet()->findChild<OverlaySettingsSheet*>() : nullptr;
             EXPECT_TRUE(form);
             if (form)
                 QTest::mouseClick(form->enabledSwitch(), Qt::LeftButton);
             const bool enabled = form && form->overlayEnabled();
             return {QStringLiteral("Les modifications du programme « Matinée » seront perdues."),
                     [&t, form, editor, enabled] {
                         ASSERT_TRUE(form);
                         EXPECT_TRUE(form->isVisible());
                         EXPECT_EQ(form->overlayEnabled(), enabled);
                         EXPECT_EQ(t.stack()->top(), editor);
                         EXPECT_FALSE(editor->overlay().enabled == enabled) << "not taken into the programme";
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

INSTANTIATE_TEST_SUITE_P(Places, CloseWithChangesTest, ::testing::Range(0, 4));

TEST_F(MainWindowCloseTest, NothingChangedClosesAtOnce)
{
    // Each place opened and left as it was, the slot sheet too.
    PlaylistEditorScreen* editor = openProgrammeEditor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(openLegal(LegalBoardConfig::withDefaults().toItem(QStringLiteral("b"))));
    ScheduleScreen* schedule = openSchedule();
    QTest::mouseClick(schedule->addSlotButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shownSheet() != nullptr; }));

    const std::optional<Question> asked = closeAnswering(QStringLiteral("Quitter"));
    EXPECT_FALSE(asked.has_value()) << asked->title.toStdString() << " / " << asked->text.toStdString();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowCloseTest, QuittingWithAnUntouchedItemEditorAsksNothing)
{
    openProgrammeEditor();
    QPointer<ClockItemDialog> dialog = openItemEditor();
    ASSERT_TRUE(dialog);

    // The quit goes through, from the application's own event loop, which
    // it ends; a question would end the loop with 1 instead.
    QString asked;
    QTimer::singleShot(0, qApp, [&] {
        quitFromDesktop();
        if (MessageDialog* question = shownQuestion()) {
            asked = question->textLabel()->text();
            QCoreApplication::exit(1);
        }
    });
    EXPECT_EQ(QCoreApplication::exec(), 0) << asked.toStdString();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(!dialog || !dialog->isVisible());
}

// One dialog over the window holding what the operator typed.
struct HeldDialog {
    const char* name;
    // What a quit asks then: the title, and the line of the page that opened
    // the dialog.
    const char* quitTitle;
    const char* quitLine;
    // Opens the dialog and types in it; gives the dialog and a check that
    // what was typed is still there.
    std::function<std::pair<QPointer<QWidget>, std::function<void()>>(MainWindowCloseTest&)> open;
};

class CloseUnderADialogTest : public MainWindowCloseTest, public ::testing::WithParamInterface<int> {
public:
    static std::vector<HeldDialog> dialogs();
};

std::vector<HeldDialog> CloseUnderADialogTest::dialogs()
{
    using Opened = std::pair<QPointer<QWidget>, std::function<void()>>;
    return {
        {"item editor", "Quitter sans enregistrer ?",
         "Les modifications en cours dans « Ajouter une horloge » seront perdues.",
         [](MainWindowCloseTest& t) -> Opened {
             t.openProgrammeEditor();
             ClockItemDialog* dialog = t.openItemEditor();
             if (!dialog)
                 return {};
             dialog->durationField()->selectAll();
             QTest::keyClicks(dialog->durationField(), QStringLiteral("12"));
             return {dialog, [dialog] { EXPECT_EQ(dialog->durationField()->text(), QStringLiteral("12")); }};
         }},
        {"birthday person editor", "Quitter sans enregistrer ?",
         "Les modifications en cours dans « Ajouter : Anniversaires » seront perdues.",
         [](MainWindowCloseTest& t) -> Opened {
             t.openProgrammeEditor();
             t.tasks.push_back(openBirthdays(t.stack()->top()));
             auto* birthdays = waitForDialog<BirthdaysDialog>();
             if (!birthdays)
                 return {};
             QTest::mouseClick(birthdays->addPersonButton(), Qt::LeftButton);
             auto* person = waitForDialog<BirthdayPersonDialog>();
             if (!person)
                 return {};
             type(person->nameField(), QStringLiteral("Lina"));
             return {person, [person, birthdays] {
                         EXPECT_EQ(person->nameField()->text(), QStringLiteral("Lina"));
                         EXPECT_TRUE(birthdays->isVisible());
                     }};
         }},
        {"legal rubric dialog", "Quitter sans enregistrer ?", "Les modifications de l'Affichage légal seront perdues.",
         [](MainWindowCloseTest& t) -> Opened {
             LegalBoardEditorScreen* legal = t.openLegal(LegalBoardConfig::withDefaults().toItem(QStringLiteral("b")));
             if (!legal)
                 return {};
             legal->tabs()->setCurrentIndex(0);
             QTest::mouseClick(legal->rubricsTab()->newRubricButton(), Qt::LeftButton);
             auto* rubric = waitForDialog<LegalRubricDialog>();
             if (!rubric)
                 return {};
             type(rubric->nameField(), QStringLiteral("Urbanisme"));
             return {rubric, [rubric] { EXPECT_EQ(rubric->nameField()->text(), QStringLiteral("Urbanisme")); }};
         }},
        {"legal document dialog", "Quitter sans enregistrer ?",
         "Les modifications de l'Affichage légal seront perdues.",
         [](MainWindowCloseTest& t) -> Opened {
             LegalBoardEditorScreen* legal = t.openLegal(LegalBoardConfig::withDefaults().toItem(QStringLiteral("b")));
             if (!legal)
                 return {};
             legal->tabs()->setCurrentIndex(1);
             QFile pdf(t.files.filePath(QStringLiteral("arrete.pdf")));
             EXPECT_TRUE(pdf.open(QIODevice::WriteOnly));
             pdf.write(QByteArray("%PDF-1.4\n") + QByteArray(1000, 'x'));
             pdf.close();
             t.platform->filePicker().enqueuePaths({pdf.fileName()});
             QTest::mouseClick(legal->documentsTab()->depositButton(), Qt::LeftButton);
             auto* document = waitForDialog<LegalDocumentDialog>();
             if (!document)
                 return {};
             document->titleField()->selectAll();
             QTest::keyClicks(document->titleField(), QStringLiteral("Arrete du maire"));
             return {document,
                     [document] { EXPECT_EQ(document->titleField()->text(), QStringLiteral("Arrete du maire")); }};
         }},
        {"sending progress", "Arrêter et quitter ?",
         "Envoi à « Accueil » en cours : quitter maintenant l'arrête avant la fin.",
         [](MainWindowCloseTest& t) -> Opened {
             FakeHttpServer::Reply silent;
             silent.neverAnswer = true;
             t.player.setReply("POST", "/playlist", silent);
             PlaylistEditorScreen* editor = t.openProgrammeEditor(t.device);
             QTest::mouseClick(editor->sendButton(), Qt::LeftButton);
             ProgressDialog* progress = nullptr;
             waitUntil([&] {
                 progress = t.window->findChild<ProgressDialog*>();
                 return progress && progress->isVisible() && t.player.requestCount() >= 2;
             });
             return {progress, [editor] { EXPECT_TRUE(editor->isSending()); }};
         }},
    };
}

// A desktop's close of a window that a dialog holds is refused: nothing is
// asked, nothing goes, the dialog stays with what was typed in it.
TEST_P(CloseUnderADialogTest, TheDesktopsCloseDoesNothing)
{
    const HeldDialog held = dialogs().at(GetParam());
    SCOPED_TRACE(held.name);
    const auto [dialog, intact] = held.open(*this);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->isVisible());

    closeFromDesktop();
    EXPECT_EQ(shownQuestion(), nullptr);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), dialog.data());
    intact();
}

// A quit reaches the dialog: it asks first, with the line of the page that
// opened the dialog, and "Rester" keeps the dialog with what it holds.
TEST_P(CloseUnderADialogTest, AQuitAsksWithThePagesLine)
{
    const HeldDialog held = dialogs().at(GetParam());
    SCOPED_TRACE(held.name);
    const auto [dialog, intact] = held.open(*this);
    ASSERT_TRUE(dialog);

    const std::optional<Question> asked = closeAnswering(QStringLiteral("Rester"), By::quit);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title, QString::fromUtf8(held.quitTitle));
    EXPECT_EQ(asked->text, QString::fromUtf8(held.quitLine));
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    intact();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, CloseUnderADialogTest, ::testing::Range(0, 5));

// Quitting asks before any dialog goes: "Rester" keeps the item editor with
// what was typed in it; "Quitter" closes everything.
TEST_F(MainWindowCloseTest, QuittingWithAnItemEditorOpenAsksBeforeClosingIt)
{
    openProgrammeEditor();
    ClockItemDialog* dialog = openItemEditor();
    ASSERT_TRUE(dialog);
    dialog->durationField()->selectAll();
    QTest::keyClicks(dialog->durationField(), QStringLiteral("12"));
    QPointer<ClockItemDialog> open(dialog);

    const std::optional<Question> asked = closeAnswering(QStringLiteral("Rester"), By::quit);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title, QStringLiteral("Quitter sans enregistrer ?"));
    EXPECT_EQ(asked->text, QStringLiteral("Les modifications en cours dans « Ajouter une horloge » seront perdues."));
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->isVisible());
    EXPECT_EQ(open->durationField()->text(), QStringLiteral("12"));

    ASSERT_TRUE(closeAnswering(QStringLiteral("Quitter"), By::quit));
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    expectNothingStored();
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
    quitFromDesktop();
    MessageDialog* asked = shownQuestion();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->titleLabel()->text(), QStringLiteral("Quitter sans enregistrer ?"));
    QTest::mouseClick(asked->button(QStringLiteral("Rester")), Qt::LeftButton);
    // The loops keep running: the quit was refused.
    ASSERT_TRUE(waitUntil([] { return shownQuestion() == nullptr; }));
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

// The sending's progress holds the window: only a quit reaches it.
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

    const std::optional<Question> asked = closeAnswering(QStringLiteral("Rester"), By::quit);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title, QStringLiteral("Arrêter et quitter ?"));
    EXPECT_EQ(asked->text, QStringLiteral("Envoi à « Accueil » en cours : quitter maintenant l'arrête avant la fin."));
    EXPECT_EQ(asked->buttons, (QStringList{"Rester", "Quitter"}));
    // The sending goes on.
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(editor->isSending());
    EXPECT_EQ(stack()->top(), editor);

    ASSERT_TRUE(closeAnswering(QStringLiteral("Quitter"), By::quit));
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
}

}  // namespace
