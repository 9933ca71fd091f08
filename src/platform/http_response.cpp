#include "platform/http_response.h"

QByteArray HttpResponse::mediaType() const
{
    const QByteArray value = header("Content-Type").value_or(QByteArray());
    const qsizetype semicolon = value.indexOf(';');
    return (semicolon < 0 ? value : value.left(semicolon)).trimmed().toLower();
}

bool HttpResponse::isJson() const
{
    const QByteArray type = mediaType();
    return type == "application/json" || type.endsWith("+json");
}

QString HttpResponse::text() const
{
    return QString::fromUtf8(body);
}

nlohmann::ordered_json HttpResponse::json() const
{
    return nlohmann::ordered_json::parse(body.cbegin(), body.cend());
}
