#include "services/meta_api.h"

#include "platform/secure_store.h"
#include "services/linked_account_store.h"

#include <QHash>
#include <QStringList>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

const QString MetaApi::connectionKey = QStringLiteral("meta_connection_v1");
const QString MetaApi::pendingKey = QStringLiteral("meta_pending_v1");

MetaApi::MetaApi(HttpTimeouts timeouts) : client_(timeouts) {}

QCoro::Task<MetaResult> MetaApi::post(QString path, Json body)
{
    co_return MetaResult(co_await client_.post(std::move(path), std::move(body)));
}

QCoro::Task<MetaResult> MetaApi::start()
{
    return post(QStringLiteral("/meta/start"), Json::object());
}

QCoro::Task<MetaResult> MetaApi::status(MetaConnection connection)
{
    return post(QStringLiteral("/meta/status"), WebServiceClient::linkBody(connection.id, connection.secret));
}

QCoro::Task<MetaApi::Refreshed> MetaApi::refresh(MetaConnection link)
{
    MetaResult answer = co_await status(link);
    Refreshed refreshed{link, std::move(answer)};
    // Nothing below uses this client: its owner may be gone by now.
    if (isGone(refreshed.answer)) {
        refreshed.link.reset();
    } else if (refreshed.answer.status() == 200) {
        const QString pageId = refreshed.answer.text("page").value_or(QString());
        std::optional<MetaPage> chosen;
        for (const MetaPage& page : refreshed.answer.pages()) {
            if (page.id == pageId)
                chosen = page;
        }
        refreshed.link = link.withPage(chosen);
    } else {
        co_return refreshed;
    }
    try {
        co_await save(refreshed.link);
    } catch (const SecureStoreError&) {
    }
    co_return refreshed;
}

QCoro::Task<MetaResult> MetaApi::confirm(MetaConnection connection, QString code)
{
    Json body = WebServiceClient::linkBody(connection.id, connection.secret);
    body["code"] = code.toStdString();
    return post(QStringLiteral("/meta/confirm"), std::move(body));
}

QCoro::Task<MetaResult> MetaApi::select(MetaConnection connection, QString pageId)
{
    Json body = WebServiceClient::linkBody(connection.id, connection.secret);
    body["page"] = pageId.toStdString();
    return post(QStringLiteral("/meta/select"), std::move(body));
}

QCoro::Task<MetaResult> MetaApi::disconnect(MetaConnection connection)
{
    return post(QStringLiteral("/meta/disconnect"), WebServiceClient::linkBody(connection.id, connection.secret));
}

QCoro::Task<MetaResult> MetaApi::job(MetaConnection connection, QString jobId)
{
    Json body = WebServiceClient::linkBody(connection.id, connection.secret);
    body["job"] = jobId.toStdString();
    return post(QStringLiteral("/meta/job"), std::move(body));
}

QCoro::Task<MetaResult> MetaApi::publish(MetaConnection connection, QString caption, bool facebook, QString filePath,
                                         bool instagram, Progress onProgress)
{
    const QByteArray yes("1");
    const QByteArray no("0");
    std::vector<HttpFormPart> parts{
        HttpFormPart::field(QStringLiteral("connection"), connection.id.toUtf8()),
        HttpFormPart::field(QStringLiteral("secret"), connection.secret.toUtf8()),
        HttpFormPart::field(QStringLiteral("facebook"), facebook ? yes : no),
        HttpFormPart::field(QStringLiteral("instagram"), instagram ? yes : no),
        HttpFormPart::field(QStringLiteral("caption"), caption.toUtf8()),
        WebServiceClient::filePart(filePath),
    };
    co_return MetaResult(
        co_await client_.postForm(QStringLiteral("/meta/publish"), std::move(parts), std::move(onProgress)));
}

bool MetaApi::isGone(const MetaResult& result)
{
    static const QStringList goneErrors{"unknown_connection", "revoked", "not_connected"};
    static const QStringList goneStates{"revoked", "denied", "error", "expired", "no_page"};
    return WebServiceClient::saysGone(result, result.error(), goneErrors, goneStates);
}

QString MetaApi::message(const MetaResult& result)
{
    if (result.status() == 0)
        return WebServiceClient::noAnswerMessage();
    const QString error = result.error();
    if (error == QLatin1String("not_configured"))
        return QStringLiteral("La publication sur Facebook et Instagram n’est pas encore activée sur ")
             + WebServiceClient::host()
             + QStringLiteral(" (clé de l’app Meta à coller dans les réglages de l’extension).");
    if (error == QLatin1String("too_many_attempts"))
        return QStringLiteral("Trop de demandes : réessayez dans une heure (50 publications par jour au plus).");
    if (error == QLatin1String("revoked") || error == QLatin1String("not_connected")
        || error == QLatin1String("unknown_connection"))
        return QStringLiteral("Facebook n’est plus relié : connectez-le de nouveau dans « Réseaux sociaux ».");
    if (error == QLatin1String("no_page_selected"))
        return QStringLiteral("Choisissez d’abord la Page Facebook dans « Réseaux sociaux ».");
    if (error == QLatin1String("too_big"))
        return QStringLiteral(
            "Fichier trop lourd pour le site : choisissez un fichier plus léger (une vidéo plus courte, par exemple).");
    if (error == QLatin1String("bad_media"))
        return QStringLiteral("Ce fichier ne peut pas être publié (photo JPEG, PNG ou WebP ; vidéo MP4 ou MOV).");
    if (error == QLatin1String("no_file") || error == QLatin1String("storage"))
        return QStringLiteral("Le fichier n’a pas pu être enregistré sur le site : réessayez.");
    if (error == QLatin1String("no_target"))
        return QStringLiteral("Cochez Facebook et/ou Instagram.");
    if (error == QLatin1String("bad_code"))
        return WebServiceClient::badCodeMessage(result);
    if (error == QLatin1String("not_waiting"))
        return QStringLiteral("Cette connexion n’attend plus de code : recommencez la connexion.");
    return WebServiceClient::siteErrorMessage(result.status());
}

QString MetaApi::targetMessage(const MetaTarget& target)
{
    static const QHash<QString, QString> phrases{
        {"revoked", "accès retiré : reconnectez Facebook dans « Réseaux sociaux »"},
        {"permission", "autorisation manquante (vérifiez que vous gérez bien la Page)"},
        {"rate_limit", "trop de publications d’un coup : réessayez dans une heure"},
        {"ratio", "format de photo refusé par Instagram"},
        {"media_refused", "fichier refusé (format, durée ou poids)"},
        {"timeout", "Instagram a mis trop de temps à préparer la vidéo"},
        {"meta_unavailable", "Facebook ne répond pas pour l’instant"},
        {"uncertain", "réponse de Facebook perdue : vérifiez la Page avant de republier"},
    };
    if (const auto it = phrases.constFind(target.error); it != phrases.cend())
        return *it;
    return target.detail.isEmpty() ? QStringLiteral("erreur de Meta") : target.detail;
}

QCoro::Task<std::optional<MetaConnection>> MetaApi::read(QString key)
{
    return LinkedAccountStore::readRecord<MetaConnection>(std::move(key));
}

QCoro::Task<void> MetaApi::write(QString key, std::optional<MetaConnection> connection)
{
    return LinkedAccountStore::writeRecord(std::move(key), std::move(connection));
}

QCoro::Task<std::optional<MetaConnection>> MetaApi::saved()
{
    return read(connectionKey);
}

QCoro::Task<void> MetaApi::save(std::optional<MetaConnection> connection)
{
    return write(connectionKey, std::move(connection));
}

QCoro::Task<std::optional<MetaConnection>> MetaApi::pending()
{
    return read(pendingKey);
}

QCoro::Task<void> MetaApi::savePending(std::optional<MetaConnection> connection)
{
    return write(pendingKey, std::move(connection));
}
