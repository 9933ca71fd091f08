// Upload throughput to a loopback sink: HttpClient's streamed multipart upload
// next to curl's (-F file=@path) for the same file, with their ratio.

#include "platform/http_client.h"
#include "bench_support.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace std::chrono_literals;

namespace {




void BM_HttpUpload(benchmark::State& state)
{
    ensureBenchApplication();
    const qint64 size = state.range(0) << 20;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("upload.bin"));
    if (!dir.isValid() || !writePatternFile(path, size)) {
        state.SkipWithError("cannot write the file to upload");
        return;
    }
    UploadSink sink(QStringLiteral("/upload"));
    if (!sink.listening()) {
        state.SkipWithError("the sink cannot listen");
        return;
    }
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty())
        std::fprintf(stderr, "curl not found: only HttpClient is measured\n");

    HttpClient client(HttpTimeouts{5s, 600s, 30s});
    double clientSeconds = 0;
    double curlSeconds = 0;
    for (auto _ : state) {
        HttpRequest request = HttpRequest::post(sink.url());
        request.multipart = {HttpFormPart::file(QStringLiteral("file"), path, QStringLiteral("upload.bin"))};
        QElapsedTimer timer;
        timer.start();
        const HttpResponse response = QCoro::waitFor(client.send(std::move(request)));
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (response.statusCode != 200 || sink.takeBodySize() <= size) {
            state.SkipWithError("HttpClient's upload did not arrive whole");
            return;
        }
        clientSeconds += seconds;
        state.SetIterationTime(seconds);

        if (curl.isEmpty())
            continue;
        QProcess process;
        timer.restart();
        process.start(curl, {QStringLiteral("-sS"), QStringLiteral("--noproxy"), QStringLiteral("*"),
                             QStringLiteral("-o"), QStringLiteral("/dev/null"),
                             QStringLiteral("-F"), QStringLiteral("file=@") + path, sink.url().toString()});
        const bool finished = process.waitForFinished(600000);
        const double curlRun = double(timer.nsecsElapsed()) / 1e9;
        if (!finished || process.exitCode() != 0 || sink.takeBodySize() <= size) {
            state.SkipWithError("curl's upload did not arrive whole");
            return;
        }
        curlSeconds += curlRun;
    }

    const double megabytes = double(size) * double(state.iterations()) / 1e6;
    state.SetBytesProcessed(size * qint64(state.iterations()));
    state.counters["client_MB_per_s"] = megabytes / clientSeconds;
    if (curlSeconds > 0) {
        state.counters["curl_MB_per_s"] = megabytes / curlSeconds;
        state.counters["client_vs_curl"] = curlSeconds / clientSeconds;  // > 1: HttpClient is faster
    }
}

}  // namespace

BENCHMARK(BM_HttpUpload)->Arg(256)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
