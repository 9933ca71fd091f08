#pragma once

#include "services/mdns_lookup.h"

#include <QString>

#include <memory>

// A multicast DNS client as discovery uses it: it starts, answers lookups of
// PTR, SRV, TXT and A records by name, each as a stream of answers that ends
// by itself, and stops. MulticastDnsQuerier is the real one; tests give
// DiscoveryService a scripted one.
class MdnsQuerier {
public:
    virtual ~MdnsQuerier() = default;

    // False when the client cannot run (no link, no usable interface).
    virtual bool start() = 0;

    // Starts a lookup of the records of `type` named `name` (matched without
    // regard to ASCII case). Its answers come through the returned stream,
    // which ends after the client's answer window, when the client stops, or
    // when the consumer's wait for the next answer times out. A lookup made
    // while the client is not running ends at once, empty. May throw for a
    // name that cannot be asked for.
    virtual std::shared_ptr<MdnsLookup> lookup(MdnsRecordType type, const QString& name) = 0;

    // Ends every running lookup and releases the link; the client may not be
    // started again.
    virtual void stop() = 0;
};
