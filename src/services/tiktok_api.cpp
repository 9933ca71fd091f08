#include "services/tiktok_api.h"

#include "platform/secure_store.h"
#include "services/linked_account_store.h"

#include <QHash>
#include <QStringList>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

const QString TikTokApi::connectionKey = QStringLiteral("tiktok_connection_v1");
const QString TikTokApi::pendingKey = QStringLiteral("tiktok_pending_v1");

TikTokApi::TikTokApi(HttpTimeouts timeouts) : client_(timeouts) {}

QCoro::Task<MetaResult> TikTokApi::post(QString path, Json body)
{
    co_return MetaResult(co_await client_.post(std::move(path), std::move(body)));
}

QCoro::Task<MetaResult> TikTokApi::start()
{
    return post(QStringLiteral("/tiktok/start"), Json::object());
}

QCoro::Task<MetaResult> TikTokApi::status(TikTokConnection connection)
{
    return post(QStringLiteral("/tiktok/status"), WebServiceClient::linkBody(connection.id, connection.secret));
}

QCoro::Task<TikTokApi::Refreshed> TikTokApi::refresh(TikTokConnection link)
{
    MetaResult answer = co_await status(link);
    Refreshed refreshed{link, std::move(answer)};
    // Nothing below uses this client: its owner may be gone by now.
    if (isGone(refreshed.answer))
        refreshed.link.reset();
    else if (refreshed.answer.status() == 200)
        refreshed.link = link.withStatus(refreshed.answer.data());
    else
        co_return refreshed;
    try {
        co_await save(refreshed.link);
    } catch (const SecureStoreError&) {
    }
    co_return refreshed;
}

QCoro::Task<MetaResult> TikTokApi::confirm(TikTokConnection connection, QString code)
{
    Json body = WebServiceClient::linkBody(connection.id, connection.secret);
    body["code"] = code.toStdString();
    return post(QStringLiteral("/tiktok/confirm"), std::move(body));
}

QCoro::Task<MetaResult> TikTokApi::disconnect(TikTokConnection connection)
{
    return post(QStringLiteral("/tiktok/disconnect"), WebServiceClient::linkBody(connection.id, connection.secret));
}

QCoro::Task<MetaResult> TikTokApi::job(TikTokConnection connection, QString jobId)
{
    Json body = WebServiceClient::linkBody(connection.id, connection.secret);
    body["job"] = jobId.toStdString();
    return post(QStringLiteral("/tiktok/job"), std::move(body));
}

QCoro::Task<MetaResult> TikTokApi::upload(TikTokConnection connection, QString filePath, Progress onProgress)
{
    std::vector<HttpFormPart> parts{
        HttpFormPart::field(QStringLiteral("connection"), connection.id.toUtf8()),
        HttpFormPart::field(QStringLiteral("secret"), connection.secret.toUtf8()),
        WebServiceClient::filePart(filePath),
    };
    try {
        co_return MetaResult(
            co_await client_.postForm(QStringLiteral("/tiktok/upload"), std::move(parts), std::move(onProgress)));
    } catch (const std::exception&) {
        // The file could not be read (deleted or moved meanwhile).
    }
    Json noFile{{"error", "no_file"}};
    co_return MetaResult(400, std::move(noFile));
}

bool TikTokApi::isGone(const MetaResult& result)
{
    static const QStringList goneErrors{"unknown_connection", "revoked", "not_connected"};
    static const QStringList goneStates{"revoked", "denied", "error", "expired"};
    return WebServiceClient::saysGone(result, result.error(), goneErrors, goneStates);
}

QString TikTokApi::message(const MetaResult& result)
{
    if (result.status() == 0)
        return WebServiceClient::noAnswerMessage();
    const QString error = result.error();
    if (error == QLatin1String("not_configured"))
        return QStringLiteral("TikTok n’est pas encore activé sur ") + WebServiceClient::host()
             + QStringLiteral(" (clé de l’app TikTok à coller dans les réglages de l’extension).");
    if (error == QLatin1String("too_many_attempts"))
        return QStringLiteral("Trop de demandes : réessayez plus tard (20 envois vers TikTok par jour au plus).");
    if (error == QLatin1String("revoked") || error == QLatin1String("not_connected")
        || error == QLatin1String("unknown_connection"))
        return QStringLiteral("TikTok n’est plus relié : connectez-le de nouveau dans « Réseaux sociaux ».");
    if (error == QLatin1String("permission"))
        return QStringLiteral("Vous n’avez pas autorisé l’envoi de vidéos : reconnectez TikTok en laissant cette "
                              "autorisation activée.");
    if (error == QLatin1String("too_big"))
        return QStringLiteral("Vidéo trop lourde pour le site : choisissez une vidéo plus courte.");
    if (error == QLatin1String("bad_media"))
        return QStringLiteral("Seules les vidéos (MP4 ou MOV) peuvent être envoyées vers TikTok.");
    if (error == QLatin1String("no_file") || error == QLatin1String("storage"))
        return QStringLiteral("La vidéo n’a pas pu être enregistrée sur le site : réessayez.");
    if (error == QLatin1String("bad_code"))
        return WebServiceClient::badCodeMessage(result);
    if (error == QLatin1String("not_waiting"))
        return QStringLiteral("Cette connexion n’attend plus de code : recommencez la connexion.");
    return WebServiceClient::siteErrorMessage(result.status());
}

QString TikTokApi::targetMessage(const MetaTarget& target)
{
    static const QHash<QString, QString> phrases{
        {"revoked", "accès retiré : reconnectez TikTok dans « Réseaux sociaux »"},
        {"permission", "envoi de vidéos non autorisé : reconnectez TikTok en laissant cette autorisation activée"},
        {"rate_limit", "trop d’envois d’un coup : réessayez dans quelques minutes"},
        {"too_many_pending",
         "TikTok accepte 5 brouillons en attente par 24 heures : publiez ou supprimez ceux qui attendent dans TikTok"},
        {"banned", "TikTok a bloqué les publications de ce compte"},
        {"media_refused", "vidéo refusée par TikTok (format, durée ou dimensions)"},
        {"timeout", "TikTok a mis trop de temps à confirmer : regardez vos notifications TikTok avant de renvoyer"},
        {"interrupted", "envoi interrompu : réessayez"},
        {"tiktok_unavailable", "TikTok ne répond pas pour l’instant"},
        {"storage", "vidéo introuvable sur le site : réessayez"},
    };
    if (const auto it = phrases.constFind(target.error); it != phrases.cend())
        return *it;
    return target.detail.isEmpty() ? QStringLiteral("erreur de TikTok") : target.detail;
}

QCoro::Task<std::optional<TikTokConnection>> TikTokApi::read(QString key)
{
    return LinkedAccountStore::readRecord<TikTokConnection>(std::move(key));
}

QCoro::Task<void> TikTokApi::write(QString key, std::optional<TikTokConnection> connection)
{
    return LinkedAccountStore::writeRecord(std::move(key), std::move(connection));
}

QCoro::Task<std::optional<TikTokConnection>> TikTokApi::saved()
{
    return read(connectionKey);
}

QCoro::Task<void> TikTokApi::save(std::optional<TikTokConnection> connection)
{
    return write(connectionKey, std::move(connection));
}

QCoro::Task<std::optional<TikTokConnection>> TikTokApi::pending()
{
    return read(pendingKey);
}

QCoro::Task<void> TikTokApi::savePending(std::optional<TikTokConnection> connection)
{
    return write(pendingKey, std::move(connection));
}
