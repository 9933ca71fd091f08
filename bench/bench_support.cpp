/*
 * Gives benchmarks their surroundings and their measurements. Preparation covers a single Qt
 * application, a registered preference store, patterned input files and an HTTP server living on
 * its own thread, reached through blocking queued calls. Measurement reads process-wide figures
 * from the kernel: CPU time, thread affinity and resident memory. The pinning and store helpers
 * act on state shared by the whole process, so their effect reaches beyond the object that made
 * them.
 */
#include "bench_support.h"

#include "host/qsettings_preference_store.h"
#include "platform/plugin_registry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>

void ensureBenchApplication()
{
    // Static because QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "benchmarks";
    static char* argv[] = {name, nullptr};
    // A widget application, for the benchmarks that show a window (offscreen
    // unless told otherwise).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);  // lives as long as the process
}

BenchStore::BenchStore()
{
    ensureBenchApplication();
    store_ = std::make_shared<QSettingsPreferenceStore>(dir_.filePath(QStringLiteral("preferences.ini")));
    PluginRegistry::instance().registerPlugin(store_);
}

BenchStore::~BenchStore()
{
    PluginRegistry::instance().clear();
}

bool writePatternFile(const QString& path, qint64 size, int seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    // The shifted term breaks the 256-byte cycle of the product: with seed 0, byte 0 is 0 but byte
    // 512 is 1.
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char((i * 131 + seed) ^ (i >> 9));
    // The last block is cut to fit: 1.5 MiB goes out as 1 MiB, then 512 KiB.
    for (qint64 written = 0; written < size; written += block.size()) {
        if (file.write(block.constData(), std::min<qint64>(block.size(), size - written)) < 0)
            return false;
    }
    return true;
}

UploadSink::UploadSink(const QString& path) : path_(path)
{
    server_ = new FakeHttpServer;
    server_->setReply("POST", path_, FakeHttpServer::Reply::json({{"status", "ok"}}));
    server_->setKeepBodyLimit(0);
    server_->setDigestBodies(false);
    server_->moveToThread(&thread_);
    thread_.start();
    // Blocking until listen() has run on the server's thread means listening_ is settled when the
    // constructor returns.
    QMetaObject::invokeMethod(server_, [this] { listening_ = server_->listen(); }, Qt::BlockingQueuedConnection);
}

UploadSink::~UploadSink()
{
    // Deletion needs the thread's event loop still running; after quit() this blocking call could
    // wait forever.
    QMetaObject::invokeMethod(server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

qint64 UploadSink::takeBodySize(std::chrono::milliseconds limit)
{
    if (!server_->waitForRequests(1, limit))
        return -1;
    const auto requests = server_->requests();
    QMetaObject::invokeMethod(server_, [this] { server_->clearRequests(); }, Qt::BlockingQueuedConnection);
    return requests.back().bodySize;
}

double processCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

namespace {

// The thread ids of the process now.
QList<int> processThreads()
{
    QList<int> ids;
    for (const QString& name : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        ids.append(name.toInt());
    return ids;
}

bool setAffinity(const cpu_set_t& set)
{
    bool ok = true;
    // The call comes before `&& ok`, so one failing thread doesn't keep the rest from being set.
    for (const int id : processThreads())
        ok = ::sched_setaffinity(id, sizeof set, &set) == 0 && ok;
    return ok;
}

cpu_set_t allCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int core = 0; core < CPU_SETSIZE; ++core)
        CPU_SET(core, &set);
    return set;
}

// A field of /proc/self/status ("VmRSS", "VmHWM"), in bytes.
qint64 statusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        // "VmRSS:   2048 kB" yields 2048, then 2097152 bytes.
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

}  // namespace

PinnedToCores::PinnedToCores(int cores)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // With 2, processors 0 and 1 are set; with 0 the mask stays empty, Linux refuses it and ok()
    // is false.
    for (int core = 0; core < cores; ++core)
        CPU_SET(core, &set);
    ok_ = setAffinity(set);
}

PinnedToCores::~PinnedToCores()
{
    setAffinity(allCores());
}

ResidentPeak::ResidentPeak()
{
    ::malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");  // resets the high-water mark to the present size
    // Read after the trim and reset, so freed heap doesn't inflate the baseline.
    start_ = statusBytes("VmRSS");
}

qint64 ResidentPeak::growth() const
{
    return statusBytes("VmHWM") - start_;
}
