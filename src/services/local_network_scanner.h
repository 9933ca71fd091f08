#pragma once

#include "models/discovered_device.h"
#include "platform/cancel_token.h"
#include "platform/network_interface_source.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroAsyncGenerator>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

// Limits of one probe of the network scan. Each step (connecting, sending the
// request, the reply's head, the whole of its body) has `step`; the whole
// probe has `whole`, so a host that answers slowly cannot hold its batch
// longer; a longer body than `maxBodyBytes` is no player.
struct PlayerProbeLimits {
    std::chrono::milliseconds step{400};
    std::chrono::milliseconds whole{1200};
    qint64 maxBodyBytes = 64 * 1024;
};

// Finds players where multicast DNS does not get through: asks every address
// of the machine's private /24 networks for the player's "/info" report on
// port 8090. Holds nothing between runs.
//
//     LocalNetworkScanner scanner;
//     QCORO_FOREACH(const DiscoveredDevice& device, scanner.scan(cancel)) { ... }
//
// Only IPv4 addresses of interfaces whose names do not look virtual count;
// of them only private ones (10/8, 172.16/12, 192.168/16), and their /24 is
// swept whatever the real mask (at most the first four, .1 to .254, never the
// machine's own addresses). Probes run 64 at a time; a batch is handed over
// in host order once all its probes have ended. The stream ends by itself and
// never carries an error; dropping it or cancelling the token stops the run,
// aborting the probes in flight.
class LocalNetworkScanner {
public:
    // Probes one address; nothing when no player answers there. Must end
    // soon after `cancel` is cancelled.
    using Prober = std::function<QCoro::Task<std::optional<DiscoveredDevice>>(QString host, int port, CancelToken cancel)>;
    // The machine's interfaces with their IPv4 addresses; may throw.
    using InterfaceList = std::function<QList<NetworkInterfaceInfo>()>;

    using ProbeLimits = PlayerProbeLimits;

    static constexpr int playerPort = 8090;
    static constexpr int batchSize = 64;
    static constexpr int maxPrefixes = 4;

    // The platform's interface list (without loopback and link-local
    // addresses) and HTTP probes with the default limits.
    LocalNetworkScanner();
    LocalNetworkScanner(InterfaceList interfaces, Prober prober);

    QCoro::AsyncGenerator<DiscoveredDevice> scan(CancelToken cancel = CancelToken()) const;

    // The addresses a scan probes, in order, for a machine's interfaces.
    static QStringList hostsToProbe(const QList<NetworkInterfaceInfo>& interfaces);

    // A GET of "http://host:port/info" (header "accept: application/json")
    // through a client of its own. A player is a 200 reply whose body is
    // UTF-8 JSON text of an object with a non-empty text "id" (and "name", if
    // present, a text).
    static QCoro::Task<std::optional<DiscoveredDevice>> probe(QString host, int port, ProbeLimits limits = {},
                                                             CancelToken cancel = CancelToken());
    static Prober httpProber(ProbeLimits limits = {});

    static bool looksVirtual(const QString& interfaceName);
    static bool isPrivateIPv4(const QString& address);

private:
    InterfaceList interfaces_;
    Prober prober_;
};
