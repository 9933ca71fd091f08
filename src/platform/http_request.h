#pragma once

#include "platform/cancel_token.h"
#include "platform/http_headers.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// One part of a multipart/form-data body: either bytes held in memory or a
// file streamed from disk while the request is sent (never read whole).
struct HttpFormPart {
    QString name;            // the form field name
    QString fileName;        // the "filename" parameter; empty: none
    QByteArray contentType;  // empty: guessed from fileName (else application/octet-stream)
                             // when there is a file name, no Content-Type otherwise
    QByteArray data;         // the content, when filePath is empty
    QString filePath;        // a local file whose bytes are the content

    static HttpFormPart field(const QString& name, const QByteArray& data,
                              const QByteArray& contentType = {}, const QString& fileName = {});
    static HttpFormPart file(const QString& name, const QString& filePath,
                             const QString& fileName, const QByteArray& contentType = {});
};

// Everything HttpClient needs to send one request. Unset time-outs take the
// client's defaults; a time-out of zero means no limit.
struct HttpRequest {
    using Progress = std::function<void(qint64 bytesSent, qint64 bytesTotal)>;

    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;                   // sent in this order
    QList<QPair<QString, QString>> query;  // appended to the URL's query, each key and value
                                           // percent-encoded (UTF-8; "+", "&", "=" included)

    // A plain body, used when `multipart` is empty. Without a content type (and
    // no Content-Type in `headers`), a non-empty body goes as application/octet-stream.
    QByteArray body;
    QByteArray contentType;

    // A multipart/form-data body (boundary chosen by the client), parts in this order.
    std::vector<HttpFormPart> multipart;

    std::optional<std::chrono::milliseconds> connectTimeout;  // until the connection is made
    std::optional<std::chrono::milliseconds> sendTimeout;     // from connection to the last body byte sent
    std::optional<std::chrono::milliseconds> receiveTimeout;  // idle limit once the request is sent,
                                                              // restarted by every piece of reply
    std::optional<std::chrono::milliseconds> totalTimeout;    // from send() to the end of the reply
    std::optional<std::chrono::milliseconds> bodyTimeout;     // from the reply's head to the end of its
                                                              // body (fails as ReceiveTimeout); none: no limit
    std::optional<qint64> maxResponseBytes;  // a longer reply body fails with ResponseTooLarge

    Progress onUploadProgress;  // bytes of the body sent so far and the body's total size
    std::optional<CancelToken> cancelToken;
    // Off: a 3xx reply is returned as it is. On: 301, 302, 303, 307 and 308
    // with a Location are followed, at most maxRedirects times (one more fails
    // with TooManyRedirects), never from https to http (InsecureRedirect). A
    // 303, or a 301/302 of a POST, goes on as a GET without body. Header
    // fields of `headers` go only to the request's own origin.
    bool followRedirects = false;
    int maxRedirects = 20;

    static HttpRequest get(const QUrl& url);
    static HttpRequest post(const QUrl& url);

    // Sets the body to the compact JSON text of `value`, as application/json.
    HttpRequest& setJsonBody(const nlohmann::ordered_json& value);
    HttpRequest& setBody(const QByteArray& bytes, const QByteArray& contentType);
    HttpRequest& addHeader(const QByteArray& name, const QByteArray& value);
    HttpRequest& addQuery(const QString& key, const QString& value);

    // The URL with `query` appended: what is actually requested.
    QUrl fullUrl() const;
};
