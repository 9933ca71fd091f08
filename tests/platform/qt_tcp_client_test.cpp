// The TCP client against servers on 127.0.0.1: a sink that keeps what it
// receives, a closed port, a listener whose full backlog leaves connects
// hanging, and a sink that never reads.

#include "platform/qt_tcp_client.h"
#include "support/coro_test_helpers.h"
#include "support/full_backlog_listener.h"
#include "support/tcp_sink.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using Kind = TcpException::Kind;

namespace {

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();  // closed again when the probe goes
}

// Runs `task` and returns the kind it failed with (none when it succeeded).
template <class T>
std::optional<Kind> failureOf(QCoro::Task<T>&& task)
{
    try {
        runTask(std::move(task));
    } catch (const TcpException& e) {
        return e.kind();
    }
    return std::nullopt;
}

TEST(QtTcpClientTest, SendsTheBytesAndClosesTheConnection)
{
    TcpSink sink;
    ASSERT_TRUE(sink.isListening());
    QtTcpClient tcp;
    const QByteArray bytes("\x1b@hello\xe9\n", 9);
    runTask(tcp.connectToHost(QStringLiteral("127.0.0.1"), sink.port(), 5s));
    tcp.write(bytes);
    runTask(tcp.flush(5s));
    EXPECT_TRUE(runTask(tcp.close(5s)));
    ASSERT_TRUE(waitUntil([&] { return sink.closedByClient(); }));
    EXPECT_EQ(sink.received(), bytes);
    // Closing again, without a connection, is done at once.
    EXPECT_TRUE(runTask(tcp.close(5s)));
}

TEST(QtTcpClientTest, ConnectsToAHostName)
{
    TcpSink sink;
    QtTcpClient tcp;
    runTask(tcp.connectToHost(QStringLiteral("localhost"), sink.port(), 5s));
    tcp.write("x");
    runTask(tcp.flush(5s));
    ASSERT_TRUE(waitUntil([&] { return sink.received() == "x"; }));
}

TEST(QtTcpClientTest, ARefusedConnectionFailsAtOnce)
{
    QtTcpClient tcp;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(failureOf(tcp.connectToHost(QStringLiteral("127.0.0.1"), closedPort(), 30s)),
              Kind::ConnectionRefused);
    EXPECT_LT(clock.elapsed(), 10'000);
}

TEST(QtTcpClientTest, AnUnknownHostNameFails)
{
    QtTcpClient tcp;
    EXPECT_EQ(failureOf(tcp.connectToHost(QStringLiteral("printer.invalid"), 9100, 30s)), Kind::HostNotFound);
}

TEST(QtTcpClientTest, AConnectThatHangsEndsAtItsTimeOut)
{
    FullBacklogListener listener;
    ASSERT_TRUE(listener.isReady());
    QtTcpClient tcp;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(failureOf(tcp.connectToHost(QStringLiteral("127.0.0.1"), listener.port(), 300ms)), Kind::TimedOut);
    EXPECT_GE(clock.elapsed(), 290);
    // The client can try again afterwards.
    TcpSink sink;
    runTask(tcp.connectToHost(QStringLiteral("127.0.0.1"), sink.port(), 5s));
}

TEST(QtTcpClientTest, FlushAndCloseAreBoundedByTheirTimeOuts)
{
    TcpSink sink;
    sink.setReading(false);
    QtTcpClient tcp;
    runTask(tcp.connectToHost(QStringLiteral("127.0.0.1"), sink.port(), 5s));
    // Far more than the socket buffers of both ends hold.
    tcp.write(QByteArray(64 * 1024 * 1024, 'x'));
    EXPECT_EQ(failureOf(tcp.flush(200ms)), Kind::TimedOut);
    // The bytes still queued keep the close from completing.
    EXPECT_FALSE(runTask(tcp.close(200ms)));
    tcp.abort();
}

TEST(QtTcpClientTest, StepsWithoutAConnectionFail)
{
    QtTcpClient tcp;
    tcp.write("x");
    EXPECT_EQ(failureOf(tcp.flush(1s)), Kind::Network);
    QtTcpClient fresh;
    EXPECT_EQ(failureOf(fresh.flush(1s)), Kind::NotConnected);
}

// A step under way when its client goes ends with Aborted, resumed later from
// the event loop.
QCoro::Task<std::optional<Kind>> connectAndReport(QtTcpClient* tcp, quint16 port)
{
    try {
        co_await tcp->connectToHost(QStringLiteral("127.0.0.1"), port, 30s);
    } catch (const TcpException& e) {
        co_return e.kind();
    }
    co_return std::nullopt;
}

TEST(QtTcpClientTest, DestroyingTheClientEndsTheStepUnderWay)
{
    FullBacklogListener listener;
    ASSERT_TRUE(listener.isReady());
    auto tcp = std::make_unique<QtTcpClient>();
    std::optional<std::optional<Kind>> outcome;
    auto driver = [&]() -> QCoro::Task<void> { outcome = co_await connectAndReport(tcp.get(), listener.port()); }();
    processEventsFor(50ms);
    EXPECT_FALSE(outcome);
    tcp.reset();
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, Kind::Aborted);
}

TEST(QtTcpClientTest, AbortDropsTheConnection)
{
    TcpSink sink;
    QtTcpClient tcp;
    runTask(tcp.connectToHost(QStringLiteral("127.0.0.1"), sink.port(), 5s));
    tcp.abort();
    EXPECT_TRUE(waitUntil([&] { return sink.closedByClient(); }));
    EXPECT_EQ(failureOf(tcp.flush(1s)), Kind::NotConnected);
}

}  // namespace
