#pragma once

#include "models/discovered_device.h"
#include "platform/cancel_token.h"
#include "services/mdns_querier.h"

#include <QMap>
#include <QString>

#include <QCoro/QCoroAsyncGenerator>

#include <chrono>
#include <functional>
#include <memory>

// How long a discovery run waits for the next answer of a lookup before it
// takes the lookup as over; counted only while the run waits.
struct DiscoveryTimeouts {
    std::chrono::milliseconds browse{6000};   // PTR lookup of the service type
    std::chrono::milliseconds resolve{2000};  // SRV, TXT and A lookups
};

// Finds players by DNS service discovery over multicast DNS: the instances of
// the service type "_vorlanetamb._tcp" in ".local", their SRV, TXT and A
// records. Holds nothing between runs; each discover() makes its own client.
//
//     DiscoveryService discovery;
//     CancelToken cancel;                 // cancel.cancel() ends the run early
//     QCORO_FOREACH(const DiscoveredDevice& device, discovery.discover(cancel)) { ... }
//
// The stream ends by itself and never carries an error. Dropping it (leaving
// the loop) or cancelling the token stops the run and its client at once.
class DiscoveryService {
public:
    using QuerierFactory = std::function<std::unique_ptr<MdnsQuerier>()>;

    using Timeouts = DiscoveryTimeouts;

    static inline const QString serviceType = QStringLiteral("_vorlanetamb._tcp");

    // A MulticastDnsQuerier with its default settings on the platform's
    // transport and interface list.
    DiscoveryService();
    explicit DiscoveryService(QuerierFactory querierFactory, Timeouts timeouts = {});

    QCoro::AsyncGenerator<DiscoveredDevice> discover(CancelToken cancel = CancelToken()) const;

    // The key-value pairs of a TXT answer's text (strings separated by line
    // breaks or other control characters, tab excepted).
    static QMap<QString, QString> parseTxt(const QString& text);
    // The player's name out of a service instance name.
    static QString instanceName(const QString& name);

private:
    QuerierFactory querierFactory_;
    Timeouts timeouts_;
};
