#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A domain name as its labels, each the raw bytes of one label (a label may
// hold a dot: "My.Player" is one label of an instance name).
using DnsName = QList<QByteArray>;

// One question of a DNS message.
struct DnsQuestion {
    DnsName name;
    quint16 type = 0;
    quint16 klass = 1;              // IN
    bool unicastResponse = false;   // multicast DNS "QU" bit (top bit of the class)

    bool operator==(const DnsQuestion&) const = default;
};

// One resource record. The record types that discovery uses are decoded into
// their fields; for every other type only `rdata` is meaningful.
struct DnsResourceRecord {
    DnsName name;
    quint16 type = 0;
    quint16 klass = 1;         // IN
    bool cacheFlush = false;   // multicast DNS: the record set is unique to its sender
    quint32 ttl = 0;

    DnsName target;            // PTR: the domain name; SRV: the target host
    quint16 priority = 0;      // SRV
    quint16 weight = 0;        // SRV
    quint16 port = 0;          // SRV
    QList<QByteArray> strings; // TXT: the character strings
    quint32 ipv4 = 0;          // A: the address in host order
    QByteArray rdata;          // other types: the raw data

    bool operator==(const DnsResourceRecord&) const = default;
};

// A DNS message (RFC 1035) as multicast DNS uses it: encoding with name
// compression, and decoding that survives any input. A decoded name follows
// compression pointers only backwards, at most a bounded number of times, and
// never grows past 255 bytes; every length is checked against the data, so a
// malformed datagram is refused instead of read out of bounds or in a loop.
class DnsMessage {
public:
    static constexpr quint16 typeA = 1;
    static constexpr quint16 typePtr = 12;
    static constexpr quint16 typeTxt = 16;
    static constexpr quint16 typeSrv = 33;
    static constexpr quint16 classIn = 1;
    static constexpr quint16 flagResponse = 0x8000;
    static constexpr quint16 flagAuthoritative = 0x0400;

    quint16 id = 0;
    quint16 flags = 0;
    QList<DnsQuestion> questions;
    QList<DnsResourceRecord> answers;
    QList<DnsResourceRecord> authorities;
    QList<DnsResourceRecord> additionals;

    bool isResponse() const { return (flags & flagResponse) != 0; }
    int opcode() const { return (flags >> 11) & 0xF; }
    int responseCode() const { return flags & 0xF; }

    // The wire form, names compressed. Throws std::invalid_argument for a name
    // with an empty label, a label over 63 bytes or a name over 255 bytes, and
    // for a TXT string over 255 bytes.
    QByteArray encode() const;

    // Reads a datagram; nothing when its header, a question or a record's
    // frame is malformed. A record of a known type whose data does not hold a
    // well-formed value of that type is left out; the others are kept.
    static std::optional<DnsMessage> decode(const QByteArray& datagram);

    // A name written as text: labels joined by dots, each read as UTF-8.
    static QString nameToText(const DnsName& name);
    // Splits text at dots into labels (UTF-8); a trailing dot is ignored.
    static DnsName nameFromText(const QString& text);

    bool operator==(const DnsMessage&) const = default;
};
