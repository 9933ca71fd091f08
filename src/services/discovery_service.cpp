#include "services/discovery_service.h"

#include "services/multicast_dns_querier.h"

#include <QRegularExpression>
#include <QSet>

#include <limits>

namespace {

// Stops the client when the run ends, however it ends.
class QuerierStop {
public:
    explicit QuerierStop(MdnsQuerier* querier) : querier_(querier) {}
    ~QuerierStop() { querier_->stop(); }
    QuerierStop(const QuerierStop&) = delete;
    QuerierStop& operator=(const QuerierStop&) = delete;

private:
    MdnsQuerier* querier_;
};


// A TXT value as a whole number: an optional sign and decimal digits only.
std::optional<int> wholeNumber(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

int numberOr(const QMap<QString, QString>& txt, const QString& key, int fallback)
{
    const auto it = txt.constFind(key);
    if (it == txt.constEnd())
        return fallback;
    return wholeNumber(*it).value_or(fallback);
}

QCoro::AsyncGenerator<DiscoveredDevice> runDiscovery(DiscoveryService::QuerierFactory querierFactory,
                                                     DiscoveryService::Timeouts timeouts, CancelToken cancel)
{
    if (cancel.isCancelled())
        co_return;
    std::unique_ptr<MdnsQuerier> querier;
    try {
        querier = querierFactory();
    } catch (...) {
    }
    if (!querier)
        co_return;
    bool started = false;
    try {
        started = querier->start();
    } catch (...) {
    }
    const QuerierStop stopAtEnd(querier.get());
    if (!started)
        co_return;
    MdnsQuerier* client = querier.get();
    const CancelHook stopOnCancel(cancel, [client] { client->stop(); });

    QSet<QString> seen;
    try {
        const auto browse = client->lookup(MdnsRecordType::Ptr, DiscoveryService::serviceType + QStringLiteral(".local"));
        while (const auto pointer = co_await browse->next(timeouts.browse)) {
            const QString instance = pointer->domainName;
            const auto services = client->lookup(MdnsRecordType::Srv, instance);
            while (const auto service = co_await services->next(timeouts.resolve)) {
                QMap<QString, QString> txt;
                {
                    const auto texts = client->lookup(MdnsRecordType::Txt, instance);
                    while (const auto text = co_await texts->next(timeouts.resolve))
                        txt.insert(DiscoveryService::parseTxt(text->text));
                }
                const QString id = txt.contains(QStringLiteral("id")) ? txt.value(QStringLiteral("id")) : service->target;
                const auto addresses = client->lookup(MdnsRecordType::A, service->target);
                while (const auto address = co_await addresses->next(timeouts.resolve)) {
                    DiscoveredDevice device;
                    device.id = id;
                    device.name = DiscoveryService::instanceName(instance);
                    device.host = address->address;
                    device.port = service->port;
                    device.width = numberOr(txt, QStringLiteral("w"), 0);
                    device.height = numberOr(txt, QStringLiteral("h"), 0);
                    device.faceCount = numberOr(txt, QStringLiteral("f"), 1);
                    if (txt.contains(QStringLiteral("t")))
                        device.screenType = txt.value(QStringLiteral("t"));
                    const QString key = device.key();
                    if (seen.contains(key))
                        continue;
                    seen.insert(key);
                    if (cancel.isCancelled())
                        co_return;
                    co_yield device;
                    if (cancel.isCancelled())
                        co_return;
                }
            }
        }
    } catch (...) {
        // A failed lookup ends the run quietly; what was found stays found.
    }
}

}  // namespace

DiscoveryService::DiscoveryService()
    : DiscoveryService([] { return std::make_unique<MulticastDnsQuerier>(); })
{
}

DiscoveryService::DiscoveryService(QuerierFactory querierFactory, Timeouts timeouts)
    : querierFactory_(std::move(querierFactory)), timeouts_(timeouts)
{
}

QCoro::AsyncGenerator<DiscoveredDevice> DiscoveryService::discover(CancelToken cancel) const
{
    // The run keeps its own copies: it may outlive this object.
    return runDiscovery(querierFactory_, timeouts_, std::move(cancel));
}

QMap<QString, QString> DiscoveryService::parseTxt(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[\\x{0}-\\x{8}\\x{A}-\\x{1F}]+"));
    QMap<QString, QString> pairs;
    for (const QString& raw : text.split(separators)) {
        const QString piece = raw.trimmed();
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        pairs.insert(piece.left(equals), piece.mid(equals + 1));
    }
    return pairs;
}

QString DiscoveryService::instanceName(const QString& name)
{
    const QString ending = QLatin1Char('.') + serviceType + QStringLiteral(".local");
    if (name.endsWith(ending))
        return name.left(name.size() - ending.size());
    return QString(name).remove(QStringLiteral(".local"));
}
