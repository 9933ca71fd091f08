/*
 * Talks to the web service that links a Canva account and lists its designs, and keeps the
 * connection in LinkedAccountStore. The requests all go through post(), and those made for a
 * linked account carry the connection's id and secret in their body. Callers pass the result to
 * isGone() to learn whether the link is lost, and to message() for the text to show.
 */
#include "services/canva_api.h"

#include "services/linked_account_store.h"

#include <QStringList>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

const QString CanvaApi::connectionKey = QStringLiteral("canva_connection_v1");
// A separate key from the saved connection, so storing a pending one does not overwrite the
// account already linked.
const QString CanvaApi::pendingKey = QStringLiteral("canva_pending_v1");

CanvaApi::CanvaApi(HttpTimeouts timeouts) : client_(timeouts) {}

QCoro::Task<CanvaResult> CanvaApi::post(QString path, Json body)
{
    co_return CanvaResult(co_await client_.post(std::move(path), std::move(body)));
}

QCoro::Task<CanvaResult> CanvaApi::start()
{
    // Returns the task of post() directly; this method is not itself a coroutine.
    return post(QStringLiteral("/canva/start"), Json::object());
}

QCoro::Task<CanvaResult> CanvaApi::status(CanvaConnection connection)
{
    return post(QStringLiteral("/canva/status"), WebServiceClient::linkBody(connection.id, connection.secret));
}

QCoro::Task<CanvaResult> CanvaApi::disconnect(CanvaConnection connection)
{
    return post(QStringLiteral("/canva/disconnect"), WebServiceClient::linkBody(connection.id, connection.secret));
}

QCoro::Task<CanvaResult> CanvaApi::designs(CanvaConnection connection, QString continuation, QString query)
{
    Json body = WebServiceClient::linkBody(connection.id, connection.secret);
    // A query of blanks is left out of the body altogether. The continuation is sent exactly as
    // received.
    const QString trimmedQuery = query.trimmed();
    if (!trimmedQuery.isEmpty())
        body["query"] = trimmedQuery.toStdString();
    if (!continuation.isEmpty())
        body["continuation"] = continuation.toStdString();
    return post(QStringLiteral("/canva/designs"), std::move(body));
}

// Tests the error code and the reported state against separate lists.
bool CanvaApi::isGone(const CanvaResult& result)
{
    static const QStringList goneErrors{"unknown_connection", "revoked", "not_connected"};
    static const QStringList goneStates{"revoked", "denied", "error", "expired"};
    return WebServiceClient::saysGone(result, result.error(), goneErrors, goneStates);
}

QString CanvaApi::message(const CanvaResult& result)
{
    // Tested first: status 0 stands for no answer, so there is no error code to read.
    if (result.status() == 0)
        return WebServiceClient::noAnswerMessage();
    const QString error = result.error();
    if (error == QLatin1String("not_configured"))
        return QStringLiteral("Le module Canva n’est pas encore activé sur ") + WebServiceClient::host()
             + QStringLiteral(" (clé de l’intégration à coller dans les réglages de l’extension).");
    if (error == QLatin1String("too_many_attempts"))
        return QStringLiteral("Trop d’essais : réessayez dans une heure.");
    // The same three codes as goneErrors in isGone(); a code added to one belongs in the other.
    if (error == QLatin1String("revoked") || error == QLatin1String("not_connected")
        || error == QLatin1String("unknown_connection"))
        return QStringLiteral("Le compte Canva n’est plus relié : connectez-le de nouveau.");
    if (error == QLatin1String("canva_unavailable"))
        return QStringLiteral("Canva ne répond pas pour l’instant : réessayez dans quelques minutes.");
    // Unlisted error codes get a message based on the HTTP status alone.
    return WebServiceClient::siteErrorMessage(result.status());
}

QCoro::Task<std::optional<CanvaConnection>> CanvaApi::saved()
{
    return LinkedAccountStore::readRecord<CanvaConnection>(connectionKey);
}

QCoro::Task<void> CanvaApi::save(std::optional<CanvaConnection> connection)
{
    return LinkedAccountStore::writeRecord(connectionKey, std::move(connection));
}

QCoro::Task<std::optional<CanvaConnection>> CanvaApi::pending()
{
    return LinkedAccountStore::readRecord<CanvaConnection>(pendingKey);
}

QCoro::Task<void> CanvaApi::savePending(std::optional<CanvaConnection> connection)
{
    return LinkedAccountStore::writeRecord(pendingKey, std::move(connection));
}
