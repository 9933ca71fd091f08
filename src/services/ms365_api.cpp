#include "services/ms365_api.h"

#include "services/linked_account_store.h"
#include "utils/iso_date_time.h"
#include "utils/json_members.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using Layout = LinkedAccountStore::Layout;

const QString Ms365Api::connectionsKey = QStringLiteral("ms365_connections_v1");
const QString Ms365Api::pendingKey = QStringLiteral("ms365_pending_v1");

namespace {

QList<Ms365Connection> connectionsOf(const std::optional<Json>& document)
{
    QList<Ms365Connection> connections;
    if (!document || !document->is_array())
        return connections;
    for (const Json& element : *document) {
        if (std::optional<Ms365Connection> connection = Ms365Connection::fromJson(element))
            connections.append(std::move(*connection));
    }
    return connections;
}

Json jsonOf(const QList<Ms365Connection>& connections)
{
    Json array = Json::array();
    for (const Ms365Connection& connection : connections)
        array.push_back(connection.toJson());
    return array;
}

// Changes the stored list as one change of its key.
QCoro::Task<void> changeList(std::function<void(QList<Ms365Connection>&)> change)
{
    LinkedAccountStore::Change changeDocument = [change = std::move(change)](std::optional<Json> document) {
        QList<Ms365Connection> connections = connectionsOf(document);
        change(connections);
        return std::optional<Json>(jsonOf(connections));
    };
    co_await LinkedAccountStore::update(Ms365Api::connectionsKey, Layout::List, std::move(changeDocument));
}

}  // namespace

Ms365Api::Ms365Api(HttpTimeouts timeouts) : client_(timeouts) {}

QCoro::Task<MetaResult> Ms365Api::post(QString path, Json body)
{
    co_return MetaResult(co_await client_.post(std::move(path), std::move(body)));
}

QCoro::Task<MetaResult> Ms365Api::start()
{
    return post(QStringLiteral("/ms365/start"), Json::object());
}

QCoro::Task<MetaResult> Ms365Api::status(Ms365Connection connection)
{
    return post(QStringLiteral("/ms365/status"), WebServiceClient::linkBody(connection.id, connection.secret));
}

QCoro::Task<MetaResult> Ms365Api::confirm(Ms365Connection connection, QString code)
{
    Json body = WebServiceClient::linkBody(connection.id, connection.secret);
    body["code"] = code.toStdString();
    return post(QStringLiteral("/ms365/confirm"), std::move(body));
}

QCoro::Task<MetaResult> Ms365Api::disconnect(Ms365Connection connection)
{
    return post(QStringLiteral("/ms365/disconnect"), WebServiceClient::linkBody(connection.id, connection.secret));
}

bool Ms365Api::isGone(const MetaResult& result)
{
    static const QStringList goneErrors{"unknown_connection"};
    static const QStringList goneStates{"error", "expired"};
    return WebServiceClient::saysGone(result, result.error(), goneErrors, goneStates);
}

QString Ms365Api::message(const MetaResult& result)
{
    if (result.status() == 0)
        return WebServiceClient::noAnswerMessage();
    const QString error = result.error();
    if (error == QLatin1String("not_configured"))
        return QStringLiteral("Microsoft 365 n’est pas encore activé sur ") + WebServiceClient::host()
             + QStringLiteral(" : réessayez plus tard.");
    if (error == QLatin1String("too_many_attempts"))
        return QStringLiteral("Trop de demandes : réessayez dans une heure.");
    if (error == QLatin1String("unknown_connection"))
        return QStringLiteral("Cette connexion n’existe plus : recommencez.");
    if (error == QLatin1String("bad_code"))
        return WebServiceClient::badCodeMessage(result);
    if (error == QLatin1String("not_waiting"))
        return QStringLiteral("Le code n’est pas encore prêt : terminez d’abord la connexion dans le navigateur.");
    return WebServiceClient::siteErrorMessage(result.status());
}

QCoro::Task<QList<Ms365Connection>> Ms365Api::saved()
{
    const std::optional<Json> document = co_await LinkedAccountStore::read(connectionsKey, Layout::List);
    co_return connectionsOf(document);
}

QCoro::Task<void> Ms365Api::keep(Ms365Connection connection)
{
    std::function<void(QList<Ms365Connection>&)> change = [connection](QList<Ms365Connection>& connections) {
        connections.removeIf([&connection](const Ms365Connection& c) { return c.id == connection.id; });
        connections.append(connection);
    };
    co_await changeList(std::move(change));
}

QCoro::Task<void> Ms365Api::remove(QString id)
{
    std::function<void(QList<Ms365Connection>&)> change = [id](QList<Ms365Connection>& connections) {
        connections.removeIf([&id](const Ms365Connection& c) { return c.id == id; });
    };
    co_await changeList(std::move(change));
}

QCoro::Task<void> Ms365Api::savePending(std::optional<Ms365Connection> connection, QString link,
                                        std::optional<QDateTime> started)
{
    std::optional<Json> document;
    if (connection) {
        const QDateTime time = started.value_or(QDateTime::currentDateTime());
        document = Json{{"connection", connection->toJson()},
                        {"link", link.toStdString()},
                        {"started", formatLocalIsoDateTime(time).toStdString()}};
    }
    co_await LinkedAccountStore::write(pendingKey, Layout::Connection, std::move(document));
}

QCoro::Task<std::optional<Ms365PendingLink>> Ms365Api::pending()
{
    const std::optional<Json> document = co_await LinkedAccountStore::read(pendingKey, Layout::Connection);
    if (!document || !document->is_object())
        co_return std::nullopt;
    const auto connectionIt = document->find("connection");
    std::optional<Ms365Connection> connection =
        connectionIt == document->end() ? std::nullopt : Ms365Connection::fromJson(*connectionIt);
    const std::optional<QString> link = jsonTextMember(*document, "link");
    const auto startedIt = document->find("started");
    std::optional<QDateTime> started;
    if (startedIt != document->end()) {
        const std::string text = startedIt->is_string() ? startedIt->get<std::string>() : startedIt->dump();
        started = parseIsoDateTime(QString::fromStdString(text));
    }
    if (!connection || !link || !started)
        co_return std::nullopt;
    co_return Ms365PendingLink{std::move(*connection), *link, *started};
}

std::optional<QString> ms365ConnectionIdOf(const std::optional<QString>& value)
{
    const QString text = value.value_or(QString()).trimmed();
    static const QString prefix = QStringLiteral("ms365site:");
    if (!text.startsWith(prefix))
        return std::nullopt;
    const QString id = text.mid(prefix.size()).trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}
