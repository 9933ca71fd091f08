#pragma once

#include "platform/http_headers.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

// A reply of HttpClient, whatever its status.
struct HttpResponse {
    int statusCode = 0;
    HttpHeaders headers;  // as received
    QByteArray body;      // already decompressed when the server compressed it

    bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
    std::optional<QByteArray> header(QByteArrayView name) const { return findHeader(headers, name); }
    // The media type of Content-Type, lower-cased, without parameters ("" when absent).
    QByteArray mediaType() const;
    // True when the server labels the body as JSON (application/json or a "+json" type).
    bool isJson() const;

    const QByteArray& bytes() const { return body; }
    // The body decoded as UTF-8 (malformed sequences become U+FFFD).
    QString text() const;
    // The body parsed as JSON; throws nlohmann::json::parse_error when it is not JSON.
    nlohmann::ordered_json json() const;
};
