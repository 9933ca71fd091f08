/*
 * Sweeps the machine's private /24 networks over HTTP and streams the players that answer. scan
 * passes copies of the interface source and the prober to runScan, which builds the host list
 * once, starts a batch of probes, waits for the whole batch and then yields its new devices in
 * host order. A probe that fails gives an empty result, so one bad host cannot end the run.
 * Between batches only the set of device keys already seen is carried over, and cancellation is
 * checked around every yield.
 */
#include "services/local_network_scanner.h"

#include "platform/http_client.h"
#include "platform/platform_services.h"
#include "services/player_address.h"
#include "utils/bounded_json.h"

#include <QSet>
#include <QStringDecoder>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <vector>

namespace {


// A number of the reply truncated toward zero (kept within int); `fallback`
// for any other kind.
int truncatedNumber(const nlohmann::ordered_json& object, const char* key, int fallback)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return fallback;
    const double value = std::trunc(it->get<double>());
    if (!std::isfinite(value))
        return fallback;
    // Clamped before the cast, because converting an out-of-range double to int is undefined: 1e12
    // becomes 2147483647, while 1080.9 was already cut to 1080.
    return int(std::clamp(value, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// The player that a 200 reply of "/info" describes, if it describes one.
std::optional<DiscoveredDevice> playerFromInfo(const QByteArray& body, const QString& host, int port)
{
    // Decoded only to check the bytes. The decoder's result is lazy, so the conversion to QString
    // is what runs it and sets the error flag read next.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(body);
    if (utf8.hasError())
        return std::nullopt;
    // Bounded in depth and keys: any host on the network may answer.
    const std::optional<nlohmann::ordered_json> parsed = BoundedJson::parse(body);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const nlohmann::ordered_json& json = *parsed;

    std::optional<QString> id;
    std::optional<QString> name;
    // A missing key is skipped, but a present one that is not text rejects the whole reply.
    for (const auto& [key, field] : {std::pair{"id", &id}, std::pair{"name", &name}}) {
        const auto it = json.find(key);
        if (it == json.end())
            continue;
        if (!it->is_string())
            return std::nullopt;
        *field = QString::fromStdString(it->get<std::string>());
    }
    if (!id || id->isEmpty())
        return std::nullopt;

    // A body of {"id":"a7","width":1080} gives the host as name, width 1080, height 0 and
    // faceCount 1.
    DiscoveredDevice device;
    device.id = *id;
    device.name = name && !name->isEmpty() ? *name : host;
    device.host = host;
    device.port = port;
    device.width = truncatedNumber(json, "width", 0);
    device.height = truncatedNumber(json, "height", 0);
    device.faceCount = truncatedNumber(json, "faceCount", 1);
    const auto type = json.find("screenType");
    if (type != json.end() && type->is_string())
        device.screenType = QString::fromStdString(type->get<std::string>());
    return device;
}

// Takes its arguments by value so that the coroutine frame keeps the prober alive while its task
// runs. The await stays inside the try, which also catches failures raised after a suspension.
QCoro::Task<std::optional<DiscoveredDevice>> guardedProbe(LocalNetworkScanner::Prober prober, QString host, int port,
                                                          CancelToken cancel)
{
    try {
        co_return co_await prober(std::move(host), port, std::move(cancel));
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::AsyncGenerator<DiscoveredDevice> runScan(LocalNetworkScanner::InterfaceList interfaces,
                                                LocalNetworkScanner::Prober prober, CancelToken cancel)
{
    if (cancel.isCancelled())
        co_return;
    QStringList hosts;
    try {
        hosts = LocalNetworkScanner::hostsToProbe(NetworkInterfaceSource::withoutLoopbackAndLinkLocal(interfaces()));
    } catch (...) {
        co_return;
    }

    QSet<QString> seen;
    for (qsizetype first = 0; first < hosts.size(); first += LocalNetworkScanner::batchSize) {
        // The last batch may be short: 506 hosts make seven batches of 64 and one of 58.
        const qsizetype count = std::min<qsizetype>(LocalNetworkScanner::batchSize, hosts.size() - first);
        std::vector<QCoro::Task<std::optional<DiscoveredDevice>>> probes;
        probes.reserve(size_t(count));
        // QCoro tasks start when created, so this loop sets the whole batch going. Awaiting them
        // in turn below then costs about as long as the slowest probe and keeps host order.
        for (qsizetype i = first; i < first + count; ++i)
            probes.push_back(guardedProbe(prober, hosts[i], LocalNetworkScanner::playerPort, cancel));
        std::vector<std::optional<DiscoveredDevice>> found;
        found.reserve(probes.size());
        for (auto& probe : probes)
            found.push_back(co_await probe);

        for (const std::optional<DiscoveredDevice>& device : found) {
            // Checked for each device, since the consumer may cancel while the generator is
            // suspended at co_yield.
            if (cancel.isCancelled())
                co_return;
            if (!device || seen.contains(device->key()))
                continue;
            seen.insert(device->key());
            DiscoveredDevice handed = *device;
            co_yield handed;
        }
        if (cancel.isCancelled())
            co_return;
    }
}

}  // namespace

LocalNetworkScanner::LocalNetworkScanner()
    : LocalNetworkScanner([] { return PlatformServices::networkInterfaces().interfaces(); }, httpProber())
{
}

LocalNetworkScanner::LocalNetworkScanner(InterfaceList interfaces, Prober prober)
    : interfaces_(std::move(interfaces)), prober_(std::move(prober))
{
}

QCoro::AsyncGenerator<DiscoveredDevice> LocalNetworkScanner::scan(CancelToken cancel) const
{
    // The run keeps its own copies: it may outlive this object.
    return runScan(interfaces_, prober_, std::move(cancel));
}

bool LocalNetworkScanner::looksVirtual(const QString& interfaceName)
{
    // Matched anywhere in the lowercased name: "vEthernet (Default Switch)" is dropped, plain
    // "Ethernet" stays.
    static const char* const words[] = {"virtualbox", "vmware", "hyper-v",  "vethernet", "docker", "loopback", "tap-",
                                        "tailscale",  "zerotier", "wsl",    "vpn",       "radmin", "virtual"};
    const QString lower = interfaceName.toLower();
    for (const char* word : words)
        if (lower.contains(QLatin1String(word)))
            return true;
    return false;
}

bool LocalNetworkScanner::isPrivateIPv4(const QString& address)
{
    // split keeps empty parts, so "10..0.1" also has four; its empty part then fails toInt.
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok)
            return false;
    }
    return numbers[0] == 10 || (numbers[0] == 172 && numbers[1] >= 16 && numbers[1] <= 31)
        || (numbers[0] == 192 && numbers[1] == 168);
}

QStringList LocalNetworkScanner::hostsToProbe(const QList<NetworkInterfaceInfo>& interfaces)
{
    QSet<QString> own;
    QStringList prefixes;
    for (const NetworkInterfaceInfo& iface : interfaces) {
        if (looksVirtual(iface.name) || looksVirtual(iface.humanReadableName))
            continue;
        for (const NetworkAddress& address : iface.ipv4) {
            if (!isPrivateIPv4(address.ip))
                continue;
            own.insert(address.ip);
            const QStringList parts = address.ip.split(QLatin1Char('.'));
            const QString prefix = parts.mid(0, 3).join(QLatin1Char('.'));
            // A list rather than a set: interface order decides which prefixes survive the cut to
            // maxPrefixes.
            if (!prefixes.contains(prefix))
                prefixes << prefix;
        }
    }
    QStringList hosts;
    for (const QString& prefix : prefixes.mid(0, maxPrefixes))
        for (int n = 1; n <= 254; ++n) {
            const QString host = prefix + QLatin1Char('.') + QString::number(n);
            if (!own.contains(host))
                hosts << host;
        }
    return hosts;
}

QCoro::Task<std::optional<DiscoveredDevice>> LocalNetworkScanner::probe(QString host, int port, ProbeLimits limits,
                                                                        CancelToken cancel)
{
    // Requests are built from the plain form only: a URL reads "010.1.1.1" as octal.
    const std::optional<QString> address = normalizePlayerAddress(host);
    if (!address || cancel.isCancelled())
        co_return std::nullopt;

    // Ends this probe: the caller's cancellation or the limit of the whole probe.
    CancelToken stop;
    // The deadline cancels `stop` and not the caller's token, which the other probes of the batch
    // share.
    const CancelHook forward(cancel, [stop]() mutable { stop.cancel(); });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &deadline, [stop]() mutable { stop.cancel(); });
    // Needed on top of the step limits: four steps of 400 ms could add up to 1600 ms, and the
    // default whole limit ends the probe at 1200.
    deadline.start(limits.whole);

    HttpClient client;
    HttpRequest request = HttpRequest::get(
        QUrl(QStringLiteral("http://%1:%2/info").arg(*address).arg(port)));
    request.addHeader("accept", "application/json");
    request.connectTimeout = limits.step;
    request.sendTimeout = limits.step;
    request.receiveTimeout = limits.step;
    request.bodyTimeout = limits.step;  // the whole body, however it trickles in
    request.maxResponseBytes = limits.maxBodyBytes;
    request.cancelToken = stop;

    HttpResponse reply;
    try {
        reply = co_await client.send(std::move(request));
    } catch (const HttpException&) {
        // Other exceptions pass to the caller; during a scan guardedProbe turns them into an empty
        // result.
        co_return std::nullopt;
    }
    if (reply.statusCode != 200)
        co_return std::nullopt;
    // The device carries `host` as the caller gave it, not the normalized address used in the URL.
    co_return playerFromInfo(reply.body, host, port);
}

LocalNetworkScanner::Prober LocalNetworkScanner::httpProber(ProbeLimits limits)
{
    // The limits are copied into the closure, so the prober can be kept and called long after this
    // function returns.
    return [limits](QString host, int port, CancelToken cancel) {
        return probe(std::move(host), port, limits, std::move(cancel));
    };
}
