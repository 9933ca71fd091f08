#pragma once

#include "platform/mdns_transport.h"
#include "platform/tcp_client.h"

#include <memory>

class Clipboard;
class NetworkInterfaceSource;
class SecureStore;

// The platform services that are not plug-ins: the host registers the real
// ones before the application starts, tests register fakes. Each getter throws
// std::logic_error when nothing was registered.
class PlatformServices {
public:
    static SecureStore& secureStore();
    static void setSecureStore(std::shared_ptr<SecureStore> store);

    static Clipboard& clipboard();
    static void setClipboard(std::shared_ptr<Clipboard> clipboard);

    static NetworkInterfaceSource& networkInterfaces();
    static void setNetworkInterfaceSource(std::shared_ptr<NetworkInterfaceSource> source);

    // A new multicast DNS transport for one discovery run.
    static std::unique_ptr<MdnsTransport> createMdnsTransport();
    static void setMdnsTransportFactory(MdnsTransportFactory factory);

    // A new, unconnected TCP client.
    static std::unique_ptr<TcpClient> createTcpClient();
    static void setTcpClientFactory(TcpClientFactory factory);

    // Forgets every registered service.
    static void clear();
};
