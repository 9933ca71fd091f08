#pragma once

// Registers the host's platform services that are not plug-ins: the secure
// store, the clipboard, the network interface list and the multicast DNS
// transport.
void registerPlatformServices();
