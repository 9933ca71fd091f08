// Export and import of a programme holding 1 GiB of media, next to cp of the
// same files, with their ratios (> 1: faster than cp).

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

void BM_ProgramTransfer(benchmark::State& state)
{
    ensureBenchApplication();
    const int fileCount = 4;
    const qint64 fileSize = (state.range(0) << 20) / fileCount;
    QTemporaryDir dir;
    const QString mediaSource = dir.filePath(QStringLiteral("source"));
    const QString cpTarget = dir.filePath(QStringLiteral("cp"));
    QDir().mkpath(mediaSource);
    QDir().mkpath(cpTarget);
    AppPaths::setDocumentsDirForTesting(dir.filePath(QStringLiteral("documents")));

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
    AppPaths::setDocumentsDirForTesting({});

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

}  // namespace

BENCHMARK(BM_ProgramTransfer)->Arg(1024)->Iterations(2)->Unit(benchmark::kMillisecond);
