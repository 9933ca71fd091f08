// Upload throughput to a loopback sink: HttpClient's streamed multipart upload
// next to curl's (-F file=@path) for the same file, with their ratio.

#include "platform/http_client.h"
#include "support/fake_http_server.h"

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

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "benchmarks";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);  // lives as long as the process
}

// The fake server in a thread of its own, only counting what it receives, so
// that the sink costs as little as possible and never shares the client's
// event loop.
class Sink {
public:
    Sink()
    {
        server_ = new FakeHttpServer;
        server_->setReply("POST", "/upload", FakeHttpServer::Reply::json({{"status", "ok"}}));
        server_->setKeepBodyLimit(0);
        server_->setDigestBodies(false);
        server_->moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(server_, [this] { listening_ = server_->listen(); }, Qt::BlockingQueuedConnection);
    }
    ~Sink()
    {
        QMetaObject::invokeMethod(server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    bool listening() const { return listening_; }
    QUrl url() const { return server_->url(QStringLiteral("/upload")); }

    // The body size of the last request, once it has arrived whole.
    qint64 takeBodySize()
    {
        if (!server_->waitForRequests(1, 30s))
            return -1;
        const auto requests = server_->requests();
        QMetaObject::invokeMethod(server_, [this] { server_->clearRequests(); }, Qt::BlockingQueuedConnection);
        return requests.back().bodySize;
    }

private:
    QThread thread_;
    FakeHttpServer* server_ = nullptr;
    bool listening_ = false;
};

bool writeFile(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char((i * 131) ^ (i >> 9));
    for (qint64 written = 0; written < size; written += block.size()) {
        if (file.write(block.constData(), std::min<qint64>(block.size(), size - written)) < 0)
            return false;
    }
    return true;
}

void BM_HttpUpload(benchmark::State& state)
{
    ensureApplication();
    const qint64 size = state.range(0) << 20;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("upload.bin"));
    if (!dir.isValid() || !writeFile(path, size)) {
        state.SkipWithError("cannot write the file to upload");
        return;
    }
    Sink sink;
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
