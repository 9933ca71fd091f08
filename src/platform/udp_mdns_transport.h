#pragma once

#include "platform/mdns_transport.h"

#include <QNetworkInterface>

class QUdpSocket;

// MdnsTransport over a QUdpSocket. It binds port 5353 shared with the system's
// own responder, or an ephemeral port when 5353 cannot be shared (answers then
// come back by unicast).
class UdpMdnsTransport : public MdnsTransport {
    Q_OBJECT
public:
    explicit UdpMdnsTransport(QObject* parent = nullptr);
    ~UdpMdnsTransport() override;

    bool start(const QList<NetworkInterfaceInfo>& interfaces) override;
    bool send(const QByteArray& datagram) override;
    void stop() override;

    // The local port the link listens on; 0 when not started.
    quint16 localPort() const;

private:
    void readPending();

    QUdpSocket* socket_ = nullptr;
    QList<QNetworkInterface> joined_;
    bool joinedDefault_ = false;
};
