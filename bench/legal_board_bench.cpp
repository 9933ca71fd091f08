// The legal board editor page on a large board (200 rubrics of 20 documents,
// one rubric in four a sub-folder), driven through its real widgets in a
// window: opening it, each kind of change (a rubric or a document added,
// edited, removed or moved, a setting), "Tout ouvrir", scrolling the
// documents page by page with every folder open, and typing in the commune
// name, the idle message and the document search with 150 and 600 documents
// in open folders and with every folder open. Each flow prints the longest gap between two turns of the window's
// event loop (target: under 50 ms), next to the same flow on a small board
// (six rubrics of two documents) and the ratio of the two.

#include "editors/legal_board/legal_board_editor_screen.h"
#include "editors/legal_board/legal_document_dialog.h"
#include "editors/legal_board/legal_documents_tab.h"
#include "editors/legal_board/legal_layout_tab.h"
#include "editors/legal_board/legal_rubric_dialog.h"
#include "editors/legal_board/legal_rubrics_tab.h"
#include "editors/legal_board/legal_settings_tab.h"
#include "support/legal_sample_board.h"
#include "support/test_clock.h"
#include "support/test_platform.h"
#include "ui/choice_chip.h"
#include "ui/lazy_row_list.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/page_stack.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "event_loop_gap.h"

namespace {

// Runs `action` on the event loop once `ready` gives a widget.
void whenShown(std::function<QWidget*()> ready, std::function<void(QWidget*)> action, int attempts = 2000)
{
    QTimer::singleShot(2, qApp, [ready = std::move(ready), action = std::move(action), attempts]() mutable {
        if (QWidget* w = ready())
            action(w);
        else if (attempts > 0)
            whenShown(std::move(ready), std::move(action), attempts - 1);
    });
}

template <typename D>
std::function<QWidget*()> modal()
{
    return []() -> QWidget* {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        return dialog && dialog->isVisible() ? dialog : nullptr;
    };
}

// Clicks the button of that text on the next message dialog.
void answer(const QString& text)
{
    whenShown(modal<MessageDialog>(), [text](QWidget* w) {
        if (MaterialButton* b = static_cast<MessageDialog*>(w)->button(text))
            QTest::mouseClick(b, Qt::LeftButton);
    });
}

// A built widget of that object name under `root` whose `key` property is
// `value` (the first when `value` is empty), shown on screen.
template <typename W = QWidget>
W* shownWidget(const QWidget* root, const QString& name, const char* key = nullptr, const QString& value = {})
{
    for (W* w : root->findChildren<W*>(name)) {
        if (!w->isVisible())
            continue;
        if (key && !value.isEmpty() && w->property(key).toString() != value)
            continue;
        return w;
    }
    return nullptr;
}

QAbstractButton* buttonNamed(const QWidget* root, const QString& name)
{
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if (b->accessibleName() == name || b->text() == name)
            return b;
    }
    return nullptr;
}

// One editor page in a window, with the fake platform and a fixed clock.
class Page {
public:
    explicit Page(const LegalBoardConfig& board) : board_(board)
    {
        ensureBenchApplication();
        clock_.set(QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
        auto* layout = new QVBoxLayout(&window_);
        layout->setContentsMargins(0, 0, 0, 0);
        stack_ = new PageStack(&window_);
        layout->addWidget(stack_);
        stack_->setRoot(new QWidget);
        window_.resize(1280, 900);
        window_.show();
        EventLoopGapMeter::spinFor(50);
    }
    ~Page()
    {
        // Closed without a question, so that the awaiting task ends.
        if (screen_)
            stack_->popPage(screen_);
        EventLoopGapMeter::spinFor(50);
    }

    // Opens the page on the board; the longest gap from the call until it is
    // shown and settled.
    double open()
    {
        PlaylistItem item = board_.toItem(QStringLiteral("board"));  // the programme editor holds it
        meter_.start();
        task_.emplace(LegalBoardEditorScreen::open(stack_->root(), std::move(item)));
        EventLoopGapMeter::spinUntil([this] { return qobject_cast<LegalBoardEditorScreen*>(stack_->top()); });
        screen_ = qobject_cast<LegalBoardEditorScreen*>(stack_->top());
        EventLoopGapMeter::spinFor(400);
        meter_.stop();
        return meter_.longestGapMs();
    }

    LegalBoardEditorScreen* screen() const { return screen_; }
    ScriptedFilePicker& filePicker() { return platform_.filePicker(); }
    QString makeFile(const QString& name, qint64 size)
    {
        const QString path = files_.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.resize(size);
        return path;
    }

    // Shows the tab at `index` and lets it settle (not measured).
    void showTab(int index)
    {
        screen_->tabs()->setCurrentIndex(index);
        EventLoopGapMeter::spinFor(150);
    }

    // Opens folders, in display order, until they hold at least `documents`.
    void openFolders(int documents)
    {
        const LegalBoardConfig& board = screen_->board();
        int held = 0;
        for (const LegalRubric& r : board.ordered()) {
            if (held >= documents)
                break;
            screen_->openFolders().insert(r.id);
            held += board.documentCount(r.id);
        }
        screen_->refresh();
        EventLoopGapMeter::spinFor(150);
    }

    // Opens every folder with "Tout ouvrir" and lets the lines settle (not
    // measured).
    void openAll()
    {
        LegalDocumentsTab* documents = screen_->documentsTab();
        QTest::mouseClick(documents->toggleAllButton(), Qt::LeftButton);
        EventLoopGapMeter::spinUntil([documents] { return !documents->folders()->isMaking(); });
        EventLoopGapMeter::spinFor(150);
    }

    // Scrolls the documents down by a page every 16 ms (as a held Page Down
    // key does) until the end or `pages` pages; the longest gap.
    double scrollDocuments(int pages)
    {
        LazyRowList* folders = screen_->documentsTab()->folders();
        QScrollBar* bar = nullptr;
        for (QWidget* p = folders->parentWidget(); p && !bar; p = p->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(p))
                bar = area->verticalScrollBar();
        }
        if (!bar)
            return -1;
        int turned = 0;
        QTimer tick;
        tick.setInterval(16);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            bar->setValue(bar->value() + bar->pageStep());
            if (++turned >= pages || bar->value() >= bar->maximum())
                tick.stop();
        });
        return measure([&] { tick.start(); },
                       [&] { return !tick.isActive() && !folders->isMaking(); });
    }

    // Runs `start`, then the event loop until `done` holds and for 150 ms
    // more; the longest gap, or -1 when `done` never held.
    double measure(const std::function<void()>& start, const std::function<bool()>& done)
    {
        meter_.start();
        start();
        const bool ok = EventLoopGapMeter::spinUntil(done, 30000);
        EventLoopGapMeter::spinFor(150);
        meter_.stop();
        return ok ? meter_.longestGapMs() : -1;
    }

    // Types `text` into `field` key by key (accented letters included), the
    // event loop running 20 ms after each key, then erases it the same way.
    double type(QWidget* field, const QString& text)
    {
        field->setFocus();
        EventLoopGapMeter::spinFor(20);
        meter_.start();
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
            EventLoopGapMeter::spinFor(20);
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            QTest::keyClick(field, Qt::Key_Backspace);
            EventLoopGapMeter::spinFor(20);
        }
        EventLoopGapMeter::spinFor(100);
        meter_.stop();
        return meter_.longestGapMs();
    }

private:
    TestPlatform platform_;
    TestClock clock_;
    QTemporaryDir files_;
    LegalBoardConfig board_;
    QWidget window_;
    PageStack* stack_ = nullptr;
    QPointer<LegalBoardEditorScreen> screen_;
    std::optional<QCoro::Task<std::optional<PlaylistItem>>> task_;
    EventLoopGapMeter meter_;
};

const LegalBoardConfig& largeBoard()
{
    static const LegalBoardConfig board = legalSampleBoard(200, 20);
    return board;
}

const LegalBoardConfig& smallBoard()
{
    static const LegalBoardConfig board = legalSampleBoard(6, 2);
    return board;
}

// One flow on a page: the longest gap it caused (-1 when it failed).
using Flow = std::function<double(Page&)>;

// Runs `flow` on a page opened on the large board, then on the small one;
// without a flow, the opening itself is measured.
void runFlow(benchmark::State& state, const Flow& flow)
{
    ensureBenchApplication();
    {
        // The first page of the process loads fonts and styles: not measured.
        Page warm(smallBoard());
        warm.open();
    }
    double worst = 0, worstSmall = 0, sum = 0;
    for (auto _ : state) {
        double large = 0, small = 0;
        {
            Page page(largeBoard());
            large = page.open();
            if (flow)
                large = flow(page);
        }
        {
            Page page(smallBoard());
            small = page.open();
            if (flow)
                small = flow(page);
        }
        if (large < 0 || small < 0) {
            state.SkipWithError("the flow did not complete");
            return;
        }
        worst = std::max(worst, large);
        worstSmall = std::max(worstSmall, small);
        sum += large;
        state.SetIterationTime(large / 1000.0);
    }
    state.counters["gap_ms"] = worst;  // target: under 50
    state.counters["mean_gap_ms"] = sum / double(state.iterations());
    state.counters["small_gap_ms"] = worstSmall;
    state.counters["vs_small"] = worstSmall > 0 ? worst / worstSmall : 0;
}

#define LEGAL_FLOW(name, ...)                                                  \
    void name(benchmark::State& state) { runFlow(state, __VA_ARGS__); }      \
    BENCHMARK(name)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond)

// Clicks `button` on the first `rowName` line shown under `tab`, answers the
// question by the button of the same text, and waits until `count` has lost one.
double removeFlow(Page& page, QWidget* tab, const QString& rowName, const QString& button,
                  const std::function<qsizetype()>& count)
{
    QWidget* row = shownWidget(tab, rowName);
    QAbstractButton* remove = row ? buttonNamed(row, button) : nullptr;
    if (!remove)
        return -1.0;
    const qsizetype before = count();
    return page.measure(
        [&] {
            answer(button);
            QTest::mouseClick(remove, Qt::LeftButton);
        },
        [&] { return count() == before - 1; });
}

// ---- Opening -------------------------------------------------------------------

void BM_LegalBoardOpen(benchmark::State& state)
{
    runFlow(state, {});
}
BENCHMARK(BM_LegalBoardOpen)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Rubrics -------------------------------------------------------------------

LEGAL_FLOW(BM_LegalBoardAddRubric, [](Page& page) {
    LegalBoardEditorScreen* screen = page.screen();
    const qsizetype before = screen->board().rubrics.size();
    return page.measure(
        [&] {
            whenShown(modal<LegalRubricDialog>(), [](QWidget* w) {
                auto* dialog = static_cast<LegalRubricDialog*>(w);
                dialog->nameField()->setText(QStringLiteral("Travaux de voirie"));
                QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            });
            QTest::mouseClick(screen->rubricsTab()->newRubricButton(), Qt::LeftButton);
        },
        [&] { return screen->board().rubrics.size() == before + 1; });
});

LEGAL_FLOW(BM_LegalBoardEditRubric, [](Page& page) {
    LegalBoardEditorScreen* screen = page.screen();
    QWidget* row = shownWidget(screen->rubricsTab(), QStringLiteral("rubricRow"));
    QAbstractButton* edit = row ? buttonNamed(row, QStringLiteral("Modifier")) : nullptr;
    if (!edit)
        return -1.0;
    return page.measure(
        [&] {
            whenShown(modal<LegalRubricDialog>(), [](QWidget* w) {
                auto* dialog = static_cast<LegalRubricDialog*>(w);
                dialog->nameField()->setText(QStringLiteral("Rubrique renommée"));
                QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            });
            QTest::mouseClick(edit, Qt::LeftButton);
        },
        [&] { return screen->board().rubrics.first().name == QStringLiteral("Rubrique renommée"); });
});

LEGAL_FLOW(BM_LegalBoardRemoveRubric, [](Page& page) {
    LegalBoardEditorScreen* screen = page.screen();
    return removeFlow(page, screen->rubricsTab(), QStringLiteral("rubricRow"), QStringLiteral("Supprimer"),
                      [screen] { return screen->board().rubrics.size(); });
});

LEGAL_FLOW(BM_LegalBoardMoveRubric, [](Page& page) {
    LegalBoardEditorScreen* screen = page.screen();
    QWidget* handle = shownWidget(screen->rubricsTab(), QStringLiteral("handle"));
    if (!handle)
        return -1.0;
    const QString first = screen->board().rubrics.first().id;
    handle->setFocus();
    return page.measure([&] { QTest::keyClick(handle, Qt::Key_Down); },
                        [&] { return screen->board().rubrics.first().id != first; });
});

// ---- Documents -----------------------------------------------------------------

LEGAL_FLOW(BM_LegalBoardAddDocument, [](Page& page) {
    LegalBoardEditorScreen* screen = page.screen();
    page.showTab(1);
    page.openFolders(150);
    const qsizetype before = screen->board().documents.size();
    page.filePicker().enqueuePaths({page.makeFile(QStringLiteral("arrete_2026_014.pdf"), 1000)});
    return page.measure(
        [&] {
            whenShown(modal<LegalDocumentDialog>(), [](QWidget* w) {
                QTest::mouseClick(static_cast<LegalDocumentDialog*>(w)->button(QStringLiteral("Ajouter")),
                                  Qt::LeftButton);
            });
            QTest::mouseClick(screen->documentsTab()->depositButton(), Qt::LeftButton);
        },
        [&] { return screen->board().documents.size() == before + 1; });
});

LEGAL_FLOW(BM_LegalBoardEditDocument, [](Page& page) {
    LegalBoardEditorScreen* screen = page.screen();
    page.showTab(1);
    page.openFolders(150);
    QWidget* row = shownWidget(screen->documentsTab(), QStringLiteral("documentRow"));
    if (!row)
        return -1.0;
    const QString id = row->property("documentId").toString();
    const auto titleOf = [screen, id] {
        for (const LegalDocument& d : screen->board().documents) {
            if (d.id == id)
                return d.title;
        }
        return QString();
    };
    return page.measure(
        [&] {
            whenShown(modal<LegalDocumentDialog>(), [](QWidget* w) {
                auto* dialog = static_cast<LegalDocumentDialog*>(w);
                dialog->titleField()->setText(QStringLiteral("Titre changé"));
                QTest::mouseClick(dialog->button(QStringLiteral("Enregistrer")), Qt::LeftButton);
            });
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 3, row->height() / 2));
        },
        [&] { return titleOf() == QStringLiteral("Titre changé"); });
});

LEGAL_FLOW(BM_LegalBoardRemoveDocument, [](Page& page) {
    LegalBoardEditorScreen* screen = page.screen();
    page.showTab(1);
    page.openFolders(150);
    return removeFlow(page, screen->documentsTab(), QStringLiteral("documentRow"), QStringLiteral("Retirer"),
                      [screen] { return screen->board().documents.size(); });
});

LEGAL_FLOW(BM_LegalBoardToggleFolder, [](Page& page) {
    LegalBoardEditorScreen* screen = page.screen();
    page.showTab(1);
    page.openFolders(150);
    QWidget* header = shownWidget(screen->documentsTab(), QStringLiteral("folderHeader"));
    if (!header)
        return -1.0;
    const QString id = header->property("rubricId").toString();
    const bool wasOpen = screen->openFolders().contains(id);
    header->setFocus();
    return page.measure([&] { QTest::keyClick(header, Qt::Key_Space); },
                        [&] { return screen->openFolders().contains(id) != wasOpen; });
});

LEGAL_FLOW(BM_LegalBoardOpenAllFolders, [](Page& page) {
    LegalBoardEditorScreen* screen = page.screen();
    page.showTab(1);
    LegalDocumentsTab* documents = screen->documentsTab();
    return page.measure([&] { QTest::mouseClick(documents->toggleAllButton(), Qt::LeftButton); },
                        [&] {
                            return documents->toggleAllButton()->text() == QStringLiteral("Tout fermer") &&
                                   !documents->folders()->isMaking();
                        });
});

LEGAL_FLOW(BM_LegalBoardScrollAllOpen, [](Page& page) {
    page.showTab(1);
    page.openAll();
    return page.scrollDocuments(60);
});

LEGAL_FLOW(BM_LegalBoardShowDocuments, [](Page& page) {
    LegalBoardEditorScreen* screen = page.screen();
    return page.measure([&] { screen->tabs()->setCurrentIndex(1); },
                        [&] { return shownWidget(screen->documentsTab(), QStringLiteral("folderHeader")) != nullptr; });
});

LEGAL_FLOW(BM_LegalBoardSave, [](Page& page) {
    LegalBoardEditorScreen* screen = page.screen();
    std::optional<PlaylistItem> saved;
    QObject::connect(screen, &LegalBoardEditorScreen::finished, screen,
                     [&saved](std::optional<PlaylistItem> item) { saved = std::move(item); });
    return page.measure([&] { QTest::mouseClick(screen->saveButton(), Qt::LeftButton); },
                        [&] { return saved.has_value(); });
});

// ---- Settings ------------------------------------------------------------------

LEGAL_FLOW(BM_LegalBoardChangeSetting, [](Page& page) {
    LegalBoardEditorScreen* screen = page.screen();
    page.showTab(3);
    return page.measure([&] { QTest::mouseClick(screen->settingsTab()->returnChip(120), Qt::LeftButton); },
                        [&] { return screen->board().inactivitySec == 120; });
});

// ---- Typing --------------------------------------------------------------------

LEGAL_FLOW(BM_LegalBoardTypeCommune, [](Page& page) {
    page.showTab(2);
    page.openFolders(600);
    return page.type(page.screen()->communeField(), QStringLiteral("Nîmes"));
});

LEGAL_FLOW(BM_LegalBoardTypeIdleMessage, [](Page& page) {
    page.showTab(3);
    page.openFolders(600);
    QTest::mouseClick(page.screen()->settingsTab()->idleChip(5), Qt::LeftButton);
    EventLoopGapMeter::spinFor(100);
    return page.type(page.screen()->idleMessageField(), QStringLiteral("Écran"));
});

void searchFlow(benchmark::State& state, int openDocuments)
{
    runFlow(state, [openDocuments](Page& page) {
        page.showTab(1);
        page.openFolders(openDocuments);
        return page.type(page.screen()->documentSearchField(), QStringLiteral("voirie"));
    });
}

void BM_LegalBoardSearch150(benchmark::State& state)
{
    searchFlow(state, 150);
}
BENCHMARK(BM_LegalBoardSearch150)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LegalBoardSearch600(benchmark::State& state)
{
    searchFlow(state, 600);
}
BENCHMARK(BM_LegalBoardSearch600)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

LEGAL_FLOW(BM_LegalBoardSearchAllOpen, [](Page& page) {
    page.showTab(1);
    page.openAll();
    return page.type(page.screen()->documentSearchField(), QStringLiteral("voirie"));
});

}  // namespace

