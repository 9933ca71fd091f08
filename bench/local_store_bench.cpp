// The stored list of 2,000 programmes of 50 items through LocalStore (files
// on disk, worker threads), next to a plain dump to a file and a plain parse
// of the same JSON, on every core and pinned to two; and the first window of
// the programmes tab with that list stored, next to the same window with an
// empty store. Ratios: the store's time (and CPU time) over its peer's
// (target: at most 1.5), the loading's peak of resident memory over the plain
// parse's (target: at most 1.5), the window's time with 2,000 programmes over
// its time with none, and its absolute time (target: under 0.3 s, the list
// filling in after).

#include "models/saved_playlist.h"
#include "screens/programmes_tab.h"
#include "services/local_store.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "bench_support.h"
#include "sample_programmes.h"

namespace {

using Json = nlohmann::ordered_json;

const QList<SavedPlaylist>& largeList()
{
    static const QList<SavedPlaylist> list = samplePlaylists(2000, 50);
    return list;
}

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Saves and loads the list through LocalStore, next to a plain dump of the
// same JSON to a file (QSaveFile: written, flushed to disk with fdatasync,
// renamed) and a plain parse of it. With an argument, the whole process is
// pinned to that many cores first (as `taskset -c 0,1` does for 2).
void BM_StoredListSaveAndLoad(benchmark::State& state)
{
    BenchStore bench;
    const QList<SavedPlaylist>& list = largeList();
    Json document = Json::array();
    for (const SavedPlaylist& p : list)
        document.push_back(p.toJson());
    const QString plainPath = bench.path(QStringLiteral("plain.json"));
    std::optional<PinnedToCores> pinned;
    if (state.range(0) > 0) {
        pinned.emplace(int(state.range(0)));
        if (!pinned->ok()) {
            state.SkipWithError("the process could not be pinned to its first cores");
            return;
        }
    }

    double saveSeconds = 0, dumpSeconds = 0, loadSeconds = 0, parseSeconds = 0;
    double saveCpu = 0, dumpCpu = 0;
    qint64 loadPeak = 0, parsePeak = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        double cpu = processCpuSeconds();
        timer.start();
        const auto saved = waitForOutcome(LocalStore().savePlaylists(list));
        const double save = seconds(timer);
        saveCpu += processCpuSeconds() - cpu;
        if (!saved.ok()) {
            state.SkipWithError(saved.failure.c_str());
            return;
        }

        cpu = processCpuSeconds();
        timer.restart();
        {
            const std::string text = document.dump();
            QSaveFile file(plainPath);
            if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size())
                || !file.commit()) {
                state.SkipWithError("the plain dump could not be written");
                return;
            }
        }
        const double dump = seconds(timer);
        dumpCpu += processCpuSeconds() - cpu;

        qsizetype loaded = 0;
        qint64 peak = 0;
        {
            const ResidentPeak resident;
            timer.restart();
            QList<SavedPlaylist> read;
            const auto load = [&read]() -> QCoro::Task<void> {
                LocalStore store;
                read = co_await store.loadPlaylists();
            };
            const auto done = waitForOutcome(load());
            loaded = read.size();
            peak = resident.growth();
            if (!done.ok()) {
                state.SkipWithError(done.failure.c_str());
                return;
            }
        }
        const double loadTime = seconds(timer);
        loadPeak = std::max(loadPeak, peak);
        if (loaded != list.size()) {
            state.SkipWithError("the list read back is not whole");
            return;
        }

        {
            const ResidentPeak resident;
            timer.restart();
            QFile file(plainPath);
            if (!file.open(QIODevice::ReadOnly)) {
                state.SkipWithError("the plain dump could not be read");
                return;
            }
            const QByteArray bytes = file.readAll();
            const Json parsed = Json::parse(bytes.cbegin(), bytes.cend());
            benchmark::DoNotOptimize(parsed.size());
            parsePeak = std::max(parsePeak, resident.growth());
        }
        const double parse = seconds(timer);

        saveSeconds += save;
        dumpSeconds += dump;
        loadSeconds += loadTime;
        parseSeconds += parse;
        state.SetIterationTime(save + loadTime);
    }
    const double n = double(state.iterations());
    state.counters["save_s"] = saveSeconds / n;
    state.counters["dump_s"] = dumpSeconds / n;
    state.counters["load_s"] = loadSeconds / n;
    state.counters["parse_s"] = parseSeconds / n;
    state.counters["save_vs_dump"] = saveSeconds / dumpSeconds;       // target <= 1.5
    state.counters["save_cpu_vs_dump"] = saveCpu / dumpCpu;
    state.counters["load_vs_parse"] = loadSeconds / parseSeconds;     // target <= 1.5
    state.counters["load_MB"] = double(loadPeak) / 1e6;
    state.counters["parse_MB"] = double(parsePeak) / 1e6;
    state.counters["load_peak_vs_parse"] = double(loadPeak) / double(parsePeak);  // target <= 1.5
}
// 0: every core; 2: the process pinned to two cores.
BENCHMARK(BM_StoredListSaveAndLoad)->Arg(0)->Arg(2)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The programmes tab made and shown in a window until it is painted, then
// until its list is read and its first cards made.
struct WindowTimes {
    double shown = 0;
    double filled = 0;
    bool ok = false;
};

WindowTimes firstWindow()
{
    WindowTimes times;
    QElapsedTimer timer;
    timer.start();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tab = new ProgrammesTab;
    layout->addWidget(tab);
    window.resize(800, 900);
    window.show();
    window.repaint();
    QCoreApplication::processEvents();
    times.shown = seconds(timer);
    QElapsedTimer limit;
    limit.start();
    while (tab->isLoading() && limit.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    times.filled = seconds(timer);
    times.ok = !tab->isLoading();
    return times;
}

void BM_FirstWindowWithALargeStore(benchmark::State& state)
{
    BenchStore bench;
    // The first window of the process loads fonts and styles: not measured.
    firstWindow();
    double largeShown = 0, largeFilled = 0, emptyShown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!waitForOutcome(LocalStore().savePlaylists({})).ok()) {
            state.SkipWithError("the empty list could not be stored");
            return;
        }
        state.ResumeTiming();
        const WindowTimes empty = firstWindow();

        state.PauseTiming();
        if (const auto stored = waitForOutcome(LocalStore().savePlaylists(largeList())); !stored.ok()) {
            state.SkipWithError(stored.failure.c_str());
            return;
        }
        state.ResumeTiming();
        const WindowTimes large = firstWindow();
        if (!empty.ok || !large.ok) {
            state.SkipWithError("the list was not read in time");
            return;
        }
        emptyShown += empty.shown;
        largeShown += large.shown;
        largeFilled += large.filled;
        state.SetIterationTime(large.shown);
    }
    const double n = double(state.iterations());
    state.counters["shown_s"] = largeShown / n;           // target < 0.3
    state.counters["filled_s"] = largeFilled / n;
    state.counters["empty_shown_s"] = emptyShown / n;
    state.counters["shown_vs_empty"] = largeShown / emptyShown;
}
BENCHMARK(BM_FirstWindowWithALargeStore)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
