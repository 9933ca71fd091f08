#include "platform/udp_mdns_transport.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QVariant>

UdpMdnsTransport::UdpMdnsTransport(QObject* parent) : MdnsTransport(parent) {}

UdpMdnsTransport::~UdpMdnsTransport()
{
    stop();
}

bool UdpMdnsTransport::start(const QList<NetworkInterfaceInfo>& interfaces)
{
    stop();
    socket_ = new QUdpSocket(this);
    const auto mode = QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint;
    if (!socket_->bind(QHostAddress::AnyIPv4, groupPort, mode) && !socket_->bind(QHostAddress::AnyIPv4, 0, mode)) {
        delete socket_;
        socket_ = nullptr;
        return false;
    }
    // Multicast DNS asks for a hop limit of 255.
    socket_->setSocketOption(QAbstractSocket::MulticastTtlOption, QVariant(255));

    const QHostAddress group = groupAddress();
    for (const NetworkInterfaceInfo& info : interfaces) {
        const QNetworkInterface iface = QNetworkInterface::interfaceFromName(info.name);
        if (iface.isValid() && socket_->joinMulticastGroup(group, iface))
            joined_ << iface;
    }
    if (interfaces.isEmpty())
        joinedDefault_ = socket_->joinMulticastGroup(group);

    connect(socket_, &QUdpSocket::readyRead, this, &UdpMdnsTransport::readPending);
    return true;
}

bool UdpMdnsTransport::send(const QByteArray& datagram)
{
    if (!socket_)
        return false;
    const QHostAddress group = groupAddress();
    bool sent = false;
    if (joined_.isEmpty()) {
        sent = socket_->writeDatagram(datagram, group, groupPort) == datagram.size();
    } else {
        for (const QNetworkInterface& iface : std::as_const(joined_)) {
            socket_->setMulticastInterface(iface);
            if (socket_->writeDatagram(datagram, group, groupPort) == datagram.size())
                sent = true;
        }
    }
    return sent;
}

void UdpMdnsTransport::stop()
{
    if (!socket_)
        return;
    socket_->disconnect(this);
    const QHostAddress group = groupAddress();
    for (const QNetworkInterface& iface : std::as_const(joined_))
        socket_->leaveMulticastGroup(group, iface);
    if (joinedDefault_)
        socket_->leaveMulticastGroup(group);
    joined_.clear();
    joinedDefault_ = false;
    socket_->close();
    socket_->deleteLater();
    socket_ = nullptr;
}

quint16 UdpMdnsTransport::localPort() const
{
    return socket_ ? socket_->localPort() : 0;
}

void UdpMdnsTransport::readPending()
{
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        if (!datagram.isValid())
            continue;
        emit datagramReceived(datagram.data(), datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()));
    }
}
