#include "host/platform_services_registrant.h"

#include "host/keychain_secure_store.h"
#include "platform/platform_services.h"
#include "platform/qt_clipboard.h"
#include "platform/qt_network_interface_source.h"
#include "platform/qt_tcp_client.h"
#include "platform/udp_mdns_transport.h"

void registerPlatformServices()
{
    PlatformServices::setSecureStore(std::make_shared<KeychainSecureStore>());
    PlatformServices::setClipboard(std::make_shared<QtClipboard>());
    PlatformServices::setNetworkInterfaceSource(std::make_shared<QtNetworkInterfaceSource>());
    PlatformServices::setMdnsTransportFactory([] { return std::make_unique<UdpMdnsTransport>(); });
    PlatformServices::setTcpClientFactory([] { return std::make_unique<QtTcpClient>(); });
}
