#include "platform/http_client.h"

#include "platform/http_body_source.h"

#include <QHash>
#include <QPointer>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <curl/curl.h>

#include <cerrno>
#include <coroutine>
#include <mutex>
#include <vector>

using namespace std::chrono_literals;
using Kind = HttpException::Kind;

namespace {

// The block the transport reads from a body at once (16 times Qt's).
constexpr long kUploadBufferSize = 256 * 1024;
// All header lines of one reply together.
constexpr qsizetype kMaxHeaderBytes = 256 * 1024;

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const auto defaultPort = [](const QUrl& url) { return url.scheme() == QLatin1String("https") ? 443 : 80; };
    return a.scheme().toLower() == b.scheme().toLower() && a.host().toLower() == b.host().toLower()
        && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// Where a reply sends the request on, when it is a redirect that can be followed.
std::optional<QUrl> redirectTarget(const HttpRequest& request, const HttpResponse& response)
{
    switch (response.statusCode) {
    case 301: case 302: case 303: case 307: case 308: break;
    default: return std::nullopt;
    }
    const std::optional<QByteArray> location = response.header("Location");
    if (!location || location->trimmed().isEmpty())
        return std::nullopt;
    const QUrl from = request.fullUrl();
    const QUrl target = from.resolved(QUrl::fromEncoded(location->trimmed()));
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || target.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    if (from.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http"))
        throw HttpException(Kind::InsecureRedirect);
    return target;
}

// The request that follows a redirect to `target`: a 303 (and a 301 or 302 of
// a POST) goes on as a GET without body, as browsers do; header fields go only
// to the first request's origin.
HttpRequest redirected(HttpRequest request, int status, const QUrl& target)
{
    const QByteArray method = request.method.toUpper();
    if ((status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST")) {
        request.method = "GET";
        request.body.clear();
        request.contentType.clear();
        request.multipart.clear();
        request.headers.removeIf([](const auto& field) {
            const QByteArray name = field.first.toLower();
            return name == "content-type" || name == "content-length";
        });
    }
    if (!sameOrigin(request.fullUrl(), target))
        request.headers.clear();
    request.url = target;
    request.query.clear();
    return request;
}

// The certificate authorities that the process's default TLS configuration
// trusts, as PEM, for the transport's own TLS layer (which also keeps the
// system's store).
QByteArray trustedAuthoritiesPem()
{
    static std::mutex mutex;
    static qsizetype count = -1;
    static QByteArray pem;
    const QList<QSslCertificate> authorities = QSslConfiguration::defaultConfiguration().caCertificates();
    std::lock_guard lock(mutex);
    if (authorities.size() != count) {
        pem.clear();
        for (const QSslCertificate& certificate : authorities)
            pem += certificate.toPem();
        count = authorities.size();
    }
    return pem;
}

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The kind of a transfer that ended with `code` (and the system's errno).
Kind kindOf(CURLcode code, long osErrno, bool connecting)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return Kind::HostNotFound;
    case CURLE_COULDNT_CONNECT:
        return osErrno == ECONNREFUSED ? Kind::ConnectionRefused : Kind::Unreachable;
    case CURLE_OPERATION_TIMEDOUT:
        return connecting ? Kind::ConnectTimeout : Kind::ReceiveTimeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
        return Kind::TlsError;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_FAIL_REWIND:
        return Kind::ClosedWithoutReply;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return osErrno == EHOSTUNREACH || osErrno == ENETUNREACH ? Kind::Unreachable : Kind::ConnectionReset;
    case CURLE_PARTIAL_FILE:
        return Kind::IncompleteReply;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_TOO_MANY_REDIRECTS:
        return Kind::InvalidReply;
    case CURLE_READ_ERROR:
        return Kind::LocalFile;
    case CURLE_OUT_OF_MEMORY:
        // What libcurl gives for a reply's header line over its limit
        // (100 KiB): the line is refused, not stored.
        return connecting ? Kind::Network : Kind::HeaderTooLarge;
    default:
        return Kind::Network;
    }
}

}  // namespace

// Runs libcurl's transfers of one client on the client's own thread: curl
// says which sockets and which wake-up time it waits for, the event loop
// watches them and hands each event back. Every curl call is made from here,
// never from inside one of curl's own callbacks.
struct HttpClient::Driver {
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    CURLM* multi = nullptr;
    QObject context;
    QTimer wakeUp;
    int depth = 0;                        // > 0 while inside curl
    std::vector<CURL*> pendingRemovals;   // handles to take out once curl returns

    Driver()
    {
        initialiseCurlOnce();
        multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Driver::onSocket);
        curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Driver::onTimer);
        curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
        wakeUp.setSingleShot(true);
        wakeUp.setTimerType(Qt::PreciseTimer);
        QObject::connect(&wakeUp, &QTimer::timeout, &context, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    }

    ~Driver() { curl_multi_cleanup(multi); }

    void add(CURL* easy)
    {
        curl_multi_add_handle(multi, easy);
        // curl asks for its first wake-up through onTimer.
    }

    // Takes a transfer out of curl, now or as soon as curl returns.
    // Returns false when the removal waits until curl returns.
    bool remove(CURL* easy)
    {
        if (depth > 0) {
            pendingRemovals.push_back(easy);
            return false;
        }
        curl_multi_remove_handle(multi, easy);
        return true;
    }

    // Forgets a pending removal (the transfer is removed at once by its owner).
    bool takePending(CURL* easy)
    {
        const auto it = std::find(pendingRemovals.begin(), pendingRemovals.end(), easy);
        if (it == pendingRemovals.end())
            return false;
        pendingRemovals.erase(it);
        return true;
    }

    void act(curl_socket_t socket, int events);
    void collectFinished();

    static int onSocket(CURL*, curl_socket_t socket, int what, void* userp, void* socketp)
    {
        auto* self = static_cast<Driver*>(userp);
        auto* watch = static_cast<Watch*>(socketp);
        if (what == CURL_POLL_REMOVE) {
            if (watch) {
                for (QSocketNotifier* notifier : {watch->read, watch->write}) {
                    if (notifier) {
                        notifier->setEnabled(false);
                        notifier->deleteLater();
                    }
                }
                delete watch;
            }
            curl_multi_assign(self->multi, socket, nullptr);
            return 0;
        }
        if (!watch) {
            watch = new Watch;
            curl_multi_assign(self->multi, socket, watch);
        }
        const auto ensure = [self, socket](QSocketNotifier*& notifier, QSocketNotifier::Type type, int event) {
            if (!notifier) {
                notifier = new QSocketNotifier(socket, type);
                QObject::connect(notifier, &QSocketNotifier::activated, &self->context,
                                 [self, socket, event] { self->act(socket, event); });
            }
            notifier->setEnabled(true);
        };
        if (what == CURL_POLL_IN || what == CURL_POLL_INOUT)
            ensure(watch->read, QSocketNotifier::Read, CURL_CSELECT_IN);
        else if (watch->read)
            watch->read->setEnabled(false);
        if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT)
            ensure(watch->write, QSocketNotifier::Write, CURL_CSELECT_OUT);
        else if (watch->write)
            watch->write->setEnabled(false);
        return 0;
    }

    static int onTimer(CURLM*, long timeoutMs, void* userp)
    {
        auto* self = static_cast<Driver*>(userp);
        if (timeoutMs < 0)
            self->wakeUp.stop();
        else
            self->wakeUp.start(std::chrono::milliseconds(timeoutMs));
        return 0;
    }
};

// The state of one request in flight. It lives as long as the coroutine that
// sent it; every end (transfer done, time-out, cancel, client destroyed) goes
// through finish(), which resumes the coroutine from the event loop.
struct HttpClient::Exchange {
    enum class Phase { Connecting, Sending, Waiting };

    Driver* driver = nullptr;  // while the transfer is in curl
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpBodySource source;
    QByteArray authorities;
    QObject context;
    QTimer connectTimer;
    QTimer sendTimer;
    QTimer receiveTimer;
    QTimer totalTimer;
    QTimer bodyTimer;
    std::chrono::milliseconds sendLimit{0};
    std::chrono::milliseconds bodyLimit{0};
    bool interim = false;  // the head being read is a 1xx reply's
    std::chrono::milliseconds receiveLimit{0};
    Phase phase = Phase::Connecting;
    bool hasBody = false;
    bool done = false;
    std::optional<Kind> failure;
    CURLcode result = CURLE_OK;
    long osErrno = 0;
    long status = 0;
    HttpHeaders headers;
    qsizetype headerBytes = 0;
    QByteArray body;
    std::optional<qint64> maxBytes;
    qint64 lastProgress = -1;
    HttpRequest::Progress progress;
    std::coroutine_handle<> waiter;

    // Awaiting an exchange suspends until finish().
    struct Wait {
        Exchange* exchange;
        bool await_ready() const noexcept { return exchange->done; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { exchange->waiter = handle; }
        void await_resume() const noexcept {}
    };

    Exchange()
    {
        for (QTimer* timer : {&connectTimer, &sendTimer, &receiveTimer, &totalTimer, &bodyTimer}) {
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
        }
        QObject::connect(&connectTimer, &QTimer::timeout, &context, [this] { fail(Kind::ConnectTimeout); });
        QObject::connect(&sendTimer, &QTimer::timeout, &context, [this] { fail(Kind::SendTimeout); });
        QObject::connect(&receiveTimer, &QTimer::timeout, &context, [this] { fail(Kind::ReceiveTimeout); });
        QObject::connect(&totalTimer, &QTimer::timeout, &context, [this] { fail(Kind::TotalTimeout); });
        QObject::connect(&bodyTimer, &QTimer::timeout, &context, [this] { fail(Kind::ReceiveTimeout); });
        easy = curl_easy_init();
    }

    ~Exchange()
    {
        detachNow();
        curl_easy_cleanup(easy);
        curl_slist_free_all(headerList);
    }

    // Takes the transfer out of curl at once (never called from inside curl).
    void detachNow()
    {
        if (!driver)
            return;
        // A removal still pending is done here instead.
        driver->takePending(easy);
        curl_multi_remove_handle(driver->multi, easy);
        driver = nullptr;
    }

    // Takes the transfer out of curl, now or as soon as curl returns (until
    // then `driver` stays set, so that detachNow() can still finish the job).
    void detach()
    {
        if (driver && driver->remove(easy))
            driver = nullptr;
    }

    // The connection is up: the request is about to go out.
    void markConnected()
    {
        if (phase != Phase::Connecting)
            return;
        connectTimer.stop();
        phase = Phase::Sending;
        if (sendLimit > 0ms)
            sendTimer.start(sendLimit);
    }

    // The whole request went out: from now on we wait for the reply.
    void markSent()
    {
        markConnected();
        if (phase != Phase::Sending)
            return;
        sendTimer.stop();
        phase = Phase::Waiting;
        if (receiveLimit > 0ms)
            receiveTimer.start(receiveLimit);
    }

    // A piece of the reply arrived (a server may answer before reading the body).
    void markReceived()
    {
        markSent();
        if (receiveLimit > 0ms)
            receiveTimer.start(receiveLimit);
    }

    // Ends the request with `kind`, whatever state it is in.
    void fail(Kind kind)
    {
        if (done)
            return;
        failure = kind;
        finish();
        detach();
    }

    void finish()
    {
        if (done)
            return;
        done = true;
        connectTimer.stop();
        sendTimer.stop();
        receiveTimer.stop();
        totalTimer.stop();
        bodyTimer.stop();
        if (waiter) {
            // Resume from the event loop, never from inside the transport.
            QTimer::singleShot(0, [handle = std::exchange(waiter, {})] { handle.resume(); });
        }
    }

    // curl finished the transfer.
    void onDone(CURLcode code)
    {
        driver = nullptr;
        if (done)
            return;
        result = code;
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        finish();
    }

    // ---- curl's callbacks (inside curl: no curl call, only flags) ----

    static int onPrerequest(void* data, char*, char*, int, int)
    {
        auto* self = static_cast<Exchange*>(data);
        if (self->done)
            return CURL_PREREQFUNC_ABORT;
        self->markConnected();
        if (!self->hasBody)
            self->markSent();
        return CURL_PREREQFUNC_OK;
    }

    static size_t onRead(char* buffer, size_t size, size_t count, void* data)
    {
        auto* self = static_cast<Exchange*>(data);
        if (self->done)
            return CURL_READFUNC_ABORT;
        const qint64 n = self->source.read(buffer, qint64(size * count));
        if (n < 0) {
            self->failure = Kind::LocalFile;
            self->finish();
            return CURL_READFUNC_ABORT;
        }
        return size_t(n);
    }

    static int onProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
    {
        auto* self = static_cast<Exchange*>(data);
        if (self->done)
            return 1;
        const qint64 total = self->source.size();
        if (!self->hasBody || uploaded == self->lastProgress)
            return 0;
        self->lastProgress = uploaded;
        if (uploaded > 0)
            self->markConnected();
        if (uploaded >= total)
            self->markSent();
        if (self->progress && total > 0)
            self->progress(uploaded, total);
        return self->done ? 1 : 0;
    }

    static size_t onHeader(char* text, size_t size, size_t count, void* data)
    {
        auto* self = static_cast<Exchange*>(data);
        const size_t length = size * count;
        if (self->done)
            return 0;
        self->markReceived();
        self->headerBytes += qsizetype(length);
        if (self->headerBytes > kMaxHeaderBytes) {
            self->failure = Kind::HeaderTooLarge;
            self->finish();
            return 0;
        }
        const QByteArray line = QByteArray(text, qsizetype(length)).trimmed();
        if (line.startsWith("HTTP/")) {
            self->headers.clear();  // an interim reply (100 Continue) went before
            const QList<QByteArray> words = line.split(' ');
            self->interim = words.size() > 1 && words[1].startsWith('1');
            return length;
        }
        if (line.isEmpty()) {  // the end of a head
            if (!self->interim && self->bodyLimit > 0ms)
                self->bodyTimer.start(self->bodyLimit);
            return length;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return length;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        self->headers.append({name, value});
        if (self->maxBytes && name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 announced = value.toLongLong(&ok);
            if (ok && announced > *self->maxBytes) {
                self->failure = Kind::ResponseTooLarge;
                self->finish();
                return 0;
            }
        }
        return length;
    }

    static size_t onWrite(char* bytes, size_t size, size_t count, void* data)
    {
        auto* self = static_cast<Exchange*>(data);
        const size_t length = size * count;
        if (self->done)
            return 0;
        self->markReceived();
        if (self->maxBytes && self->body.size() + qint64(length) > *self->maxBytes) {
            self->failure = Kind::ResponseTooLarge;
            self->finish();
            return 0;
        }
        self->body.append(bytes, qsizetype(length));
        return length;
    }
};

void HttpClient::Driver::act(curl_socket_t socket, int events)
{
    int running = 0;
    ++depth;
    curl_multi_socket_action(multi, socket, events, &running);
    --depth;
    collectFinished();
    for (CURL* easy : std::exchange(pendingRemovals, {})) {
        Exchange* exchange = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &exchange);
        curl_multi_remove_handle(multi, easy);
        if (exchange)
            exchange->driver = nullptr;
    }
}

void HttpClient::Driver::collectFinished()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        Exchange* exchange = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &exchange);
        takePending(easy);
        curl_multi_remove_handle(multi, easy);
        if (exchange)
            exchange->onDone(code);
    }
}

HttpClient::HttpClient(Timeouts defaults, QObject* parent)
    : QObject(parent), driver_(std::make_unique<Driver>()), defaults_(defaults)
{
}

HttpClient::~HttpClient()
{
    cancelAll();
}

void HttpClient::cancelAll()
{
    const auto pending = std::exchange(inFlight_, {});
    for (const auto& exchange : pending) {
        exchange->fail(Kind::Cancelled);
        exchange->detachNow();
    }
}

QCoro::Task<HttpResponse> HttpClient::get(const QUrl& url, const HttpHeaders& headers)
{
    HttpRequest request = HttpRequest::get(url);
    request.headers = headers;
    return send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    if (request.cancelToken && request.cancelToken->isCancelled())
        throw HttpException(Kind::Cancelled);

    // From here on `this` may be destroyed while we wait: only `self` is used.
    QPointer<HttpClient> self(this);
    HttpResponse response = co_await transfer(request);
    for (int redirects = 0; request.followRedirects;) {
        const std::optional<QUrl> target = redirectTarget(request, response);
        if (!target)
            break;
        if (++redirects > request.maxRedirects)
            throw HttpException(Kind::TooManyRedirects);
        request = redirected(std::move(request), response.statusCode, *target);
        if (!self)
            throw HttpException(Kind::Cancelled);
        response = co_await self->transfer(request);
    }
    co_return response;
}

QCoro::Task<HttpResponse> HttpClient::transfer(const HttpRequest& request)
{
    auto exchange = std::make_shared<Exchange>();
    Exchange* ex = exchange.get();
    CURL* easy = ex->easy;
    if (!easy)
        throw HttpException(Kind::Network);

    const QByteArray method = request.method.toUpper();
    const bool multipart = !request.multipart.empty();
    HttpHeaders headers = request.headers;
    if (multipart) {
        ex->source = HttpBodySource::multipart(request.multipart);  // throws LocalFile
        headers.removeIf([](const auto& field) { return field.first.compare("Content-Type", Qt::CaseInsensitive) == 0; });
        headers.append({QByteArray("Content-Type"), ex->source.contentType()});
    } else {
        ex->source = HttpBodySource::bytes(request.body);
        if (!findHeader(headers, "Content-Type")) {
            if (!request.contentType.isEmpty())
                headers.append({QByteArray("Content-Type"), request.contentType});
            else if (!request.body.isEmpty())
                headers.append({QByteArray("Content-Type"), QByteArray("application/octet-stream")});
        }
    }
    const bool bodyless = !multipart && request.body.isEmpty() && (method == "GET" || method == "HEAD" || method == "DELETE");
    ex->hasBody = !bodyless && ex->source.size() > 0;

    // Header fields, repeated names joined as one; none may break the request's framing.
    QList<QByteArray> names;
    QHash<QByteArray, QByteArray> values;
    for (const auto& [name, value] : headers) {
        if (name.isEmpty() || name.contains(':') || name.contains('\r') || name.contains('\n')
            || value.contains('\r') || value.contains('\n'))
            continue;
        const QByteArray key = name.toLower();
        if (!values.contains(key)) {
            names.append(name);
            values.insert(key, value);
        } else {
            values[key] += ", " + value;
        }
    }
    for (const QByteArray& name : names) {
        const QByteArray value = values.value(name.toLower());
        const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
        ex->headerList = curl_slist_append(ex->headerList, line.constData());
    }
    // Without these, curl would add a form type to an untyped body and wait for
    // a "100 Continue" before a large one.
    if (!findHeader(headers, "Content-Type"))
        ex->headerList = curl_slist_append(ex->headerList, "Content-Type:");
    ex->headerList = curl_slist_append(ex->headerList, "Expect:");

    const QByteArray url = request.fullUrl().toEncoded();
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, ex);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Mozilla/5.0");  // as before; a request's own field wins
    // Each request has a connection of its own, closed after it: a connection
    // is never reused, so the transport never sends a request a second time
    // after the other end dropped a reused connection.
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, ex->headerList);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Exchange::onPrerequest);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, ex);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Exchange::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, ex);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Exchange::onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, ex);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Exchange::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, ex);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    if (request.fullUrl().scheme() == QLatin1String("https")) {
        ex->authorities = trustedAuthoritiesPem();
        if (!ex->authorities.isEmpty()) {
            curl_blob blob{ex->authorities.data(), size_t(ex->authorities.size()), CURL_BLOB_NOCOPY};
            curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        }
    }

    if (method == "GET" && bodyless) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD" && bodyless) {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (bodyless) {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
    } else {
        // The body is read as it goes out; with no way to rewind it, the
        // transport cannot send it twice.
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(ex->source.size()));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Exchange::onRead);
        curl_easy_setopt(easy, CURLOPT_READDATA, ex);
        curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferSize);
        if (method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
    }

    ex->sendLimit = request.sendTimeout.value_or(defaults_.send);
    ex->receiveLimit = request.receiveTimeout.value_or(defaults_.receive);
    ex->maxBytes = request.maxResponseBytes;
    ex->bodyLimit = request.bodyTimeout.value_or(0ms);
    ex->progress = request.onUploadProgress;

    int cancelId = 0;
    std::optional<CancelToken> token = request.cancelToken;
    if (token)
        cancelId = token->addCallback([ex] { ex->fail(Kind::Cancelled); });

    inFlight_.insert(exchange);
    const std::chrono::milliseconds connectLimit = request.connectTimeout.value_or(defaults_.connect);
    if (connectLimit > 0ms)
        ex->connectTimer.start(connectLimit);
    const std::chrono::milliseconds totalLimit = request.totalTimeout.value_or(defaults_.total);
    if (totalLimit > 0ms)
        ex->totalTimer.start(totalLimit);
    ex->driver = driver_.get();
    driver_->add(easy);

    QPointer<HttpClient> self(this);
    co_await Exchange::Wait{ex};

    if (self)
        self->inFlight_.erase(exchange);
    if (cancelId != 0)
        token->removeCallback(cancelId);
    ex->detachNow();

    if (ex->failure)
        throw HttpException(*ex->failure);
    if (ex->result != CURLE_OK)
        throw HttpException(kindOf(ex->result, ex->osErrno, ex->phase == Exchange::Phase::Connecting));

    HttpResponse response;
    response.statusCode = int(ex->status);
    response.headers = std::move(ex->headers);
    response.body = std::move(ex->body);
    co_return response;
}
