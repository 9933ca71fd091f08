#pragma once

#include "models/web_service_result.h"
#include "platform/http_client.h"
#include "platform/http_request.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <vector>

// The transport shared by the clients of the maker's web service: every call
// is a POST over HTTPS to the web-service host under /wp-json/vorlane/v1. Any
// HTTP status comes back inside the result; a transport failure (no
// connection, refused certificate, time-out, cancellation) gives the
// no-answer result. Redirects are never followed, and nothing of a request or
// its reply is logged.
//
// Each client object owns one of these, with its own time-outs; destroying it
// cancels its calls in flight (they end with the no-answer result).
class WebServiceClient {
public:
    using Progress = HttpRequest::Progress;

    // The longest reply the web service may send.
    static constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;

    // The time-outs of an upload, whatever the client's (connect stays the client's).
    static constexpr std::chrono::seconds uploadSendTimeout{600};
    static constexpr std::chrono::seconds uploadReceiveTimeout{300};

    explicit WebServiceClient(HttpTimeouts timeouts);
    ~WebServiceClient();
    WebServiceClient(const WebServiceClient&) = delete;
    WebServiceClient& operator=(const WebServiceClient&) = delete;

    // POSTs `body` as JSON to the base address + `path`.
    QCoro::Task<WebServiceResult> post(QString path, nlohmann::ordered_json body);

    // POSTs a multipart form, parts in order, reporting upload progress, with
    // the upload time-outs. A file part that
    // cannot be opened throws HttpException (LocalFile).
    QCoro::Task<WebServiceResult> postForm(QString path, std::vector<HttpFormPart> parts, Progress onProgress);

    // The host of the web-service host setting, without a scheme.
    static QString host();
    // The site as a sentence names it after "le site ": the host, or, while
    // the setting is empty, the setting to fill in.
    static QString siteInText();
    // "https://" + host + "/wp-json/vorlane/v1" + path.
    static QUrl address(const QString& path);

    // {"connection": id, "secret": secret}: how a request names a link.
    static nlohmann::ordered_json linkBody(const QString& id, const QString& secret);
    // The "file" part of an upload, streamed from `filePath` under its last
    // path component ("/" and "\" both separate), its type guessed from the
    // extension.
    static HttpFormPart filePart(const QString& filePath);

    // Whether a result says that its link is gone: status 403 with one of
    // `errors`, or status 200 with one of `states`.
    static bool saysGone(const WebServiceResult& result, const QString& error, const QStringList& errors,
                         const QStringList& states);

    // Shared sentences of the clients' messages.
    static QString noAnswerMessage();               // status 0
    static QString notConfiguredMessage();          // status 0 without a web_service_host setting
    static QString siteErrorMessage(qint64 status); // anything else
    static QString badCodeMessage(const WebServiceResult& result);  // "bad_code", with "left"

private:
    QCoro::Task<WebServiceResult> send(HttpRequest request);

    std::unique_ptr<HttpClient> http_;
};
