#pragma once

#include "support/fake_mdns_transport.h"

#include <QPointer>

// Stands in for the local network as seen by multicast DNS: its factory makes
// FakeMdnsTransport objects, and the test scripts the answers.
class FakeMdnsNetwork {
public:
    using Responder = std::function<QList<QByteArray>(const QByteArray& query)>;

    FakeMdnsNetwork();

    // Register this with PlatformServices::setMdnsTransportFactory.
    MdnsTransportFactory factory();

    void setResponder(Responder responder) { state_->responder = std::move(responder); }
    void setResponderAddress(const QHostAddress& address) { state_->responderAddress = address; }
    // Transports made afterwards cannot start.
    void setFailStart(bool fail) { state_->failStart = fail; }

    // Every datagram sent by any transport, in order.
    const QList<QByteArray>& sent() const { return state_->sent; }
    int createdCount() const { return int(transports_.size()); }
    // The transport made last; null when none was made or it is gone.
    FakeMdnsTransport* lastTransport() const;
    const QList<QPointer<FakeMdnsTransport>>& transports() const { return transports_; }
    // Transports that are still alive and running (started, not stopped).
    int runningCount() const;

private:
    std::shared_ptr<FakeMdnsNetworkState> state_;
    QList<QPointer<FakeMdnsTransport>> transports_;
};
