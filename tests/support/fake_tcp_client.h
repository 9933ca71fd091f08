#pragma once

#include "platform/tcp_client.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTimer>

#include <chrono>
#include <memory>
#include <optional>

// A TcpClient whose steps end as scripted, for the cases a loopback server
// cannot produce on demand (a flush or a close that never completes). A step
// scripted to hang ends as the real client does when its time-out passes:
// connect and flush fail with TimedOut, close gives false. Each step completes
// from the event loop. What the client was asked lives in a shared record
// that outlives the client.
class FakeTcpClient : public TcpClient {
public:
    enum class Outcome { Completes, Hangs, Fails };

    struct Script {
        Outcome connect = Outcome::Completes;
        Outcome flush = Outcome::Completes;
        Outcome close = Outcome::Completes;
    };

    struct Record {
        QString host;
        quint16 port = 0;
        std::optional<std::chrono::milliseconds> connectTimeout, flushTimeout, closeTimeout;
        QByteArray written;
        bool aborted = false;
        bool destroyed = false;
    };

    FakeTcpClient(Script script, std::shared_ptr<Record> record) : script_(script), record_(std::move(record)) {}
    ~FakeTcpClient() override { record_->destroyed = true; }

    // A factory for PlatformServices that hands out fakes with `script`, each
    // recording into `record`.
    static TcpClientFactory factory(Script script, std::shared_ptr<Record> record)
    {
        return [script, record] { return std::make_unique<FakeTcpClient>(script, record); };
    }

    QCoro::Task<void> connectToHost(QString host, quint16 port, std::chrono::milliseconds timeout) override
    {
        record_->host = host;
        record_->port = port;
        record_->connectTimeout = timeout;
        co_await step(script_.connect, true);
    }
    void write(const QByteArray& bytes) override { record_->written += bytes; }
    QCoro::Task<void> flush(std::chrono::milliseconds timeout) override
    {
        record_->flushTimeout = timeout;
        co_await step(script_.flush, true);
    }
    QCoro::Task<bool> close(std::chrono::milliseconds timeout) override
    {
        record_->closeTimeout = timeout;
        co_return co_await step(script_.close, false);
    }
    void abort() override { record_->aborted = true; }

private:
    static QCoro::Task<bool> step(Outcome outcome, bool hangFails)
    {
        QTimer tick;
        tick.setSingleShot(true);
        tick.start(std::chrono::milliseconds(1));
        co_await tick;
        if (outcome == Outcome::Fails)
            throw TcpException(TcpException::Kind::Network);
        if (outcome == Outcome::Hangs && hangFails)
            throw TcpException(TcpException::Kind::TimedOut);
        co_return outcome == Outcome::Completes;
    }

    Script script_;
    std::shared_ptr<Record> record_;
};
