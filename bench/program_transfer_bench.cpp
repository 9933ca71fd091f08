// Export and import of a programme holding 1 GiB of media, next to cp of the
// same files, with their ratios (> 1: faster than cp); and the import of a
// programme of 500 photos, which flushes every copy to disk before it ends,
// next to cp of the same files followed by sync of the copies (target: at
// least 0.95), and by sync -f of their file system.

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

// A documents folder of its own for the time of a benchmark: the media to
// export in the media folder (the operator's media live there: only those are
// exported), and a folder for cp.
struct BenchFolders {
    BenchFolders()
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

void BM_ProgramTransfer(benchmark::State& state)
{
    ensureBenchApplication();
    const int fileCount = 4;
    const qint64 fileSize = (state.range(0) << 20) / fileCount;
    const BenchFolders folders;
    const QTemporaryDir& dir = folders.dir;
    const QString& mediaSource = folders.mediaSource;
    const QString& cpTarget = folders.cpTarget;

    QList<PlaylistItem> items;
    QStringList files;
    for (int i = 0; i < fileCount; ++i) {
        const QString path = mediaSource + QStringLiteral("/video%1.mp4").arg(i);
        if (!writePatternFile(path, fileSize, i)) {
            state.SkipWithError("cannot write the media files");
            return;
        }
        files << path;
        items << PlaylistItem({.id = QStringLiteral("v%1").arg(i), .type = PlaylistItemType::video,
                               .localFilePath = path});
    }
    const SavedPlaylist program({.localId = "p1", .name = "Banc d'essai", .items = items});
    const QString target = dir.filePath(QStringLiteral("banc.vtprog"));
    const QString cp = QStandardPaths::findExecutable(QStringLiteral("cp"));

    double exportSeconds = 0;
    double importSeconds = 0;
    double cpSeconds = 0;
    for (auto _ : state) {
        settle();
        QElapsedTimer timer;
        timer.start();
        const auto exported = waitForOutcome(ProgramTransfer::prepare(program).writeTo(target));
        exportSeconds += double(timer.nsecsElapsed()) / 1e9;
        if (!exported.ok()) {
            state.SkipWithError(exported.failure.c_str());
            break;
        }

        settle();
        timer.restart();
        const auto copied = waitForOutcome(importedFileCount(target));
        importSeconds += double(timer.nsecsElapsed()) / 1e9;
        if (!copied.ok()) {
            state.SkipWithError(copied.failure.c_str());
            break;
        }
        if (*copied.value != fileCount) {
            state.SkipWithError("the import did not copy every file");
            break;
        }

        if (!cp.isEmpty()) {
            QProcess process;
            settle();
            timer.restart();
            process.start(cp, QStringList(files) << cpTarget);
            const bool finished = process.waitForFinished(600000);
            cpSeconds += double(timer.nsecsElapsed()) / 1e9;
            if (!finished || process.exitCode() != 0) {
                state.SkipWithError("cp failed");
                break;
            }
        }
        QFile::remove(target);
        removeFiles(AppPaths::mediaDir());
        removeFiles(cpTarget);
    }

    const double megabytes = double(fileSize) * fileCount * double(state.iterations()) / 1e6;
    state.counters["export_MB_per_s"] = megabytes / exportSeconds;
    state.counters["import_MB_per_s"] = megabytes / importSeconds;
    if (cpSeconds > 0) {
        state.counters["cp_MB_per_s"] = megabytes / cpSeconds;
        state.counters["export_vs_cp"] = cpSeconds / exportSeconds;
        state.counters["import_vs_cp"] = cpSeconds / importSeconds;
    } else {
        std::fprintf(stderr, "cp not found: only the export and import are measured\n");
    }
}

// Runs a program to its end; false when it fails or takes over 10 minutes.
bool runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

void BM_ImportOfManyPhotos(benchmark::State& state)
{
    ensureBenchApplication();
    const int fileCount = int(state.range(0));
    const qint64 fileSize = 256 * 1024;
    const BenchFolders folders;
    const QTemporaryDir& dir = folders.dir;
    const QString& mediaSource = folders.mediaSource;
    const QString& cpTarget = folders.cpTarget;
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
        const QString name = QStringLiteral("photo%1.jpg").arg(i);
        const QString path = mediaSource + QLatin1Char('/') + name;
        if (!writePatternFile(path, fileSize, i)) {
            state.SkipWithError("cannot write the media files");
            return;
        }
        files << path;
        copies << cpTarget + QLatin1Char('/') + name;
        items << PlaylistItem::image({.id = QStringLiteral("i%1").arg(i), .durationSec = 8, .localFilePath = path});
    }
    const SavedPlaylist program({.localId = "p1", .name = "Photos", .items = items});
    const QString target = dir.filePath(QStringLiteral("photos.vtprog"));
    if (const auto exported = waitForOutcome(ProgramTransfer::prepare(program).writeTo(target)); !exported.ok()) {
        state.SkipWithError(exported.failure.c_str());
        return;
    }

    double importSeconds = 0;
    double cpSyncSeconds = 0;
    double cpSyncfsSeconds = 0;
    for (auto _ : state) {
        settle();
        QElapsedTimer timer;
        timer.start();
        const auto copied = waitForOutcome(importedFileCount(target));
        const double import = double(timer.nsecsElapsed()) / 1e9;
        if (!copied.ok() || *copied.value != fileCount) {
            state.SkipWithError(copied.ok() ? "the import did not copy every file" : copied.failure.c_str());
            break;
        }

        settle();
        timer.restart();
        // The same bytes copied, then on disk with their folder.
        if (!runProgram(cp, QStringList(files) << cpTarget) || !runProgram(sync, QStringList(copies) << cpTarget)) {
            state.SkipWithError("cp or sync failed");
            break;
        }
        const double cpSync = double(timer.nsecsElapsed()) / 1e9;
        removeFiles(cpTarget);

        // The same with one sync of the whole file system after cp (which
        // also writes out whatever else is waiting on this machine).
        settle();
        timer.restart();
        if (!runProgram(cp, QStringList(files) << cpTarget) || !runProgram(sync, {QStringLiteral("-f"), cpTarget})) {
            state.SkipWithError("cp or sync -f failed");
            break;
        }
        cpSyncfsSeconds += double(timer.nsecsElapsed()) / 1e9;
        importSeconds += import;
        cpSyncSeconds += cpSync;
        state.SetIterationTime(import);
        removeFiles(AppPaths::mediaDir());
        removeFiles(cpTarget);
    }
    state.counters["import_s"] = importSeconds / double(state.iterations());
    state.counters["cp_sync_s"] = cpSyncSeconds / double(state.iterations());
    state.counters["cp_syncfs_s"] = cpSyncfsSeconds / double(state.iterations());
    state.counters["import_vs_cp_sync"] = cpSyncSeconds / importSeconds;  // target >= 0.95
    state.counters["import_vs_cp_syncfs"] = cpSyncfsSeconds / importSeconds;
}

}  // namespace

BENCHMARK(BM_ProgramTransfer)->Arg(1024)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportOfManyPhotos)->Arg(500)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
