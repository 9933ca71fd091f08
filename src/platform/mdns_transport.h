#pragma once

#include "platform/network_interface_source.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include <functional>
#include <memory>

// The raw datagram link of a multicast DNS querier: sends to the mDNS group
// 224.0.0.251, port 5353, and hands over every datagram that arrives.
class MdnsTransport : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 groupPort = 5353;
    static QHostAddress groupAddress();

    using QObject::QObject;

    // Opens the link and joins the group on the given interfaces (on the
    // system's default interface when the list is empty). False when the link
    // cannot be opened.
    virtual bool start(const QList<NetworkInterfaceInfo>& interfaces) = 0;
    // Sends one datagram to the group on every joined interface; false when it
    // could not be sent anywhere.
    virtual bool send(const QByteArray& datagram) = 0;
    // Leaves the group and closes the link; no datagram arrives afterwards.
    virtual void stop() = 0;

signals:
    // senderPort lets the querier drop answers that do not come from port 5353.
    void datagramReceived(const QByteArray& datagram, const QHostAddress& sender, quint16 senderPort);
};

// Makes a new, not yet started transport for one querier run.
using MdnsTransportFactory = std::function<std::unique_ptr<MdnsTransport>()>;
