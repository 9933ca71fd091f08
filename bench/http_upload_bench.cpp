// Upload throughput to a loopback sink: HttpClient's streamed multipart upload
// next to curl's (-F name=@path, "Expect:" off) for the same files to the same
// sink, turn about in each iteration, with their ratio and HttpClient's peak
// live heap (measured under AddressSanitizer only).

#include "platform/http_client.h"
#include "bench_support.h"
#include "support/live_heap.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

// Uploads `count` files of `megabytes` each, as one multipart request.
void uploadAgainstCurl(benchmark::State& state, const char* name, int count, qint64 megabytes)
{
    ensureBenchApplication();
    // The shift counts in MiB, so 1024 gives 1,073,741,824 bytes, while the rates below divide by
    // 1e6 and are in decimal megabytes.
    const qint64 fileSize = megabytes << 20;
    const qint64 total = fileSize * count;
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(QStringLiteral("upload%1.bin").arg(i));
        if (!dir.isValid() || !writePatternFile(path, fileSize, i)) {
            state.SkipWithError("cannot write the files to upload");
            return;
        }
        paths << path;
    }
    UploadSink sink(QStringLiteral("/upload"));
    if (!sink.listening()) {
        state.SkipWithError("the sink cannot listen");
        return;
    }
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    // A missing curl is not an error: curlSeconds then stays 0, which later leaves out the curl
    // counters and prints 0 for its rate and ratio.
    if (curl.isEmpty())
        std::fprintf(stderr, "curl not found: only HttpClient is measured\n");
    // "--noproxy *" keeps a proxy set in the environment out of the loopback transfer, and "-sS"
    // hides the progress meter but still reports errors.
    QStringList curlArguments{QStringLiteral("-sS"), QStringLiteral("--noproxy"), QStringLiteral("*"),
                              QStringLiteral("-H"), QStringLiteral("Expect:"), QStringLiteral("-o"),
                              QStringLiteral("/dev/null")};
    // The field names file0, file1 and so on match those HttpClient sends, so both requests carry
    // the same parts.
    for (int i = 0; i < count; ++i)
        curlArguments << QStringLiteral("-F") << QStringLiteral("file%1=@%2").arg(i).arg(paths[i]);
    curlArguments << sink.url().toString();

    HttpClient client(HttpTimeouts{5s, 600s, 30s});
    double clientSeconds = 0;
    double curlSeconds = 0;
    qint64 heapPeak = 0;
    for (auto _ : state) {
        HttpRequest request = HttpRequest::post(sink.url());
        for (int i = 0; i < count; ++i)
            request.multipart.push_back(HttpFormPart::file(QStringLiteral("file%1").arg(i), paths[i],
                                                           QStringLiteral("upload%1.bin").arg(i)));
        // Read after the request is built, so its list of parts is not counted as upload memory.
        const qint64 heapBefore = liveHeapBytes();
        // The heap is sampled only when progress is reported, and the peak is kept over all
        // iterations. The callback refers to locals of this iteration, so the upload has to end
        // within it.
        request.onUploadProgress = [&](qint64, qint64) {
            heapPeak = std::max(heapPeak, liveHeapBytes() - heapBefore);
        };
        QElapsedTimer timer;
        timer.start();
        const auto sent = waitForOutcome(client.send(std::move(request)));
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!sent.ok()) {
            state.SkipWithError(("HttpClient's upload failed: " + sent.failure).c_str());
            return;
        }
        // Multipart boundaries and part headers come on top of the file bytes, so a whole body is
        // strictly larger than `total`.
        if (sent.value->statusCode != 200 || sink.takeBodySize() <= total) {
            state.SkipWithError("HttpClient's upload did not arrive whole");
            return;
        }
        clientSeconds += seconds;
        // Only HttpClient's seconds count as the iteration's time; curl's are summed apart.
        state.SetIterationTime(seconds);

        if (curl.isEmpty())
            continue;
        QProcess process;
        timer.restart();
        process.start(curl, curlArguments);
        // This wait blocks without running this thread's event loop, so the sink must not depend
        // on that loop to receive. The measured time includes starting curl and its exit.
        const bool finished = process.waitForFinished(600000);
        const double curlRun = double(timer.nsecsElapsed()) / 1e9;
        if (!finished || process.exitCode() != 0 || sink.takeBodySize() <= total) {
            state.SkipWithError("curl's upload did not arrive whole");
            return;
        }
        curlSeconds += curlRun;
    }

    const double sentMegabytes = double(total) * double(state.iterations()) / 1e6;
    state.SetBytesProcessed(total * qint64(state.iterations()));
    state.counters["client_MB_per_s"] = sentMegabytes / clientSeconds;
    state.counters["client_peak_heap_MB"] = double(heapPeak) / 1e6;
    if (curlSeconds > 0) {
        // Both clients have sent the same bytes here, since a failed run returns early. The ratio
        // of rates is therefore the inverse ratio of times: 6 s for curl against 4 s gives 1.5.
        state.counters["curl_MB_per_s"] = sentMegabytes / curlSeconds;
        state.counters["client_vs_curl"] = curlSeconds / clientSeconds;  // > 1: HttpClient is faster
    }
    std::printf("%s: HttpClient %.0f MB/s, curl %.0f MB/s, ratio %.2f× curl, peak heap %.1f MB\n",
                name, sentMegabytes / clientSeconds,
                curlSeconds > 0 ? sentMegabytes / curlSeconds : 0.0,
                curlSeconds > 0 ? curlSeconds / clientSeconds : 0.0, double(heapPeak) / 1e6);
}

// One large file (size in MiB).
void BM_HttpUpload(benchmark::State& state)
{
    uploadAgainstCurl(state, "one file", 1, state.range(0));
}

// Many files of 2 MiB each.
void BM_HttpUploadManyFiles(benchmark::State& state)
{
    // 500 files make 1000 MiB, close to the single file's 1024, so a gap between the two
    // benchmarks mostly reflects the cost per part.
    uploadAgainstCurl(state, "many files", int(state.range(0)), 2);
}

}  // namespace

// Manual time keeps the curl runs and request building out of the reported time.
BENCHMARK(BM_HttpUpload)->Arg(1024)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HttpUploadManyFiles)->Arg(500)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
