#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

class QTcpSocket;

// A raw TCP server on 127.0.0.1 (port chosen by the system) that keeps what
// each connection sent and whether the client has closed it. With
// setReading(false) it accepts connections but never reads them, so a client's
// writes back up.
class TcpSink : public QObject {
    Q_OBJECT
public:
    explicit TcpSink(QObject* parent = nullptr);
    ~TcpSink() override;

    bool isListening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    void setReading(bool reading) { reading_ = reading; }

    int connectionCount() const { return int(connections_.size()); }
    // The bytes received on connection `index` (in the order accepted).
    QByteArray received(int index = 0) const;
    // True once the client has closed connection `index`.
    bool closedByClient(int index = 0) const;

private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        QByteArray bytes;
        bool closed = false;
    };

    void accept();

    QTcpServer server_;
    bool reading_ = true;
    QList<Connection> connections_;
};
