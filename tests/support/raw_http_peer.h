#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

// A bare HTTP/1.1 peer on 127.0.0.1 for transport tests. It reads each
// request whole (Content-Length framing) and keeps its head and body as raw
// bytes; then it answers with a small JSON reply, or drops the connection
// without a word: gracefully, or with a reset. Requests whose line ("GET
// /info", without the query) is in `alwaysAnswered` are answered in any case.
class RawHttpPeer {
public:
    enum class Drop { None, Close, Reset };

    explicit RawHttpPeer(Drop drop = Drop::None, QList<QByteArray> alwaysAnswered = {},
                         QByteArray replyJson = R"({"status":"ok"})");

    quint16 port() const { return server_.serverPort(); }
    // The number of requests read whole with this request line.
    int count(const QByteArray& requestLine) const { return int(lines.count(requestLine)); }

    // Header lines added to every reply, each ending in "\r\n".
    QByteArray extraReplyHeaders;

    QList<QByteArray> lines;   // "POST /playlist"
    QList<QByteArray> heads;   // up to the blank line, without it
    QList<QByteArray> bodies;

private:
    void read(class QTcpSocket* socket, QByteArray& buffer);

    Drop drop_;
    QList<QByteArray> alwaysAnswered_;
    QByteArray replyJson_;
    QTcpServer server_;
};
