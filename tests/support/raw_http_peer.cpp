#include "support/raw_http_peer.h"

#include <QTcpSocket>

#include <sys/socket.h>

#include <memory>

RawHttpPeer::RawHttpPeer(Drop drop, QList<QByteArray> alwaysAnswered, QByteArray replyJson)
    : drop_(drop), alwaysAnswered_(std::move(alwaysAnswered)), replyJson_(std::move(replyJson))
{
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                read(socket, *buffer);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

void RawHttpPeer::read(QTcpSocket* socket, QByteArray& buffer)
{
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QByteArray head = buffer.left(headEnd);
        qint64 length = 0;
        for (const QByteArray& line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() < headEnd + 4 + length)
            return;
        const QList<QByteArray> words = head.left(head.indexOf('\r')).split(' ');
        const QByteArray requestLine = words.value(0) + ' ' + words.value(1).split('?').value(0);
        lines.append(requestLine);
        heads.append(head);
        bodies.append(buffer.mid(headEnd + 4, length));
        buffer.remove(0, headEnd + 4 + length);
        if (drop_ == Drop::None || alwaysAnswered_.contains(requestLine)) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + extraReplyHeaders +
                          "Content-Length: " + QByteArray::number(replyJson_.size()) + "\r\n\r\n" + replyJson_);
            continue;
        }
        if (drop_ == Drop::Reset) {
            const linger hard{1, 0};  // close with a reset, not a graceful end
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            socket->abort();
        } else {
            socket->disconnectFromHost();
        }
        return;
    }
}
