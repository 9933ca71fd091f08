#pragma once

// Pieces shared by the benchmarks: the application object, generated files
// and a loopback upload sink.

#include "support/fake_http_server.h"

#include <QCoro/QCoroTask>

#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <memory>
#include <exception>
#include <optional>
#include <string>

// Creates the QCoreApplication the benchmarks need, once.
void ensureBenchApplication();

// The CPU time used so far by every thread of the process, in seconds.
double processCpuSeconds();

// Pins every thread of the process (and those it starts later) to its first
// `cores` processors for as long as it lives, as `taskset -c 0,1` would for
// two; the former affinity comes back after.
class PinnedToCores {
public:
    explicit PinnedToCores(int cores);
    ~PinnedToCores();
    PinnedToCores(const PinnedToCores&) = delete;
    PinnedToCores& operator=(const PinnedToCores&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// The peak of the process's resident memory over a stretch of work, above
// what it held at the start: freed heap is handed back to the system first,
// and the kernel's high-water mark is reset (Linux).
class ResidentPeak {
public:
    ResidentPeak();
    // Bytes above the start, at the highest point so far.
    qint64 growth() const;

private:
    qint64 start_ = 0;
};

class QSettingsPreferenceStore;

// A preference store in a folder of its own for the time of a benchmark (the
// application object made too).
class BenchStore {
public:
    BenchStore();
    ~BenchStore();
    QString path(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    std::shared_ptr<QSettingsPreferenceStore> store_;
};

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

// What came of a task run to its end: its value, or the text of what it threw.
template <typename T>
struct BenchOutcome {
    std::optional<T> value;
    std::string failure;
    bool ok() const { return value.has_value(); }
};

template <typename T>
QCoro::Task<BenchOutcome<T>> catchingTask(QCoro::Task<T> task)
{
    BenchOutcome<T> outcome;
    try {
        outcome.value.emplace(co_await std::move(task));
    } catch (const std::exception& failure) {
        outcome.failure = failure.what();
    } catch (...) {
        outcome.failure = "unknown failure";
    }
    co_return outcome;
}

inline QCoro::Task<BenchOutcome<bool>> catchingTask(QCoro::Task<void> task)
{
    BenchOutcome<bool> outcome;
    try {
        co_await std::move(task);
        outcome.value = true;
    } catch (const std::exception& failure) {
        outcome.failure = failure.what();
    } catch (...) {
        outcome.failure = "unknown failure";
    }
    co_return outcome;
}

// Runs the task to its end. QCoro::waitFor alone never returns when the
// awaited task throws: the failure is caught inside and comes back here, so
// that a benchmark reports it instead of hanging.
template <typename Task>
auto waitForOutcome(Task task)
{
    return QCoro::waitFor(catchingTask(std::move(task)));
}
