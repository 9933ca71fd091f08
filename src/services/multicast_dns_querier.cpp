#include "services/multicast_dns_querier.h"

#include "platform/platform_services.h"

#include <algorithm>
#include <limits>

namespace {

bool isKnownType(quint16 type)
{
    return type == DnsMessage::typeA || type == DnsMessage::typePtr || type == DnsMessage::typeSrv
        || type == DnsMessage::typeTxt;
}

QString typeKey(MdnsRecordType type, const QString& lowerName)
{
    return QString::number(int(type)) + QLatin1Char(' ') + lowerName;
}

QString dottedQuad(quint32 ip)
{
    return QStringLiteral("%1.%2.%3.%4").arg(ip >> 24).arg((ip >> 16) & 0xFF).arg((ip >> 8) & 0xFF).arg(ip & 0xFF);
}

MdnsAnswer answerOf(const DnsResourceRecord& record)
{
    MdnsAnswer answer;
    answer.type = MdnsRecordType(record.type);
    answer.name = DnsMessage::nameToText(record.name);
    switch (answer.type) {
    case MdnsRecordType::Ptr:
        answer.domainName = DnsMessage::nameToText(record.target);
        break;
    case MdnsRecordType::Srv:
        answer.target = DnsMessage::nameToText(record.target);
        answer.port = record.port;
        break;
    case MdnsRecordType::Txt:
        for (const QByteArray& string : record.strings)
            answer.text += QString::fromUtf8(string) + QLatin1Char('\n');
        break;
    case MdnsRecordType::A:
        answer.address = dottedQuad(record.ipv4);
        break;
    }
    return answer;
}

// What makes two records of one set the same record.
QString identityOf(const MdnsAnswer& answer)
{
    switch (answer.type) {
    case MdnsRecordType::Ptr:
        return answer.domainName.toLower();
    case MdnsRecordType::Srv:
        return answer.target.toLower() + QLatin1Char(':') + QString::number(answer.port);
    case MdnsRecordType::Txt:
        return answer.text;
    case MdnsRecordType::A:
        return answer.address;
    }
    return {};
}

}  // namespace

MulticastDnsQuerier::MulticastDnsQuerier(Settings settings)
    : MulticastDnsQuerier([] { return PlatformServices::createMdnsTransport(); },
                          [] { return PlatformServices::networkInterfaces().interfaces(); }, settings)
{
}

MulticastDnsQuerier::MulticastDnsQuerier(MdnsTransportFactory transportFactory, InterfaceList interfaces,
                                         Settings settings)
    : transportFactory_(std::move(transportFactory)), interfaces_(std::move(interfaces)), settings_(settings)
{
    tick_.setSingleShot(true);
    QObject::connect(&tick_, &QTimer::timeout, &tick_, [this] { onTick(); });
}

MulticastDnsQuerier::~MulticastDnsQuerier()
{
    stop();
}

QList<NetworkInterfaceInfo> MulticastDnsQuerier::usableInterfaces(const QList<NetworkInterfaceInfo>& all)
{
    QList<NetworkInterfaceInfo> usable;
    for (const NetworkInterfaceInfo& iface : NetworkInterfaceSource::withoutLoopbackAndLinkLocal(all))
        if (iface.isUp && iface.canMulticast)
            usable << iface;
    return usable;
}

bool MulticastDnsQuerier::start()
{
    if (running_ || stopped_)
        return running_;
    try {
        const QList<NetworkInterfaceInfo> usable = usableInterfaces(interfaces_());
        if (usable.isEmpty())
            return false;
        transport_ = transportFactory_();
        if (!transport_)
            return false;
        QObject::connect(transport_.get(), &MdnsTransport::datagramReceived, transport_.get(),
                         [this](const QByteArray& datagram, const QHostAddress&, quint16 senderPort) {
                             onDatagram(datagram, senderPort);
                         });
        if (!transport_->start(usable)) {
            transport_.reset();
            return false;
        }
    } catch (const std::exception&) {
        transport_.reset();
        return false;
    }
    running_ = true;
    clock_.start();
    return true;
}

void MulticastDnsQuerier::stop()
{
    stopped_ = true;
    if (!running_)
        return;
    running_ = false;
    tick_.stop();
    if (transport_) {
        transport_->disconnect();
        transport_->stop();
    }
    const std::list<Running> ended = std::exchange(lookups_, {});
    for (const Running& running : ended)
        if (const auto lookup = running.lookup.lock())
            lookup->finish();
}

QByteArray MulticastDnsQuerier::questionFor(MdnsRecordType type, const QString& name) const
{
    DnsMessage query;
    DnsQuestion question;
    question.name = labels_.value(name.toLower(), DnsMessage::nameFromText(name));
    question.type = quint16(type);
    query.questions << question;
    return query.encode();
}

std::shared_ptr<MdnsLookup> MulticastDnsQuerier::lookup(MdnsRecordType type, const QString& name)
{
    auto lookup = std::make_shared<MdnsLookup>(type, name);
    if (!running_) {
        lookup->finish();
        return lookup;
    }

    Running running;
    running.lookup = lookup;
    running.type = type;
    running.key = name.toLower();
    running.question = questionFor(type, name);

    // What earlier responses told already.
    bool complete = false;
    for (const Known& known : known_.value(typeKey(type, running.key))) {
        deliver(running, known);
        complete = complete || (known.unique && type != MdnsRecordType::Ptr);
    }
    if (complete) {
        lookup->finish();
        return lookup;
    }

    const qint64 now = clock_.elapsed();
    running.windowEnd = now + settings_.answerWindow.count();
    running.resendInterval = std::max<qint64>(settings_.firstResend.count(), 1);
    running.nextResend = now + running.resendInterval;
    transport_->send(running.question);
    lookups_.push_back(std::move(running));
    scheduleTick();
    return lookup;
}

void MulticastDnsQuerier::deliver(Running& running, const Known& known)
{
    if (running.delivered.contains(known.identity))
        return;
    const auto lookup = running.lookup.lock();
    if (!lookup)
        return;
    running.delivered.insert(known.identity);
    lookup->add(known.answer);
}

void MulticastDnsQuerier::onDatagram(const QByteArray& datagram, quint16 senderPort)
{
    if (!running_ || senderPort != MdnsTransport::groupPort)
        return;
    const std::optional<DnsMessage> message = DnsMessage::decode(datagram);
    if (!message || !message->isResponse() || message->opcode() != 0 || message->responseCode() != 0)
        return;

    QSet<Running*> completed;
    for (const auto* section : {&message->answers, &message->additionals}) {
        for (const DnsResourceRecord& record : *section) {
            if (record.klass != DnsMessage::classIn || !isKnownType(record.type))
                continue;
            Known known;
            known.answer = answerOf(record);
            known.identity = identityOf(known.answer);
            known.unique = record.cacheFlush;
            const QString key = known.answer.name.toLower();
            labels_.insert(key, record.name);
            if (!record.target.isEmpty())
                labels_.insert(DnsMessage::nameToText(record.target).toLower(), record.target);

            QList<Known>& set = known_[typeKey(known.answer.type, key)];
            const auto same = std::find_if(set.begin(), set.end(),
                                           [&](const Known& k) { return k.identity == known.identity; });
            if (record.ttl == 0) {
                if (same != set.end())
                    set.erase(same);
                continue;
            }
            if (same == set.end())
                set << known;
            else
                same->unique = same->unique || known.unique;

            for (Running& running : lookups_) {
                if (running.type != known.answer.type || running.key != key)
                    continue;
                deliver(running, known);
                if (known.unique && running.type != MdnsRecordType::Ptr)
                    completed.insert(&running);
            }
        }
    }
    for (Running* running : std::as_const(completed))
        if (const auto lookup = running->lookup.lock())
            lookup->finish();
    if (!completed.isEmpty())
        onTick();
}

void MulticastDnsQuerier::onTick()
{
    if (!running_)
        return;
    const qint64 now = clock_.elapsed();
    for (auto it = lookups_.begin(); it != lookups_.end();) {
        const auto lookup = it->lookup.lock();
        if (!lookup || lookup->isFinished()) {
            it = lookups_.erase(it);
            continue;
        }
        if (now >= it->windowEnd) {
            lookup->finish();
            it = lookups_.erase(it);
            continue;
        }
        if (now >= it->nextResend) {
            transport_->send(it->question);
            it->resendInterval *= 2;
            it->nextResend = now + it->resendInterval;
        }
        ++it;
    }
    scheduleTick();
}

void MulticastDnsQuerier::scheduleTick()
{
    if (lookups_.empty()) {
        tick_.stop();
        return;
    }
    qint64 next = std::numeric_limits<qint64>::max();
    for (const Running& running : lookups_)
        next = std::min({next, running.windowEnd, running.nextResend});
    tick_.start(int(std::clamp<qint64>(next - clock_.elapsed(), 0, std::numeric_limits<int>::max())));
}
