// Saves pictures of the legal board editor's four tabs, in the application's
// own window content and theme, into the folder named by
// VT_LEGAL_SCREENSHOT_DIR (scripts/screenshot.sh legal); skipped without it.

#include "app_main.h"
#include "editors/legal_board/legal_alerts_screen.h"
#include "editors/legal_board/legal_board_editor_screen.h"
#include "editors/legal_board/legal_documents_tab.h"
#include "editors/legal_board/legal_mail_settings_screen.h"
#include "editors/legal_board/legal_rubrics_tab.h"
#include "support/coro_test_helpers.h"
#include "support/test_clock.h"
#include "support/test_platform.h"
#include "ui/page_stack.h"
#include "ui/ui_test_helpers.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The item is taken by value so that it lives in the coroutine's own frame. `context` is a bare
// pointer and must outlive the task.
QCoro::Task<void> openEditor(QWidget* context, PlaylistItem item)
{
    co_await LegalBoardEditorScreen::open(context, std::move(item));
}

// Keeps just the rubric's id, and derives the kind from the end of the file name:
// "legal_doc_a.pdf" gives "pdf", "legal_doc_c.jpg" gives "image". The comparison is
// case-sensitive.
LegalDocument document(const QString& id, const LegalRubric& rubric, const QString& title, QDateTime start,
                       std::optional<QDate> lastDay, const QString& fileName, qint64 size)
{
    return LegalDocument{.id = id, .rubricId = rubric.id, .title = title, .publishedAt = start, .lastDay = lastDay,
                         .fileName = fileName,
                         .kind = fileName.endsWith(QLatin1String(".pdf")) ? QStringLiteral("pdf") : QStringLiteral("image"),
                         .sizeBytes = size};
}

TEST(LegalBoardScreenshot, SavesTheFourTabs)
{
    const QString target = qEnvironmentVariable("VT_LEGAL_SCREENSHOT_DIR");
    if (target.isEmpty())
        FAIL() << "VT_LEGAL_SCREENSHOT_DIR names the folder of the pictures";
    QDir().mkpath(target);

    TestPlatform platform;
    TestClock clock;
    clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
    QTemporaryDir dir;
    QImage logo(120, 60, QImage::Format_RGB32);
    logo.fill(QColor(0x2C, 0x5D, 0x8A));
    QPainter painter(&logo);
    painter.setPen(Qt::white);
    painter.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("MAIRIE"));
    // Ending the painter before the save makes sure the drawing is finished when the image is
    // written.
    painter.end();
    logo.save(dir.filePath(QStringLiteral("legal_logo_1.png")));

    LegalBoardConfig board = LegalBoardConfig::withDefaults();
    board.communeName = QStringLiteral("Ville de Bouillargues");
    board.logoFileName = QStringLiteral("legal_logo_1.png");
    // The key must equal `logoFileName`: the board names the logo by it, and this map gives the
    // path on disk.
    board.files[QStringLiteral("legal_logo_1.png")] = dir.filePath(QStringLiteral("legal_logo_1.png"));
    board.weatherEnabled = true;
    board.weatherCity = QStringLiteral("Bouillargues,FR");
    board.tickerMode = QStringLiteral("rss");
    board.idleSwitchMin = 5;
    LegalRubric deces;
    deces.id = QStringLiteral("sub-deces");
    deces.name = QStringLiteral("Décès");
    deces.picto = QStringLiteral("tulipe");
    deces.color = QStringLiteral("#5F7180");
    deces.defaultDuration = QStringLiteral("15d");
    deces.parentId = board.rubrics.at(0).id;
    // Inserting at 1 puts the sub-rubric right behind its parent and moves the later defaults down
    // by one. The documents below therefore mean the new rubric by `at(1)` and the former second
    // default by `at(2)`.
    board.rubrics.insert(1, deces);
    const QDateTime start(QDate(2026, 3, 2), QTime(8, 0));
    // Against the clock's 10 March, d1 has two days left, d2 ended on the 5th, d3 starts on the
    // 20th and d4 has no last day, so the pictures show one document in each situation. d2 starts
    // 40 days before 2 March, on 21 January.
    board.documents = {
        document(QStringLiteral("d1"), board.rubrics.at(0), QStringLiteral("Publication de mariage Martin – Roux"), start,
                 QDate(2026, 3, 12), QStringLiteral("legal_doc_a.pdf"), 184000),
        document(QStringLiteral("d2"), board.rubrics.at(2), QStringLiteral("Permis de construire PC 030 047 26"),
                 start.addDays(-40), QDate(2026, 3, 5), QStringLiteral("legal_doc_b.pdf"), 2400000),
        document(QStringLiteral("d3"), board.rubrics.at(2), QStringLiteral("Déclaration préalable DP 26 0012"),
                 QDateTime(QDate(2026, 3, 20), QTime(8, 0)), QDate(2026, 5, 20), QStringLiteral("legal_doc_c.jpg"),
                 650000),
        document(QStringLiteral("d4"), board.rubrics.at(1), QStringLiteral("Avis de décès"), start, std::nullopt,
                 QStringLiteral("legal_doc_d.pdf"), 90000),
    };

    // Declared after the platform, the clock and the folder, so it is destroyed before them.
    QWidget window;
    window.resize(900, 860);
    appMain(&window);
    window.show();
    PageStack* stack = window.findChild<PageStack*>();
    ASSERT_TRUE(stack);
    // The task is held in a local for as long as the editor is open. It is declared after the
    // window and so goes before it.
    QCoro::Task<void> task = openEditor(stack->root(), board.toItem(QStringLiteral("legal-1")));
    // The stored board is read first, away from the window's thread.
    EXPECT_TRUE(waitUntil([&] { return qobject_cast<LegalBoardEditorScreen*>(stack->top()) != nullptr; }));
    // The wait above merely records a failure and goes on, so the cast is made again and the
    // assertion stops the test if the editor never came.
    auto* editor = qobject_cast<LegalBoardEditorScreen*>(stack->top());
    ASSERT_TRUE(editor);
    // Each rubric's folder is marked open first and the editor refreshed afterwards, so that the
    // first pictures show the documents inside.
    for (const LegalRubric& r : editor->board().rubrics)
        editor->openFolders().insert(r.id);
    editor->refresh();
    const QStringList names{"rubriques", "documents", "mise-en-page", "reglages"};
    // The bound must match `names`, which supplies the file names from "legal-1-rubriques.png" to
    // "legal-4-reglages.png". Events run for a moment after each switch so that the tab is laid
    // out and painted before the grab.
    for (int i = 0; i < 4; ++i) {
        editor->tabs()->setCurrentIndex(i);
        processEventsFor(300ms);
        EXPECT_TRUE(window.grab().save(QDir(target).filePath(QStringLiteral("legal-%1-%2.png").arg(i + 1).arg(names.at(i)))));
    }
    // The rubric and document dialogs, over the editor.
    const auto grabDialog = [&](const QString& name) {
        // This has to be armed before the dialog opens. The inner function runs after `grabDialog`
        // has returned, so it holds its own copy of `name`.
        uitest::whenModal([&, name](QWidget* modal) {
            processEventsFor(200ms);
            EXPECT_TRUE(modal->grab().save(QDir(target).filePath(name)));
            // Rejecting leaves the board unchanged, which the closing step at the end of the test
            // relies on.
            qobject_cast<QDialog*>(modal)->reject();
        });
    };
    grabDialog(QStringLiteral("legal-5-rubrique.png"));
    editor->rubricsTab()->editRubric(editor->board().rubrics.at(2));
    EXPECT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    processEventsFor(100ms);
    grabDialog(QStringLiteral("legal-6-document.png"));
    editor->documentsTab()->editDocument(editor->board().documents.at(2));
    EXPECT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    processEventsFor(100ms);

    // The players' mail and alert pages, without a stored player.
    const auto grabPage = [&](LegalPlayersPage* page, const QString& name) {
        // The page is pictured once its loading has ended, then left again. Waiting for the editor
        // to be on top makes the next push start from the same place.
        stack->push(page);
        EXPECT_TRUE(waitUntil([page] { return !page->isLoading(); }));
        processEventsFor(300ms);
        EXPECT_TRUE(window.grab().save(QDir(target).filePath(name)));
        stack->back();
        EXPECT_TRUE(waitUntil([&] { return stack->top() == editor; }));
    };
    grabPage(new LegalMailSettingsScreen, QStringLiteral("legal-7-messagerie.png"));
    grabPage(new LegalAlertsScreen(QStringLiteral("Ville de Bouillargues")), QStringLiteral("legal-8-alertes.png"));

    stack->back();  // nothing changed: the page closes at once
    EXPECT_TRUE(waitUntil([&] { return stack->top() == stack->root(); }));
    window.close();
    // Runs the pending deferred deletions while the window and the test platform still exist.
    uitest::flushDeletes();
}

}  // namespace
