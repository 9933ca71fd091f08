#include "support/fake_mdns_network.h"

FakeMdnsNetwork::FakeMdnsNetwork() : state_(std::make_shared<FakeMdnsNetworkState>()) {}

MdnsTransportFactory FakeMdnsNetwork::factory()
{
    return [this]() -> std::unique_ptr<MdnsTransport> {
        auto transport = std::make_unique<FakeMdnsTransport>(state_);
        transports_ << transport.get();
        return transport;
    };
}

FakeMdnsTransport* FakeMdnsNetwork::lastTransport() const
{
    return transports_.isEmpty() ? nullptr : transports_.last().data();
}

int FakeMdnsNetwork::runningCount() const
{
    int count = 0;
    for (const auto& transport : transports_)
        if (transport && transport->isRunning())
            ++count;
    return count;
}
