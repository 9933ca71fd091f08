#include "platform/http_client.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <coroutine>

using namespace std::chrono_literals;
using Kind = HttpException::Kind;

namespace {

// A name or file name inside a quoted Content-Disposition parameter: quotes and
// line breaks are percent-encoded, as browsers do.
QByteArray quotedParameter(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + bytes + '"';
}

QByteArray partContentType(const HttpFormPart& part)
{
    if (!part.contentType.isEmpty() || part.fileName.isEmpty())
        return part.contentType;
    static const QMimeDatabase mimeTypes;
    return mimeTypes.mimeTypeForFile(part.fileName, QMimeDatabase::MatchExtension).name().toUtf8();
}

// Builds the multipart body; its files are opened now and read as it is sent.
QHttpMultiPart* buildMultipart(const std::vector<HttpFormPart>& parts)
{
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const HttpFormPart& part : parts) {
        QHttpPart httpPart;
        QByteArray disposition = "form-data; name=" + quotedParameter(part.name);
        if (!part.fileName.isEmpty())
            disposition += "; filename=" + quotedParameter(part.fileName);
        httpPart.setRawHeader("Content-Disposition", disposition);
        const QByteArray type = partContentType(part);
        if (!type.isEmpty())
            httpPart.setRawHeader("Content-Type", type);
        if (part.filePath.isEmpty()) {
            httpPart.setBody(part.data);
        } else {
            auto* file = new QFile(part.filePath, multipart.get());
            if (!file->open(QIODevice::ReadOnly))
                throw HttpException(Kind::LocalFile);
            httpPart.setBodyDevice(file);
        }
        multipart->append(httpPart);
    }
    return multipart.release();
}

// Errors that QNetworkReply derives from an HTTP status: the reply itself is complete.
bool isStatusError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentReSendError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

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

}  // namespace

// The state of one request in flight. It lives as long as the coroutine that
// sent it; the reply's signals reach it through `context`, so they stop when
// it goes. Every end (reply finished, time-out, cancel, client destroyed) goes
// through finish(), which resumes the coroutine from the event loop.
struct HttpClient::Exchange {
    enum class Phase { Connecting, Sending, Waiting };

    QObject context;
    QPointer<QNetworkReply> reply;
    QTimer connectTimer;
    QTimer sendTimer;
    QTimer receiveTimer;
    std::chrono::milliseconds sendLimit{0};
    std::chrono::milliseconds receiveLimit{0};
    Phase phase = Phase::Connecting;
    bool hasBody = false;
    bool done = false;
    std::optional<Kind> failure;
    // What the reply held when it finished: the reply object itself may be
    // gone (with its client) before the coroutine resumes.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QVariant status;
    HttpHeaders headers;
    QByteArray body;
    std::optional<qint64> maxBytes;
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
        for (QTimer* timer : {&connectTimer, &sendTimer, &receiveTimer})
            timer->setSingleShot(true);
        QObject::connect(&connectTimer, &QTimer::timeout, &context, [this] { fail(Kind::ConnectTimeout); });
        QObject::connect(&sendTimer, &QTimer::timeout, &context, [this] { fail(Kind::SendTimeout); });
        QObject::connect(&receiveTimer, &QTimer::timeout, &context, [this] { fail(Kind::ReceiveTimeout); });
    }

    void start(std::chrono::milliseconds connectLimit)
    {
        if (connectLimit > 0ms)
            connectTimer.start(connectLimit);
    }

    // The connection is up: the request's first bytes went out.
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

    void onUploadProgress(qint64 sent, qint64 total)
    {
        if (done)
            return;
        if (sent > 0)
            markConnected();
        if (total > 0 && sent >= total)
            markSent();
        if (progress && total > 0)
            progress(sent, total);
    }

    void onMetaData()
    {
        if (done)
            return;
        markReceived();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (maxBytes && length.isValid() && length.toLongLong() > *maxBytes)
            fail(Kind::ResponseTooLarge);
    }

    void readAvailable()
    {
        if (done || !reply)
            return;
        body += reply->readAll();
        if (maxBytes && body.size() > *maxBytes)
            fail(Kind::ResponseTooLarge);
    }

    void onReadyRead()
    {
        if (done)
            return;
        markReceived();
        readAvailable();
    }

    void onFinished()
    {
        if (done)
            return;
        readAvailable();
        if (done)
            return;
        error = reply->error();
        status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        headers = reply->rawHeaderPairs();
        finish();
    }

    // Ends the request with `kind`, whatever state it is in.
    void fail(Kind kind)
    {
        if (done)
            return;
        failure = kind;
        finish();
        if (reply && reply->isRunning())
            reply->abort();
    }

    void finish()
    {
        if (done)
            return;
        done = true;
        connectTimer.stop();
        sendTimer.stop();
        receiveTimer.stop();
        if (waiter) {
            // Resume from the event loop, never from inside the reply's own signal.
            QTimer::singleShot(0, [handle = std::exchange(waiter, {})] { handle.resume(); });
        }
    }
};

HttpClient::HttpClient(Timeouts defaults, QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this)), defaults_(defaults)
{
    manager_->setProxy(QNetworkProxy::NoProxy);
}

HttpClient::~HttpClient()
{
    cancelAll();
}

void HttpClient::cancelAll()
{
    const auto pending = std::exchange(inFlight_, {});
    for (const auto& exchange : pending)
        exchange->fail(Kind::Cancelled);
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
    QNetworkRequest networkRequest(request.fullUrl());
    HttpHeaders headers = request.headers;
    const bool multipart = !request.multipart.empty();
    if (!multipart && !findHeader(headers, "Content-Type")) {
        if (!request.contentType.isEmpty())
            headers.append({"Content-Type", request.contentType});
        else if (!request.body.isEmpty())
            headers.append({QByteArray("Content-Type"), QByteArray("application/octet-stream")});
    }
    for (const auto& [name, value] : headers) {
        const QByteArray earlier = networkRequest.rawHeader(name);
        networkRequest.setRawHeader(name, earlier.isEmpty() ? value : earlier + ", " + value);
    }
    // Redirects are followed by send() itself, which decides what goes on.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Plain-text HTTP stays HTTP/1.1: players and our fakes speak nothing else.
    if (networkRequest.url().scheme() == QLatin1String("http"))
        networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    networkRequest.setTransferTimeout(0);

    auto exchange = std::make_shared<Exchange>();
    exchange->sendLimit = request.sendTimeout.value_or(defaults_.send);
    exchange->receiveLimit = request.receiveTimeout.value_or(defaults_.receive);
    exchange->maxBytes = request.maxResponseBytes;
    exchange->progress = request.onUploadProgress;

    const QByteArray method = request.method.toUpper();
    QNetworkReply* reply = nullptr;
    if (multipart) {
        QHttpMultiPart* body = buildMultipart(request.multipart);
        reply = method == "POST" ? manager_->post(networkRequest, body)
              : method == "PUT"  ? manager_->put(networkRequest, body)
                                 : manager_->sendCustomRequest(networkRequest, method, body);
        body->setParent(reply);
        exchange->hasBody = true;
    } else if (method == "GET" && request.body.isEmpty()) {
        reply = manager_->get(networkRequest);
    } else if (method == "HEAD") {
        reply = manager_->head(networkRequest);
    } else if (method == "DELETE" && request.body.isEmpty()) {
        reply = manager_->deleteResource(networkRequest);
    } else {
        reply = method == "POST" ? manager_->post(networkRequest, request.body)
              : method == "PUT"  ? manager_->put(networkRequest, request.body)
                                 : manager_->sendCustomRequest(networkRequest, method, request.body);
        exchange->hasBody = !request.body.isEmpty();
    }
    exchange->reply = reply;

    Exchange* ex = exchange.get();
    QObject* context = &ex->context;
    connect(reply, &QNetworkReply::requestSent, context, [ex] {
        if (!ex->done)
            ex->hasBody ? ex->markConnected() : ex->markSent();
    });
    connect(reply, &QNetworkReply::uploadProgress, context,
            [ex](qint64 sent, qint64 total) { ex->onUploadProgress(sent, total); });
    connect(reply, &QNetworkReply::metaDataChanged, context, [ex] { ex->onMetaData(); });
    connect(reply, &QNetworkReply::readyRead, context, [ex] { ex->onReadyRead(); });
    connect(reply, &QNetworkReply::finished, context, [ex] { ex->onFinished(); });
    connect(reply, &QObject::destroyed, context, [ex] { ex->fail(Kind::Cancelled); });

    int cancelId = 0;
    std::optional<CancelToken> token = request.cancelToken;
    if (token)
        cancelId = token->addCallback([ex] { ex->fail(Kind::Cancelled); });

    inFlight_.insert(exchange);
    exchange->start(request.connectTimeout.value_or(defaults_.connect));

    QPointer<HttpClient> self(this);
    co_await Exchange::Wait{ex};

    if (self)
        self->inFlight_.erase(exchange);
    if (cancelId != 0)
        token->removeCallback(cancelId);

    if (exchange->reply)
        exchange->reply->deleteLater();
    if (exchange->failure)
        throw HttpException(*exchange->failure);

    const QNetworkReply::NetworkError error = exchange->error;
    const QVariant& status = exchange->status;
    if (error != QNetworkReply::NoError && !(status.isValid() && isStatusError(error))) {
        const bool connecting = exchange->phase == Exchange::Phase::Connecting;
        switch (error) {
        case QNetworkReply::ConnectionRefusedError:
            throw HttpException(Kind::ConnectionRefused);
        case QNetworkReply::HostNotFoundError:
            throw HttpException(Kind::HostNotFound);
        case QNetworkReply::SslHandshakeFailedError:
            throw HttpException(Kind::TlsError);
        case QNetworkReply::TimeoutError:
            throw HttpException(connecting ? Kind::ConnectTimeout : Kind::ReceiveTimeout);
        case QNetworkReply::OperationCanceledError:
            throw HttpException(Kind::Cancelled);
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
            throw HttpException(connecting ? Kind::Unreachable : Kind::Network);
        default:
            throw HttpException(Kind::Network);
        }
    }

    HttpResponse response;
    response.statusCode = status.toInt();
    response.headers = std::move(exchange->headers);
    response.body = std::move(exchange->body);
    co_return response;
}
