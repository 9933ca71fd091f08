#pragma once

#include "platform/mdns_transport.h"
#include "platform/network_interface_source.h"
#include "services/dns_message.h"
#include "services/mdns_querier.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>
#include <list>
#include <memory>

// How long a lookup of MulticastDnsQuerier lasts, and when it asks again.
struct MdnsQuerierSettings {
    std::chrono::milliseconds answerWindow{5000};
    std::chrono::milliseconds firstResend{1000};  // then at doubling intervals
};

// The multicast DNS client over an MdnsTransport (RFC 6762, one-shot queries).
//
// Each lookup sends its question to the group, sends it again after
// `firstResend` and then at doubling intervals, and ends `answerWindow` after
// it started. Only responses from port 5353 with a success code are read;
// the records of their answer and additional sections are kept for the run
// and match any lookup of their type and name. A lookup of an SRV, TXT or A
// record ends as soon as a response gives the whole record set (records
// marked "cache flush": the sender owns that set alone), and a later lookup
// of a set known that way is answered from memory without a question. PTR
// lookups always last the whole window, since many players answer them.
// Records with a time to live of zero (goodbyes) are forgotten, never handed
// over, and one lookup never hands over the same record twice.
class MulticastDnsQuerier : public MdnsQuerier {
public:
    using Settings = MdnsQuerierSettings;
    using InterfaceList = std::function<QList<NetworkInterfaceInfo>()>;

    // On the platform's transport and interface list (PlatformServices).
    explicit MulticastDnsQuerier(Settings settings = {});
    MulticastDnsQuerier(MdnsTransportFactory transportFactory, InterfaceList interfaces, Settings settings = {});
    ~MulticastDnsQuerier() override;

    // Opens the link on the interfaces that are up, can multicast and hold an
    // IPv4 address other than loopback and link-local. False when there is
    // none, when the list or the link cannot be had, or after stop().
    bool start() override;
    std::shared_ptr<MdnsLookup> lookup(MdnsRecordType type, const QString& name) override;
    void stop() override;

    bool isRunning() const { return running_; }

    // The interfaces start() joins, out of a machine's list.
    static QList<NetworkInterfaceInfo> usableInterfaces(const QList<NetworkInterfaceInfo>& all);

private:
    struct Running {
        std::weak_ptr<MdnsLookup> lookup;
        MdnsRecordType type;
        QString key;  // the name, lower-cased
        QByteArray question;
        qint64 windowEnd = 0;
        qint64 nextResend = 0;
        qint64 resendInterval = 0;
        QSet<QString> delivered;
    };
    struct Known {
        MdnsAnswer answer;
        QString identity;
        bool unique = false;
    };

    void onDatagram(const QByteArray& datagram, quint16 senderPort);
    void deliver(Running& running, const Known& known);
    void onTick();
    void scheduleTick();
    QByteArray questionFor(MdnsRecordType type, const QString& name) const;

    MdnsTransportFactory transportFactory_;
    InterfaceList interfaces_;
    Settings settings_;
    std::unique_ptr<MdnsTransport> transport_;
    bool running_ = false;
    bool stopped_ = false;
    std::list<Running> lookups_;
    QHash<QString, QList<Known>> known_;  // by record type and lower-cased name
    QHash<QString, DnsName> labels_;      // lower-cased name → its labels as received
    QTimer tick_;
    QElapsedTimer clock_;
};
