#include "services/device_api.h"

#include "services/player_address.h"
#include "utils/bounded_json.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>

namespace {

using Json = nlohmann::ordered_json;

const QString kUnexpectedReply = QStringLiteral("Réponse inattendue de l'écran.");
const QString kUnreadableReply = QStringLiteral("Réponse illisible de l'écran.");

// The longest reply each kind of call reads.
constexpr qint64 kSmallReplyBytes = 64 * 1024;   // command, door, legal calls, upload
constexpr qint64 kStateReplyBytes = 256 * 1024;  // "/info" and "/queue"
// Deepest nesting written out in a failure message.
constexpr int kDescribeDepth = 16;
// The door calls' own wording, with a typographic apostrophe.
const QString kUnexpectedDoorReply = QStringLiteral("Réponse inattendue de l’écran.");

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// A reply body read as a JSON object (off the window's thread when it is not
// small): empty text, or JSON that is not an object, fails with the
// unexpected-reply message; text that is not JSON, or beyond the reader's
// bounds, with the unreadable-reply message.
QCoro::Task<Json> readObject(QByteArray body)
{
    if (body.isEmpty())
        throw DeviceApiException(kUnexpectedReply);
    std::optional<Json> value = co_await BoundedJson::parseInBackground(std::move(body));
    if (!value)
        throw DeviceApiException(kUnreadableReply);
    if (!value->is_object())
        throw DeviceApiException(kUnexpectedReply);
    co_return std::move(*value);
}

// The text under "message" of an error reply, when it has one.
std::optional<QString> messageOf(const std::optional<Json>& object)
{
    if (!object)
        return std::nullopt;
    const auto it = object->find("message");
    if (it == object->end() || !it->is_string())
        return std::nullopt;
    return fromUtf8(it->get<std::string>());
}

// The general text for an error status, with or without the player's message.
QString statusMessage(int status, const std::optional<QString>& message)
{
    switch (status) {
    case 400:
        return message ? QStringLiteral("L'écran a rejeté la playlist : ") + *message
                       : QStringLiteral("L'écran a rejeté la playlist (format invalide).");
    case 500:
        return message ? QStringLiteral("Erreur sur l'écran lors de l'écriture du programme : ") + *message
                       : QStringLiteral("Erreur sur l'écran lors de l'écriture du programme.");
    default:
        return message ? QStringLiteral("L'écran a répondu avec une erreur (code %1) : %2").arg(status).arg(*message)
                       : QStringLiteral("L'écran a répondu avec une erreur (code %1).").arg(status);
    }
}

// An already decoded reply written out as the operator sees it in the
// unconfirmed-upload message: {key: value, ...}, texts without quotes; what
// lies deeper than kDescribeDepth is written "…".
QString describe(const Json& value, int depth = 0)
{
    if (depth >= kDescribeDepth && (value.is_object() || value.is_array()))
        return QStringLiteral("…");
    switch (value.type()) {
    case Json::value_t::object: {
        QStringList entries;
        for (const auto& [key, item] : value.items())
            entries.append(fromUtf8(key) + QStringLiteral(": ") + describe(item, depth + 1));
        return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    case Json::value_t::array: {
        QStringList entries;
        for (const Json& item : value)
            entries.append(describe(item, depth + 1));
        return QLatin1Char('[') + entries.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case Json::value_t::string: return fromUtf8(value.get<std::string>());
    default: return fromUtf8(value.dump());
    }
}

// The content type of an uploaded file from its name's ending; none leaves the
// choice to the platform's type table.
std::optional<QString> uploadContentType(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    static const QHash<QString, QString> types{
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},  {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")},   {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")}, {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("mov"), QStringLiteral("video/quicktime")}, {QStringLiteral("m4v"), QStringLiteral("video/x-m4v")},
        {QStringLiteral("webm"), QStringLiteral("video/webm")},
    };
    const auto it = types.constFind(name.mid(dot + 1).toLower());
    if (it == types.constEnd())
        return std::nullopt;
    return *it;
}

const QString kDoorMissing = QStringLiteral("Cet écran n’a pas encore la plaque de porte : mettez à jour le Player.");
const QString kQueueMissing = QStringLiteral("Cet écran n’a pas encore la file d’attente : mettez à jour le Player.");
const QString kLegalMissing =
    QStringLiteral("Le Player de cet écran est trop ancien pour cette fonction : mettez-le à jour.");

// The French message for a request that ended without a reply.
QString transportMessage(const HttpException& failure)
{
    using Kind = HttpException::Kind;
    switch (failure.kind()) {
    case Kind::ConnectTimeout:
    case Kind::SendTimeout:
    case Kind::ReceiveTimeout:
    case Kind::TotalTimeout:
        return QStringLiteral("L'écran ne répond pas (délai dépassé). Vérifiez que le téléphone et l'écran sont sur "
                              "le même réseau.");
    case Kind::Cancelled: return QStringLiteral("Envoi annulé.");
    case Kind::ConnectionRefused:
    case Kind::HostNotFound:
    case Kind::Unreachable:
        return QStringLiteral("Impossible de joindre l'écran à cette adresse. Vérifiez l'IP/le port et que l'écran "
                              "est allumé.");
    default: break;
    }
    return QStringLiteral("Erreur réseau : ") + QString::fromUtf8(failure.what());
}

// The upload's reply read as a JSON object, with the text that shows it in a
// failure: the raw text, or the decoded object written out when the player
// labelled its reply as JSON.
QCoro::Task<std::pair<Json, QString>> readUploadReply(HttpResponse response)
{
    const bool labelledJson = response.isJson() && !response.body.isEmpty();
    const QString raw = labelledJson ? QString() : response.text();
    Json decoded = co_await readObject(std::move(response.body));
    QString shown = labelledJson ? describe(decoded) : raw;
    co_return std::pair<Json, QString>{std::move(decoded), std::move(shown)};
}

// A copy of the object under key, or none when it is absent or not an object.
std::optional<Json> objectUnder(const Json& reply, const char* key)
{
    const auto it = reply.find(key);
    if (it == reply.end() || !it->is_object())
        return std::nullopt;
    return *it;
}

// How a call turns an error status into a failure.
enum class StatusErrors {
    general,  // the general messages by status
    door,     // 404: the player's own message, unless it is the router's
    queue,    // 404: the update text; otherwise the reply must be an object
    legal,    // 404: the update text; otherwise the player's message or the code
};

// `object`: the reply's body read as JSON (none when it is not JSON).
[[noreturn]] void throwForStatus(const HttpResponse& response, const std::optional<Json>& object,
                                 StatusErrors errors)
{
    const int status = response.statusCode;
    const std::optional<Json> replyObject =
        object && object->is_object() ? object : std::nullopt;
    switch (errors) {
    case StatusErrors::general: break;
    case StatusErrors::door:
        if (status == 404) {
            const std::optional<QString> message = messageOf(replyObject);
            if (message && !message->startsWith(QStringLiteral("Route inconnue")))
                throw DeviceApiException(*message, status);
            throw DeviceApiException(kDoorMissing, status);
        }
        break;
    case StatusErrors::queue: {
        if (status == 404)
            throw DeviceApiException(kQueueMissing, status);
        if (response.body.isEmpty())
            throw DeviceApiException(kUnexpectedReply);
        if (!object)
            break;
        if (!object->is_object())
            throw DeviceApiException(kUnexpectedReply);
        if (const std::optional<QString> message = messageOf(object))
            throw DeviceApiException(*message, status);
        break;
    }
    case StatusErrors::legal: {
        if (status == 404)
            throw DeviceApiException(kLegalMissing, status);
        if (const std::optional<QString> message = messageOf(replyObject))
            throw DeviceApiException(*message, status);
        throw DeviceApiException(QStringLiteral("L'écran a répondu avec une erreur (code %1).").arg(status), status);
    }
    }
    throw DeviceApiException(statusMessage(status, messageOf(replyObject)), status);
}

// Sends the request and returns a reply whose status is 200 to 299. Nothing
// here touches the client after the request went out: its DeviceApi may be
// destroyed meanwhile (the request then ends as cancelled).
QCoro::Task<HttpResponse> exchange(HttpClient& http, HttpRequest request, StatusErrors errors)
{
    const std::optional<CancelToken> token = request.cancelToken;
    HttpResponse response;
    try {
        response = co_await http.send(std::move(request));
    } catch (const HttpException& failure) {
        // A caller that cancelled knows it did: its cancellation is passed on.
        if (failure.kind() == HttpException::Kind::Cancelled && token && token->isCancelled())
            throw;
        throw DeviceApiException(transportMessage(failure));
    }
    if (!response.isSuccess()) {
        std::optional<Json> object;
        if (!response.body.isEmpty())
            object = co_await BoundedJson::parseInBackground(response.body);
        throwForStatus(response, object, errors);
    }
    co_return response;
}

}  // namespace

DeviceApi::DeviceApi(const DeviceApiTimeouts& timeouts)
    : timeouts_(timeouts), http_(std::make_unique<HttpClient>(timeouts.client))
{
}

DeviceApi::~DeviceApi() = default;

QUrl DeviceApi::playerUrl(const QString& address, int port, const QString& path)
{
    const std::optional<QString> host = normalizePlayerAddress(address);
    if (!host) {
        throw DeviceApiException(QStringLiteral("Adresse de l'écran invalide : « ") + address +
                                 QStringLiteral(" ». Saisissez quatre nombres de 0 à 255 séparés par des points "
                                                "(par exemple 192.168.1.20)."));
    }
    if (!isValidPlayerPort(port)) {
        throw DeviceApiException(
            QStringLiteral("Port de l'écran invalide : %1. Saisissez un nombre de 1 à 65535.").arg(port));
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(*host);
    url.setPort(port);
    url.setPath(path);
    return url;
}

HttpRequest DeviceApi::request(const QByteArray& method, const QString& address, int port, const QString& path,
                               const HttpTimeouts& timeouts, qint64 maxReplyBytes) const
{
    HttpRequest request;
    request.method = method;
    request.url = playerUrl(address, port, path);
    request.connectTimeout = timeouts.connect;
    request.sendTimeout = timeouts.send;
    request.receiveTimeout = timeouts.receive;
    request.totalTimeout = timeouts.total;
    request.maxResponseBytes = maxReplyBytes;
    // A manifest carries keys: it must reach the paired address and no other.
    request.followRedirects = false;
    return request;
}

QCoro::Task<DeviceInfo> DeviceApi::getInfo(QString address, int port)
{
    HttpRequest get = request("GET", address, port, QStringLiteral("/info"), timeouts_.info, kStateReplyBytes);
    const HttpResponse response = co_await exchange(*http_, std::move(get), StatusErrors::general);
    const Json info = co_await readObject(response.body);
    try {
        co_return DeviceInfo::fromJson(info);
    } catch (const nlohmann::json::exception&) {
        throw DeviceApiException(kUnreadableReply);  // a key of the wrong kind
    }
}

QCoro::Task<void> DeviceApi::sendManifest(QString address, int port, nlohmann::ordered_json manifest,
                                          QList<PlaylistUploadFile> files, std::optional<QString> face,
                                          Progress progress, std::optional<CancelToken> cancelToken)
{
    HttpRequest post = request("POST", address, port, QStringLiteral("/playlist"), timeouts_.upload,
                               kSmallReplyBytes);
    for (const PlaylistUploadFile& file : files) {
        // The name travels in a quoted header parameter and must match the
        // manifest's reference to it exactly.
        if (file.name.contains(QLatin1Char('"')) || file.name.contains(QLatin1Char('\r')) ||
            file.name.contains(QLatin1Char('\n'))) {
            throw DeviceApiException(QStringLiteral("Le nom de fichier « ") + file.name +
                                     QStringLiteral(" » ne peut pas être envoyé à l'écran (guillemet ou saut de "
                                                    "ligne)."));
        }
        if (!QFileInfo(file.localPath).isFile()) {
            throw DeviceApiException(QStringLiteral("Le fichier local de « ") + file.name +
                                     QStringLiteral(" » est introuvable (a-t-il été déplacé ou supprimé depuis ?). "
                                                    "Ré-ouvrez le programme et remplacez ce média."));
        }
    }
    if (face)
        post.addQuery(QStringLiteral("face"), *face);
    post.multipart.push_back(HttpFormPart::field(QStringLiteral("manifest"), QByteArray::fromStdString(manifest.dump()),
                                                 "application/json; charset=utf-8", QStringLiteral("manifest.json")));
    for (const PlaylistUploadFile& file : files) {
        post.multipart.push_back(HttpFormPart::file(file.name, file.localPath, file.name,
                                                    uploadContentType(file.name).value_or(QString()).toUtf8()));
    }
    post.onUploadProgress = std::move(progress);
    post.cancelToken = std::move(cancelToken);

    const HttpResponse response = co_await exchange(*http_, std::move(post), StatusErrors::general);
    const auto [reply, shown] = co_await readUploadReply(response);
    const auto status = reply.find("status");
    if (status == reply.end() || !status->is_string() || status->get<std::string>() != "ok")
        throw DeviceApiException(QStringLiteral("L'écran a répondu sans confirmer l'envoi (") + shown +
                                 QStringLiteral(")."));
}

QCoro::Task<void> DeviceApi::command(QString address, int port, nlohmann::ordered_json body)
{
    HttpRequest post = request("POST", address, port, QStringLiteral("/command"), timeouts_.command, kSmallReplyBytes);
    post.setJsonBody(body);
    co_await exchange(*http_, std::move(post), StatusErrors::general);
}

QCoro::Task<void> DeviceApi::sendCommand(QString address, int port, PlayerCommand command)
{
    return this->command(std::move(address), port, Json{{"action", PlayerCommandInfo::wire(command).toStdString()}});
}

QCoro::Task<void> DeviceApi::setOrientation(QString address, int port, ScreenOrientationMode mode)
{
    return command(std::move(address), port,
                   Json{{"action", "set_orientation"},
                        {"orientation", ScreenOrientationModeInfo::wire(mode).toStdString()}});
}

QCoro::Task<void> DeviceApi::setScreenType(QString address, int port, ScreenType type)
{
    return command(std::move(address), port,
                   Json{{"action", "set_screen_type"}, {"screenType", ScreenTypeInfo::wire(type).toStdString()}});
}

QCoro::Task<nlohmann::ordered_json> DeviceApi::door(QString address, int port, std::optional<nlohmann::ordered_json> body)
{
    HttpRequest call = request(body ? "POST" : "GET", address, port, QStringLiteral("/door"), timeouts_.doorQueue,
                               kSmallReplyBytes);
    if (body)
        call.setJsonBody(*body);
    const HttpResponse response = co_await exchange(*http_, std::move(call), StatusErrors::door);
    // A reply that is no object at all is unreadable like any other; an
    // object without a door is the door call's own complaint.
    std::optional<Json> door = objectUnder(co_await readObject(response.body), "door");
    if (!door)
        throw DeviceApiException(kUnexpectedDoorReply);
    co_return std::move(*door);
}

QCoro::Task<nlohmann::ordered_json> DeviceApi::queue(QString address, int port,
                                                     std::optional<nlohmann::ordered_json> body)
{
    HttpRequest call = request(body ? "POST" : "GET", address, port, QStringLiteral("/queue"), timeouts_.doorQueue,
                               kStateReplyBytes);
    if (body)
        call.setJsonBody(*body);
    const HttpResponse response = co_await exchange(*http_, std::move(call), StatusErrors::queue);
    co_return co_await readObject(response.body);
}

QCoro::Task<std::optional<nlohmann::ordered_json>> DeviceApi::legalState(QString address, int port, const char* key)
{
    HttpRequest get = request("GET", address, port, QStringLiteral("/info"), timeouts_.info, kStateReplyBytes);
    const HttpResponse response = co_await exchange(*http_, std::move(get), StatusErrors::general);
    co_return objectUnder(co_await readObject(response.body), key);
}

QCoro::Task<std::optional<nlohmann::ordered_json>> DeviceApi::getLegalAlertState(QString address, int port)
{
    return legalState(std::move(address), port, "legalAlerts");
}

QCoro::Task<std::optional<nlohmann::ordered_json>> DeviceApi::getLegalMailState(QString address, int port)
{
    return legalState(std::move(address), port, "legalMail");
}

QCoro::Task<std::optional<nlohmann::ordered_json>> DeviceApi::legalSettings(QString address, int port, QString path,
                                                                            nlohmann::ordered_json settings,
                                                                            const char* key)
{
    HttpRequest post = request("POST", address, port, path, timeouts_.legalSettings, kSmallReplyBytes);
    post.setJsonBody(settings);
    const HttpResponse response = co_await exchange(*http_, std::move(post), StatusErrors::legal);
    co_return objectUnder(co_await readObject(response.body), key);
}

QCoro::Task<std::optional<nlohmann::ordered_json>> DeviceApi::sendLegalAlertSettings(QString address, int port,
                                                                                    nlohmann::ordered_json settings)
{
    return legalSettings(std::move(address), port, QStringLiteral("/legal/alert-settings"), std::move(settings),
                         "legalAlerts");
}

QCoro::Task<std::optional<nlohmann::ordered_json>> DeviceApi::sendLegalMailSettings(QString address, int port,
                                                                                   nlohmann::ordered_json settings)
{
    return legalSettings(std::move(address), port, QStringLiteral("/legal/mail-settings"), std::move(settings),
                         "legalMail");
}

QCoro::Task<void> DeviceApi::sendLegalMailTest(QString address, int port, QString recipient)
{
    HttpRequest post = request("POST", address, port, QStringLiteral("/legal/mail-test"), timeouts_.legalMailTest,
                               kSmallReplyBytes);
    post.setJsonBody(Json{{"to", recipient.toStdString()}});
    co_await exchange(*http_, std::move(post), StatusErrors::legal);
}
