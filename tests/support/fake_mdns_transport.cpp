#include "support/fake_mdns_transport.h"

#include <QPointer>
#include <QTimer>

FakeMdnsTransport::FakeMdnsTransport(std::shared_ptr<FakeMdnsNetworkState> network, QObject* parent)
    : MdnsTransport(parent), network_(std::move(network))
{
}

bool FakeMdnsTransport::start(const QList<NetworkInterfaceInfo>& interfaces)
{
    if (network_ && network_->failStart)
        return false;
    joined_ = interfaces;
    running_ = started_ = true;
    return true;
}

bool FakeMdnsTransport::send(const QByteArray& datagram)
{
    if (!running_)
        return false;
    sent_ << datagram;
    if (!network_)
        return true;
    network_->sent << datagram;
    if (network_->responder) {
        const QList<QByteArray> answers = network_->responder(datagram);
        const QHostAddress from = network_->responderAddress;
        QPointer<FakeMdnsTransport> self(this);
        for (const QByteArray& answer : answers)
            QTimer::singleShot(0, this, [self, answer, from] {
                if (self)
                    self->deliver(answer, from, groupPort);
            });
    }
    return true;
}

void FakeMdnsTransport::stop()
{
    if (running_)
        stopped_ = true;
    running_ = false;
}

void FakeMdnsTransport::deliver(const QByteArray& datagram, const QHostAddress& sender, quint16 senderPort)
{
    if (running_)
        emit datagramReceived(datagram, sender, senderPort);
}
