#include "services/web_service_client.h"

#include "config/endpoints.h"
#include "utils/bounded_json.h"
#include "utils/json_members.h"

using Json = nlohmann::ordered_json;

WebServiceClient::WebServiceClient(HttpTimeouts timeouts) : http_(std::make_unique<HttpClient>(timeouts)) {}

WebServiceClient::~WebServiceClient() = default;

QString WebServiceClient::host()
{
    return Endpoints::webServiceHostName();
}

QString WebServiceClient::siteInText()
{
    const QString name = host();
    if (!name.isEmpty())
        return name;
    return QStringLiteral("du service en ligne (réglage « web_service_host », à renseigner)");
}

QUrl WebServiceClient::address(const QString& path)
{
    return QUrl(QStringLiteral("https://") + host() + QStringLiteral("/wp-json/vorlane/v1") + path);
}

Json WebServiceClient::linkBody(const QString& id, const QString& secret)
{
    return Json{{"connection", id.toStdString()}, {"secret", secret.toStdString()}};
}

HttpFormPart WebServiceClient::filePart(const QString& filePath)
{
    const qsizetype cut = std::max(filePath.lastIndexOf(QLatin1Char('/')), filePath.lastIndexOf(QLatin1Char('\\')));
    return HttpFormPart::file(QStringLiteral("file"), filePath, filePath.mid(cut + 1));
}

QCoro::Task<WebServiceResult> WebServiceClient::post(QString path, Json body)
{
    HttpRequest request = HttpRequest::post(address(path));
    request.setJsonBody(body);
    return send(std::move(request));
}

QCoro::Task<WebServiceResult> WebServiceClient::postForm(QString path, std::vector<HttpFormPart> parts,
                                                         Progress onProgress)
{
    HttpRequest request = HttpRequest::post(address(path));
    request.multipart = std::move(parts);
    request.sendTimeout = uploadSendTimeout;
    request.receiveTimeout = uploadReceiveTimeout;
    request.onUploadProgress = std::move(onProgress);
    return send(std::move(request));
}

QCoro::Task<WebServiceResult> WebServiceClient::send(HttpRequest request)
{
    // Without a host there is nowhere to send it: no answer, whose message
    // says what to set.
    if (host().isEmpty())
        co_return WebServiceResult();
    request.followRedirects = false;
    if (!request.maxResponseBytes)
        request.maxResponseBytes = kMaxReplyBytes;
    HttpResponse response;
    try {
        response = co_await http_->send(std::move(request));
    } catch (const HttpException& e) {
        // A file that cannot be read is the caller's failure, not the network's.
        if (e.kind() == HttpException::Kind::LocalFile)
            throw;
        co_return WebServiceResult();
    }
    // Read with bounds on its nesting and keys; an unreadable reply is a
    // discarded value, as text that is not JSON.
    std::optional<Json> parsed = co_await BoundedJson::parseInBackground(response.body);
    Json body = parsed ? std::move(*parsed) : Json(Json::value_t::discarded);
    co_return WebServiceResult(response.statusCode, std::move(body));
}

bool WebServiceClient::saysGone(const WebServiceResult& result, const QString& error, const QStringList& errors,
                                const QStringList& states)
{
    if (result.status() == 403)
        return errors.contains(error);
    return result.status() == 200 && states.contains(result.text("state").value_or(QString()));
}

QString WebServiceClient::noAnswerMessage()
{
    if (host().isEmpty())
        return notConfiguredMessage();
    return QStringLiteral("Pas de connexion Internet (ou site ") + host() + QStringLiteral(" injoignable).");
}

QString WebServiceClient::notConfiguredMessage()
{
    return QStringLiteral("Le service en ligne n’est pas configuré : renseignez le réglage « web_service_host » "
                          "(ou la variable d’environnement VT_WEB_SERVICE_HOST).");
}

QString WebServiceClient::siteErrorMessage(qint64 status)
{
    return QStringLiteral("Erreur du site (%1).").arg(status);
}

QString WebServiceClient::badCodeMessage(const WebServiceResult& result)
{
    const qint64 left = jsonNumberMember(result.data(), "left").value_or(0);
    const QString plural = left >= 2 ? QStringLiteral("s") : QString();
    return QStringLiteral("Code incorrect : vérifiez le code affiché dans le navigateur (%1 essai%2 restant%2).")
        .arg(left)
        .arg(plural);
}
