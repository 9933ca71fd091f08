// Export and import of a programme file next to cp + sync of the same media,
// measured in the same run: one video of 1 GiB, and 500 photos of some
// 600 KiB each. Each pair runs in turn, app first then cp first, so that
// both see the same load; every step starts with nothing left to write.
// Printed for each pair and summed: the ratio cp + sync time / app time
// (target: at least 0.95; above 1 the app is the faster).
//
// The files live beside the benchmark executable (VT_BENCH_DIR to choose
// another folder): on the project's file system, where /tmp may be a
// memory file system.

#include "platform/app_paths.h"
#include "services/program_transfer.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

#include <unistd.h>

#include "bench_support.h"

namespace {

// Writes every dirty page out before a timed step, so that no step pays for
// the writing left behind by the one before it.
void settle()
{
    ::sync();
}

// The number of files an import copied (QCoro::waitFor needs a result with
// a default value).
QCoro::Task<int> importedFileCount(QString path)
{
    auto importing = ProgramTransfer::importFile(path, {});
    const ProgramImport imported = co_await std::move(importing);
    co_return imported.fileCount;
}

void removeFiles(const QString& folder)
{
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files))
        dir.remove(name);
}

// Runs a program to its end; false when it fails or takes over 10 minutes.
bool runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

QString benchFolderBase()
{
    const QString chosen = qEnvironmentVariable("VT_BENCH_DIR");
    return chosen.isEmpty() ? QCoreApplication::applicationDirPath() : chosen;
}

// A documents folder of its own for the time of a benchmark: the media to
// export in the media folder (only those are exported), the programme file
// and a folder for cp, all on one file system.
struct BenchFolders {
    BenchFolders() : dir(benchFolderBase() + QStringLiteral("/program-transfer-XXXXXX"))
    {
        AppPaths::setDocumentsDirForTesting(dir.filePath(QStringLiteral("documents")));
        mediaSource = AppPaths::mediaDir() + QStringLiteral("/source");
        cpTarget = dir.filePath(QStringLiteral("cp"));
        QDir().mkpath(mediaSource);
        QDir().mkpath(cpTarget);
    }
    ~BenchFolders() { AppPaths::setDocumentsDirForTesting({}); }

    QTemporaryDir dir;
    QString mediaSource;
    QString cpTarget;
};

// Seconds taken by `step` after settle(); negative when it failed.
double timed(const std::function<bool()>& step)
{
    settle();
    QElapsedTimer timer;
    timer.start();
    const bool ok = step();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return ok ? seconds : -1;
}

// Args: the number of media files, and the size of each in KiB.
void BM_ProgramTransferVsCpSync(benchmark::State& state)
{
    ensureBenchApplication();
    const int fileCount = int(state.range(0));
    const qint64 fileSize = state.range(1) * 1024;
    const BenchFolders folders;
    if (!folders.dir.isValid()) {
        state.SkipWithError("cannot make the bench folder");
        return;
    }
    const QString cp = QStandardPaths::findExecutable(QStringLiteral("cp"));
    const QString sync = QStandardPaths::findExecutable(QStringLiteral("sync"));
    if (cp.isEmpty() || sync.isEmpty()) {
        state.SkipWithError("cp or sync not found");
        return;
    }

    QList<PlaylistItem> items;
    QStringList files;
    QStringList copies;
    for (int i = 0; i < fileCount; ++i) {
        const QString name = fileCount == 1 ? QStringLiteral("video.mp4") : QStringLiteral("photo%1.jpg").arg(i);
        const QString path = folders.mediaSource + QLatin1Char('/') + name;
        if (!writePatternFile(path, fileSize, i)) {
            state.SkipWithError("cannot write the media files");
            return;
        }
        files << path;
        copies << folders.cpTarget + QLatin1Char('/') + name;
        items << (fileCount == 1 ? PlaylistItem({.id = "v", .type = PlaylistItemType::video, .localFilePath = path})
                                 : PlaylistItem::image({.id = QStringLiteral("i%1").arg(i), .durationSec = 8,
                                                        .localFilePath = path}));
    }
    const SavedPlaylist program({.localId = "p1", .name = "Banc d'essai", .items = items});
    const QString target = folders.dir.filePath(QStringLiteral("banc.vtprog"));
    const std::string label = fileCount == 1 ? "1 file" : std::to_string(fileCount) + " files";

    // The same bytes copied by cp, then on disk with their folder.
    const auto cpSync = [&] {
        const bool ok = runProgram(cp, QStringList(files) << folders.cpTarget)
                     && runProgram(sync, QStringList(copies) << folders.cpTarget);
        return ok;
    };
    const auto exportFile = [&] {
        const auto written = waitForOutcome(ProgramTransfer::prepare(program).writeTo(target));
        if (!written.ok())
            std::fprintf(stderr, "export failed: %s\n", written.failure.c_str());
        return written.ok();
    };
    const auto importFile = [&] {
        const auto copied = waitForOutcome(importedFileCount(target));
        if (!copied.ok())
            std::fprintf(stderr, "import failed: %s\n", copied.failure.c_str());
        return copied.ok() && *copied.value == fileCount;
    };

    double exportSeconds = 0;
    double importSeconds = 0;
    double exportCpSeconds = 0;
    double importCpSeconds = 0;
    int pair = 0;
    for (auto _ : state) {
        // One pair: the app's step and cp + sync, in the order of the turn.
        const auto measure = [&](const std::function<bool()>& step, double& app, double& reference) {
            double appTime = -1;
            double cpTime = -1;
            if (pair % 2 == 0) {
                appTime = timed(step);
                cpTime = timed(cpSync);
            } else {
                cpTime = timed(cpSync);
                appTime = timed(step);
            }
            removeFiles(folders.cpTarget);
            if (appTime < 0 || cpTime < 0)
                return false;
            app += appTime;
            reference += cpTime;
            return true;
        };
        double exportTime = 0;
        double exportCp = 0;
        double importTime = 0;
        double importCp = 0;
        const bool ok = measure(exportFile, exportTime, exportCp) && measure(importFile, importTime, importCp);
        removeFiles(AppPaths::mediaDir());
        QFile::remove(target);
        if (!ok) {
            state.SkipWithError("a step failed");
            break;
        }
        std::printf("%s, pair %d (%s first): export %.2f s, cp + sync %.2f s: %.2fx; "
                    "import %.2f s, cp + sync %.2f s: %.2fx\n",
                    label.c_str(), pair + 1, pair % 2 == 0 ? "app" : "cp", exportTime, exportCp,
                    exportCp / exportTime, importTime, importCp, importCp / importTime);
        std::fflush(stdout);
        exportSeconds += exportTime;
        exportCpSeconds += exportCp;
        importSeconds += importTime;
        importCpSeconds += importCp;
        state.SetIterationTime(exportTime + importTime);
        ++pair;
    }
    if (pair == 0)
        return;
    const double megabytes = double(fileSize) * fileCount / 1e6;
    state.counters["MB"] = megabytes;
    state.counters["export_s"] = exportSeconds / pair;
    state.counters["import_s"] = importSeconds / pair;
    state.counters["cp_sync_s"] = (exportCpSeconds + importCpSeconds) / (2 * pair);
    state.counters["export_vs_cp_sync"] = exportCpSeconds / exportSeconds;  // target >= 0.95
    state.counters["import_vs_cp_sync"] = importCpSeconds / importSeconds;  // target >= 0.95
}

}  // namespace

BENCHMARK(BM_ProgramTransferVsCpSync)
    ->Args({1, 1024 * 1024})
    ->Args({500, 600})
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
