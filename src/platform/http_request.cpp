#include "platform/http_request.h"

HttpFormPart HttpFormPart::field(const QString& name, const QByteArray& data,
                                 const QByteArray& contentType, const QString& fileName)
{
    HttpFormPart part;
    part.name = name;
    part.fileName = fileName;
    part.contentType = contentType;
    part.data = data;
    return part;
}

HttpFormPart HttpFormPart::file(const QString& name, const QString& filePath,
                                const QString& fileName, const QByteArray& contentType)
{
    HttpFormPart part;
    part.name = name;
    part.fileName = fileName;
    part.contentType = contentType;
    part.filePath = filePath;
    return part;
}

HttpRequest HttpRequest::get(const QUrl& url)
{
    HttpRequest request;
    request.url = url;
    return request;
}

HttpRequest HttpRequest::post(const QUrl& url)
{
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    return request;
}

HttpRequest& HttpRequest::setJsonBody(const nlohmann::ordered_json& value)
{
    return setBody(QByteArray::fromStdString(value.dump()), "application/json");
}

HttpRequest& HttpRequest::setBody(const QByteArray& bytes, const QByteArray& type)
{
    body = bytes;
    contentType = type;
    return *this;
}

HttpRequest& HttpRequest::addHeader(const QByteArray& name, const QByteArray& value)
{
    headers.append({name, value});
    return *this;
}

HttpRequest& HttpRequest::addQuery(const QString& key, const QString& value)
{
    query.append({key, value});
    return *this;
}

QUrl HttpRequest::fullUrl() const
{
    if (query.isEmpty())
        return url;
    // QUrlQuery leaves "+" alone, which servers read as a space: encode every
    // pair ourselves and hand QUrl the finished text.
    QByteArray encoded = url.query(QUrl::FullyEncoded).toLatin1();
    for (const auto& [key, value] : query) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    QUrl result = url;
    result.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    return result;
}
