#pragma once

#include "models/meta_result.h"
#include "models/ms365_connection.h"
#include "models/ms365_pending_link.h"
#include "services/web_service_client.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The maker's web service for Microsoft 365 organisations whose room
// calendars the players show. Calls never throw: they return the result
// (status 0: no answer). A screen makes its own client and keeps it while it
// needs it.
class Ms365Api {
public:
    // Connect 15 s, send 15 s, receive 30 s.
    static constexpr HttpTimeouts defaultTimeouts{.connect = std::chrono::seconds(15),
                                                 .send = std::chrono::seconds(15),
                                                 .receive = std::chrono::seconds(30)};

    explicit Ms365Api(HttpTimeouts timeouts = defaultTimeouts);

    QCoro::Task<MetaResult> start();
    QCoro::Task<MetaResult> status(Ms365Connection connection);
    QCoro::Task<MetaResult> confirm(Ms365Connection connection, QString code);
    QCoro::Task<MetaResult> disconnect(Ms365Connection connection);

    // Whether the result says that the link no longer exists at the service.
    static bool isGone(const MetaResult& result);
    // One French sentence for the operator about a failed result.
    static QString message(const MetaResult& result);

    // The linked organisations, in their stored order (secrets in the secure
    // store); unreadable ones are left out.
    static QCoro::Task<QList<Ms365Connection>> saved();
    // Adds the organisation, or replaces the one with its id (it moves to the
    // end). Throws SecureStoreError when the secret cannot be kept safely.
    static QCoro::Task<void> keep(Ms365Connection connection);
    // Removes the organisation with that connection id.
    static QCoro::Task<void> remove(QString id);

    // The organisation link being made; none removes it. `started` none: now.
    static QCoro::Task<void> savePending(std::optional<Ms365Connection> connection, QString link = {},
                                         std::optional<QDateTime> started = std::nullopt);
    static QCoro::Task<std::optional<Ms365PendingLink>> pending();

    static const QString connectionsKey;  // "ms365_connections_v1"
    static const QString pendingKey;      // "ms365_pending_v1"

private:
    QCoro::Task<MetaResult> post(QString path, nlohmann::ordered_json body);

    WebServiceClient client_;
};

// The organisation's connection id in a calendar credential address:
// "ms365site:" followed by the id (surrounding blanks ignored); none for
// anything else, older "ms365:" addresses included.
std::optional<QString> ms365ConnectionIdOf(const std::optional<QString>& value);
