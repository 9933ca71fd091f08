#include "support/tcp_sink.h"

#include <QTcpSocket>

TcpSink::TcpSink(QObject* parent) : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, &TcpSink::accept);
    server_.listen(QHostAddress::LocalHost, 0);
}

TcpSink::~TcpSink()
{
    for (Connection& c : connections_)
        c.socket->abort();
}

void TcpSink::accept()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        const int index = int(connections_.size());
        connections_.append(Connection{socket, {}, false});
        socket->setParent(this);
        if (!reading_) {
            socket->setReadBufferSize(1);
            continue;
        }
        connect(socket, &QTcpSocket::readyRead, this,
                [this, index] { connections_[index].bytes += connections_[index].socket->readAll(); });
        connect(socket, &QTcpSocket::disconnected, this, [this, index] {
            QTcpSocket* s = connections_[index].socket;
            if (s->isOpen())
                connections_[index].bytes += s->readAll();
            connections_[index].closed = true;
        });
    }
}

QByteArray TcpSink::received(int index) const
{
    return index < connections_.size() ? connections_.at(index).bytes : QByteArray();
}

bool TcpSink::closedByClient(int index) const
{
    return index < connections_.size() && connections_.at(index).closed;
}
