#include "bench_support.h"

#include "host/qsettings_preference_store.h"
#include "platform/plugin_registry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>

void ensureBenchApplication()
{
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
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char((i * 131 + seed) ^ (i >> 9));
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
    QMetaObject::invokeMethod(server_, [this] { listening_ = server_->listen(); }, Qt::BlockingQueuedConnection);
}

UploadSink::~UploadSink()
{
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
