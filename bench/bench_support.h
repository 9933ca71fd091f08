#pragma once

// Pieces shared by the benchmarks: the application object, generated files
// and a loopback upload sink.

#include "support/fake_http_server.h"

#include <QString>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

// Creates the QCoreApplication the benchmarks need, once.
void ensureBenchApplication();

// Writes `size` bytes of a varied pattern (changed by `seed`) to `path`.
bool writePatternFile(const QString& path, qint64 size, int seed = 0);

// The fake server in a thread of its own, answering POST `path` with
// {"status":"ok"} and only counting what it receives, so that the sink costs as
// little as possible and never shares the sender's event loop.
class UploadSink {
public:
    explicit UploadSink(const QString& path);
    ~UploadSink();

    bool listening() const { return listening_; }
    int port() const { return server_->port(); }
    QUrl url() const { return server_->url(path_); }

    // The body size of the last request once it has arrived whole; -1 when
    // none arrived in time.
    qint64 takeBodySize(std::chrono::milliseconds limit = std::chrono::seconds(60));

private:
    QString path_;
    QThread thread_;
    FakeHttpServer* server_ = nullptr;
    bool listening_ = false;
};

// The failure of `task` as text, or none: QCoro::waitFor never returns when
// the awaited task throws, so a benchmark waits for this instead and reports
// the failure.
//     if (const auto failure = QCoro::waitFor(failureOf(job()))) state.SkipWithError(failure->c_str());
template<class T>
QCoro::Task<std::optional<std::string>> failureOf(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        co_return std::string(error.what());
    } catch (...) {
        co_return std::string("unknown failure");
    }
    co_return std::nullopt;
}
