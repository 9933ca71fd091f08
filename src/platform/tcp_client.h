#pragma once

#include "platform/tcp_exception.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

// One client TCP connection, asynchronous on the event loop of its thread
// (nothing blocks). PlatformServices::createTcpClient() gives a new one:
//
//     std::unique_ptr<TcpClient> tcp = PlatformServices::createTcpClient();
//     co_await tcp->connectToHost(host, 9100, 5s);    // throws TcpException
//     tcp->write(bytes);
//     co_await tcp->flush(10s);                       // throws TcpException
//     const bool closed = co_await tcp->close(2s);    // false: not closed in time
//
// One step runs at a time. Destroying the client, or abort(), drops the
// connection at once; a step awaiting then ends with TcpException Aborted,
// resumed from the event loop, and touches nothing of the destroyed client.
class TcpClient : public QObject {
public:
    using QObject::QObject;

    // Connects to `host` (an address or a host name) and `port`. Fails with
    // TimedOut when not connected within `timeout` (the attempt is dropped),
    // or with the kind of the failure.
    virtual QCoro::Task<void> connectToHost(QString host, quint16 port, std::chrono::milliseconds timeout) = 0;
    // Queues bytes to send; a failure shows in the next flush().
    virtual void write(const QByteArray& bytes) = 0;
    // Completes once every queued byte has been handed to the network. Fails
    // with TimedOut when that has not happened within `timeout`, NotConnected
    // without a connection, or the kind of the failure.
    virtual QCoro::Task<void> flush(std::chrono::milliseconds timeout) = 0;
    // Closes the connection once the queued bytes are sent: true when closed,
    // false when that has not happened within `timeout` (the connection is then
    // left as it is). Fails with the kind of a failure while closing. True at
    // once without a connection.
    virtual QCoro::Task<bool> close(std::chrono::milliseconds timeout) = 0;
    // Drops the connection at once, unsent bytes included.
    virtual void abort() = 0;
};

// Makes a new, unconnected client.
using TcpClientFactory = std::function<std::unique_ptr<TcpClient>()>;
