// How long the window's thread stays away from its event loop (the longest
// gap between two turns, bench/event_loop_gap.h) in the programme screens,
// each flow beside the same flow on a short list:
// - the programme editor on 500 photos (each its own row, each with its
//   picture on disk): opened, scrolled fast to the end and back, left; beside
//   5 photos;
// - the programmes tab with 2,000 stored programmes: switched to and scrolled
//   fast; back to the list from the editor after a save; a programme removed
//   through its actions and the confirmation; beside 20 programmes.
// Target: no gap of 50 ms or more; the ratios show how the gaps grow with the
// lists.

#include "models/saved_playlist.h"
#include "screens/playlist_editor_screen.h"
#include "screens/programmes_tab.h"
#include "services/local_store.h"
#include "ui/bottom_sheet.h"
#include "ui/card.h"
#include "ui/icon_button.h"
#include "ui/lazy_row_list.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/page_stack.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <memory>
#include <string>

#include "bench_support.h"
#include "event_loop_gap.h"
#include "sample_programmes.h"

namespace {

// The event loop run for `ms` milliseconds, or until `done` answers true,
// inside exec() as in the application, so that widgets deleted later are
// deleted (processEvents() from outside any loop leaves them be).
void runLoop(int ms, const std::function<bool()>& done = {})
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done && done())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
}

// A window showing `page` alone, at the size of a laptop's screen.
std::unique_ptr<QWidget> windowWith(QWidget* page)
{
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    window->resize(1180, 800);
    window->show();
    return window;
}

// The longest gap of each flow of a run, in milliseconds, in the order of
// the flows' names; empty when the run failed.
using Gaps = QList<double>;

// The worst gaps of the runs, with the long list and with the short one.
struct Worst {
    Gaps large;
    Gaps small;

    void add(const Gaps& l, const Gaps& s)
    {
        const auto keep = [](Gaps& worst, const Gaps& run) {
            worst.resize(std::max(worst.size(), run.size()));
            for (int i = 0; i < run.size(); ++i)
                worst[i] = std::max(worst[i], run[i]);
        };
        keep(large, l);
        keep(small, s);
    }

    // "<flow>_<large>_gap_ms" (target under 50), "<flow>_<small>_gap_ms" and
    // their ratio "<flow>_vs_<small>".
    void report(benchmark::State& state, const QList<std::string>& flows, const std::string& l,
                const std::string& s) const
    {
        for (int i = 0; i < flows.size() && i < large.size() && i < small.size(); ++i) {
            state.counters[flows[i] + "_" + l + "_gap_ms"] = large[i];
            state.counters[flows[i] + "_" + s + "_gap_ms"] = small[i];
            state.counters[flows[i] + "_vs_" + s] = large[i] / std::max(small[i], 0.001);
        }
    }
};

// A programme of `count` photos, none in a batch, each its own small JPEG.
SavedPlaylist photoProgramme(const BenchStore& bench, int count)
{
    QList<PlaylistItem> items;
    for (int i = 0; i < count; ++i) {
        const QString path = bench.path(QStringLiteral("photo-%1-%2.jpg").arg(count).arg(i));
        QImage image(480, 320, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
        QPainter(&image).fillRect(40, 40, 200, 120, QColor::fromHsv((i * 91) % 360, 200, 120));
        image.save(path, "JPG", 85);
        items.append(PlaylistItem::image({.id = QStringLiteral("photo-%1").arg(i), .durationSec = 8,
                                          .localFilePath = path}));
    }
    return SavedPlaylist({.localId = QStringLiteral("photos-%1").arg(count),
                          .name = QStringLiteral("Photos"),
                          .items = items});
}

// Scrolls the list to its end and back, a screenful and a half per turn of
// about a frame, as a flick of the wheel does.
void scrollFast(QScrollArea* area)
{
    QScrollBar* bar = area->verticalScrollBar();
    const int step = std::max(1, bar->pageStep() * 3 / 2);
    for (int value = 0; value < bar->maximum(); value += step) {
        bar->setValue(value);
        runLoop(16);
    }
    for (int value = bar->maximum(); value > 0; value -= step) {
        bar->setValue(value);
        runLoop(16);
    }
    bar->setValue(0);
    runLoop(200);
}

// Pushes the editor on a page stack and waits until its rows in view are
// made and drawn, scrolls it fast, then pops it and waits until it is
// deleted: the gaps of opening, scrolling and leaving.
Gaps editorGaps(const SavedPlaylist& programme)
{
    auto* stack = new PageStack;
    stack->setRoot(new QWidget);
    const auto window = windowWith(stack);
    runLoop(100);

    EventLoopGapMeter meter;
    meter.start();
    QPointer<PlaylistEditorScreen> editor = new PlaylistEditorScreen(programme, std::nullopt);
    stack->push(editor);
    runLoop(10000, [&] { return !editor->listView()->isMaking(); });
    runLoop(300);
    const double open = meter.longestGapMs();

    meter.start();
    scrollFast(editor->listView());
    runLoop(10000, [&] { return !editor->listView()->isMaking(); });
    const double scroll = meter.longestGapMs();

    meter.start();
    stack->popPage(editor);
    runLoop(10000, [&] { return editor.isNull(); });
    runLoop(100);
    const double leave = meter.longestGapMs();
    meter.stop();
    return {open, scroll, leave};
}

void BM_ProgrammeEditorOpenScrollAndLeave(benchmark::State& state)
{
    BenchStore bench;
    const SavedPlaylist large = photoProgramme(bench, 500);
    const SavedPlaylist small = photoProgramme(bench, 5);
    // The first window of the process loads fonts and styles: not measured.
    editorGaps(small);
    Worst worst;
    for (auto _ : state) {
        const Gaps s = editorGaps(small);
        const Gaps l = editorGaps(large);
        worst.add(l, s);
        state.SetIterationTime((l.at(0) + l.at(1) + l.at(2)) / 1000.0);
    }
    worst.report(state, {"open", "scroll", "leave"}, "500", "5");
}
BENCHMARK(BM_ProgrammeEditorOpenScrollAndLeave)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The programmes tab beside another page, its list read; then the switch to
// it, and a fast scroll to the end and back (a screenful and a half per turn):
// the gaps of both.
Gaps tabGaps(std::string& failure)
{
    auto* pages = new QStackedWidget;
    pages->addWidget(new QWidget);
    auto* tab = new ProgrammesTab;
    pages->addWidget(tab);
    const auto window = windowWith(pages);
    runLoop(120000, [&] { return !tab->isLoading(); });
    if (tab->isLoading()) {
        failure = "the list was not read in time";
        return {};
    }
    runLoop(200);

    EventLoopGapMeter meter;
    meter.start();
    pages->setCurrentWidget(tab);
    runLoop(300);
    const double switchTo = meter.longestGapMs();

    meter.start();
    scrollFast(tab->listPage());
    const double scroll = meter.longestGapMs();
    meter.stop();
    return {switchTo, scroll};
}

// The flows of `gapsOf` with 2,000 stored programmes beside 20 (a first run
// with 20 not measured), three times: the worst gaps of each.
void benchTab(benchmark::State& state, const QList<std::string>& flows,
              const std::function<Gaps(std::string& failure)>& gapsOf)
{
    BenchStore bench;
    const QList<SavedPlaylist> large = samplePlaylists(2000, 50);
    const QList<SavedPlaylist> small = samplePlaylists(20, 50);
    const auto measure = [&](const QList<SavedPlaylist>& list, Gaps& gaps) {
        if (const auto stored = waitForOutcome(LocalStore().savePlaylists(list)); !stored.ok()) {
            state.SkipWithError(stored.failure.c_str());
            return false;
        }
        std::string failure;
        gaps = gapsOf(failure);
        if (gaps.isEmpty())
            state.SkipWithError(failure.c_str());
        return !gaps.isEmpty();
    };
    Gaps warm;
    if (!measure(small, warm))
        return;
    Worst worst;
    for (auto _ : state) {
        Gaps s, l;
        if (!measure(small, s) || !measure(large, l))
            return;
        worst.add(l, s);
        state.SetIterationTime(std::accumulate(l.cbegin(), l.cend(), 0.0) / 1000.0);
    }
    worst.report(state, flows, "2000", "20");
}

void BM_ProgrammesTabSwitchAndScroll(benchmark::State& state)
{
    benchTab(state, {"switch", "scroll"}, tabGaps);
}
BENCHMARK(BM_ProgrammesTabSwitchAndScroll)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);


// The visible sheet or dialog of that class, or null.
template<class Dialog>
Dialog* shown()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<Dialog*>(window); dialog && dialog->isVisible())
            return dialog;
        for (Dialog* dialog : window->findChildren<Dialog*>()) {
            if (dialog->isVisible())
                return dialog;
        }
    }
    return nullptr;
}

// Taps the first card and chooses `action` in its sheet; false when the
// sheet or the row did not come.
bool actOnFirstCard(ProgrammesTab* tab, const QString& action)
{
    auto* list = static_cast<ScrollingRowList*>(tab->listPage());
    auto* card = qobject_cast<Card*>(list->rowWidget(0));
    if (!card)
        return false;
    card->click();
    if (!EventLoopGapMeter::spinUntil([] { return shown<BottomSheet>() != nullptr; }, 10000))
        return false;
    for (ListRow* row : shown<BottomSheet>()->findChildren<ListRow*>()) {
        if (row->title() == action) {
            row->click();
            return true;
        }
    }
    return false;
}

// The programmes tab as the root of a page stack, its list read: the editor
// opened on the first programme, saved, and left (the gap of going back to
// the list); then the first programme removed through its actions and the
// confirmation (the gap of the whole flow).
Gaps tabChangeGaps(std::string& failure)
{
    const auto fail = [&failure](const char* what) {
        failure = what;
        return Gaps();
    };
    auto* stack = new PageStack;
    auto* tab = new ProgrammesTab;
    stack->setRoot(tab);
    const auto window = windowWith(stack);
    runLoop(120000, [&] { return !tab->isLoading(); });
    if (tab->isLoading())
        return fail("the list was not read in time");
    auto* list = static_cast<ScrollingRowList*>(tab->listPage());
    runLoop(10000, [&] { return !list->isMaking(); });
    runLoop(200);

    if (!actOnFirstCard(tab, QStringLiteral("Modifier")))
        return fail("no \"Modifier\" in the actions");
    QPointer<PlaylistEditorScreen> editor;
    EventLoopGapMeter::spinUntil([&] {
        editor = qobject_cast<PlaylistEditorScreen*>(stack->top());
        return editor && !editor->listView()->isMaking();
    }, 10000);
    if (!editor)
        return fail("the editor did not open");
    editor->nameField()->setText(editor->nameField()->text() + QStringLiteral(" bis"));
    editor->saveButton()->click();
    runLoop(60000, [&] { return editor && !editor->isSaving(); });
    runLoop(200);

    EventLoopGapMeter meter;
    meter.start();
    stack->back();
    runLoop(10000, [&] { return stack->depth() == 1 && editor.isNull() && !list->isMaking(); });
    runLoop(300);
    const double back = meter.longestGapMs();
    if (stack->depth() != 1)
        return fail("the editor did not close");

    const qsizetype before = tab->playlists().size();
    meter.start();
    if (!actOnFirstCard(tab, QStringLiteral("Supprimer")))
        return fail("no \"Supprimer\" in the actions");
    if (!EventLoopGapMeter::spinUntil([] { return shown<MessageDialog>() != nullptr; }, 10000))
        return fail("no confirmation");
    shown<MessageDialog>()->button(QStringLiteral("Supprimer"))->click();
    runLoop(60000, [&] { return tab->playlists().size() < before && !list->isMaking(); });
    runLoop(300);
    const double removal = meter.longestGapMs();
    meter.stop();
    if (tab->playlists().size() >= before)
        return fail("the programme was not removed");
    return {back, removal};
}

void BM_ProgrammesTabBackToTheListAndRemoval(benchmark::State& state)
{
    benchTab(state, {"back", "remove"}, tabChangeGaps);
}
BENCHMARK(BM_ProgrammesTabBackToTheListAndRemoval)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
