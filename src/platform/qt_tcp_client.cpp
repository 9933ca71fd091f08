#include "platform/qt_tcp_client.h"

#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <coroutine>
#include <optional>

using Kind = TcpException::Kind;

namespace {

Kind kindOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return Kind::ConnectionRefused;
    case QAbstractSocket::HostNotFoundError: return Kind::HostNotFound;
    case QAbstractSocket::SocketTimeoutError: return Kind::TimedOut;
    default: return Kind::Network;
    }
}

}  // namespace

// One awaited step (connect, flush or close). It lives as long as the
// coroutine that awaits it; the socket's signals and the time-out reach it
// through `context`, so they stop when it goes. Every end goes through
// finish(), which resumes the coroutine from the event loop.
struct QtTcpClient::Step {
    QObject context;
    QTimer timer;
    bool done = false;
    bool timedOut = false;
    std::optional<Kind> failure;
    std::coroutine_handle<> waiter;

    struct Wait {
        Step* step;
        bool await_ready() const noexcept { return step->done; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { step->waiter = handle; }
        void await_resume() const noexcept {}
    };

    Step()
    {
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
    }

    void finish(std::optional<Kind> kind = std::nullopt)
    {
        if (done)
            return;
        done = true;
        failure = kind;
        timer.stop();
        if (waiter) {
            // Resumed from the event loop, never from inside a socket signal.
            QTimer::singleShot(0, [handle = waiter] { handle.resume(); });
        }
    }
};

QtTcpClient::QtTcpClient(QObject* parent) : TcpClient(parent), socket_(new QTcpSocket(this))
{
    socket_->setProxy(QNetworkProxy::NoProxy);
}

QtTcpClient::~QtTcpClient()
{
    endCurrentStep();
    socket_->abort();
}

std::shared_ptr<QtTcpClient::Step> QtTcpClient::begin(std::chrono::milliseconds timeout)
{
    endCurrentStep();
    auto step = std::make_shared<Step>();
    current_ = step;
    if (timeout.count() >= 0)
        step->timer.start(timeout);
    return step;
}

void QtTcpClient::endCurrentStep()
{
    if (const std::shared_ptr<Step> step = current_.lock())
        step->finish(Kind::Aborted);
}

QCoro::Task<void> QtTcpClient::connectToHost(QString host, quint16 port, std::chrono::milliseconds timeout)
{
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->abort();
    writeFailed_ = false;
    const std::shared_ptr<Step> step = begin(timeout);
    Step* s = step.get();
    QPointer<QTcpSocket> socket = socket_;
    connect(socket_, &QAbstractSocket::connected, &s->context, [s] { s->finish(); });
    connect(socket_, &QAbstractSocket::errorOccurred, &s->context,
            [s](QAbstractSocket::SocketError error) { s->finish(kindOf(error)); });
    connect(&s->timer, &QTimer::timeout, &s->context, [s, socket] {
        s->finish(Kind::TimedOut);
        if (socket)
            socket->abort();
    });
    socket_->connectToHost(host, port);
    co_await Step::Wait{s};
    // From here on `this` may be gone: only the step is used.
    if (s->failure)
        throw TcpException(*s->failure);
}

void QtTcpClient::write(const QByteArray& bytes)
{
    if (socket_->state() != QAbstractSocket::ConnectedState || socket_->write(bytes) != bytes.size())
        writeFailed_ = true;
}

QCoro::Task<void> QtTcpClient::flush(std::chrono::milliseconds timeout)
{
    if (writeFailed_ || socket_->state() != QAbstractSocket::ConnectedState)
        throw TcpException(writeFailed_ ? Kind::Network : Kind::NotConnected);
    socket_->flush();
    if (socket_->bytesToWrite() == 0)
        co_return;
    const std::shared_ptr<Step> step = begin(timeout);
    Step* s = step.get();
    QPointer<QTcpSocket> socket = socket_;
    connect(socket_, &QAbstractSocket::bytesWritten, &s->context, [s, socket] {
        if (socket && socket->bytesToWrite() == 0)
            s->finish();
    });
    connect(socket_, &QAbstractSocket::errorOccurred, &s->context,
            [s](QAbstractSocket::SocketError error) { s->finish(kindOf(error)); });
    connect(socket_, &QAbstractSocket::disconnected, &s->context, [s] { s->finish(Kind::Network); });
    connect(&s->timer, &QTimer::timeout, &s->context, [s] { s->finish(Kind::TimedOut); });
    co_await Step::Wait{s};
    if (s->failure)
        throw TcpException(*s->failure);
}

QCoro::Task<bool> QtTcpClient::close(std::chrono::milliseconds timeout)
{
    if (socket_->state() == QAbstractSocket::UnconnectedState)
        co_return true;
    const std::shared_ptr<Step> step = begin(timeout);
    Step* s = step.get();
    connect(socket_, &QAbstractSocket::disconnected, &s->context, [s] { s->finish(); });
    connect(socket_, &QAbstractSocket::errorOccurred, &s->context,
            [s](QAbstractSocket::SocketError error) { s->finish(kindOf(error)); });
    connect(&s->timer, &QTimer::timeout, &s->context, [s] {
        s->timedOut = true;
        s->finish();
    });
    socket_->disconnectFromHost();
    if (socket_->state() == QAbstractSocket::UnconnectedState)
        s->finish();
    co_await Step::Wait{s};
    if (s->failure)
        throw TcpException(*s->failure);
    co_return !s->timedOut;
}

void QtTcpClient::abort()
{
    endCurrentStep();
    socket_->abort();
}
