#include "platform/platform_services.h"

#include "platform/clipboard.h"
#include "platform/network_interface_source.h"
#include "platform/secure_store.h"

#include <stdexcept>

namespace {
struct Services {
    std::shared_ptr<SecureStore> secureStore;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<NetworkInterfaceSource> networkInterfaces;
    MdnsTransportFactory mdnsTransportFactory;
    TcpClientFactory tcpClientFactory;
};

Services& services()
{
    static Services instance;
    return instance;
}

template <typename T>
T& require(const std::shared_ptr<T>& service)
{
    if (!service)
        throw std::logic_error("platform service not registered");
    return *service;
}
}  // namespace

SecureStore& PlatformServices::secureStore() { return require(services().secureStore); }
void PlatformServices::setSecureStore(std::shared_ptr<SecureStore> store) { services().secureStore = std::move(store); }

Clipboard& PlatformServices::clipboard() { return require(services().clipboard); }
void PlatformServices::setClipboard(std::shared_ptr<Clipboard> clipboard) { services().clipboard = std::move(clipboard); }

NetworkInterfaceSource& PlatformServices::networkInterfaces() { return require(services().networkInterfaces); }
void PlatformServices::setNetworkInterfaceSource(std::shared_ptr<NetworkInterfaceSource> source)
{
    services().networkInterfaces = std::move(source);
}

std::unique_ptr<MdnsTransport> PlatformServices::createMdnsTransport()
{
    if (!services().mdnsTransportFactory)
        throw std::logic_error("platform service not registered");
    return services().mdnsTransportFactory();
}

void PlatformServices::setMdnsTransportFactory(MdnsTransportFactory factory)
{
    services().mdnsTransportFactory = std::move(factory);
}

std::unique_ptr<TcpClient> PlatformServices::createTcpClient()
{
    if (!services().tcpClientFactory)
        throw std::logic_error("platform service not registered");
    return services().tcpClientFactory();
}

void PlatformServices::setTcpClientFactory(TcpClientFactory factory)
{
    services().tcpClientFactory = std::move(factory);
}

void PlatformServices::clear()
{
    services() = Services{};
}
