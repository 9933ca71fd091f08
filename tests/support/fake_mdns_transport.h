#pragma once

#include "platform/mdns_transport.h"

#include <QList>

#include <functional>
#include <memory>

// What the transports of one FakeMdnsNetwork share: the scripted responder and
// the record of every datagram sent.
struct FakeMdnsNetworkState {
    // Answers to one sent datagram; each is delivered to the sender on a later
    // turn of the event loop, from responderAddress, port 5353.
    std::function<QList<QByteArray>(const QByteArray& query)> responder;
    QHostAddress responderAddress{QStringLiteral("192.168.1.42")};
    bool failStart = false;
    QList<QByteArray> sent;
};

// MdnsTransport that sends nothing anywhere: it records what is sent and
// delivers what the test (or the network's responder) gives it.
class FakeMdnsTransport : public MdnsTransport {
    Q_OBJECT
public:
    explicit FakeMdnsTransport(std::shared_ptr<FakeMdnsNetworkState> network = nullptr, QObject* parent = nullptr);

    bool start(const QList<NetworkInterfaceInfo>& interfaces) override;
    bool send(const QByteArray& datagram) override;
    void stop() override;

    // Emits datagramReceived at once, as if the datagram had arrived; nothing
    // when the transport is not running.
    void deliver(const QByteArray& datagram, const QHostAddress& sender = QHostAddress(QStringLiteral("192.168.1.42")),
                 quint16 senderPort = groupPort);

    bool isRunning() const { return running_; }
    bool wasStarted() const { return started_; }
    bool wasStopped() const { return stopped_; }
    const QList<NetworkInterfaceInfo>& joinedInterfaces() const { return joined_; }
    const QList<QByteArray>& sent() const { return sent_; }

private:
    std::shared_ptr<FakeMdnsNetworkState> network_;
    QList<NetworkInterfaceInfo> joined_;
    QList<QByteArray> sent_;
    bool running_ = false;
    bool started_ = false;
    bool stopped_ = false;
};
