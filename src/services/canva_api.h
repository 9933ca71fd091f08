#pragma once

#include "models/canva_connection.h"
#include "models/canva_result.h"
#include "services/web_service_client.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The maker's web service for the operator's Canva account: linking it and
// listing its designs. Calls never throw: they return the result (status 0:
// no answer). A screen makes its own client and keeps it while it needs it.
class CanvaApi {
public:
    // Connect 10 s, send 10 s, receive 30 s.
    static constexpr HttpTimeouts defaultTimeouts{.connect = std::chrono::seconds(10),
                                                 .send = std::chrono::seconds(10),
                                                 .receive = std::chrono::seconds(30)};

    explicit CanvaApi(HttpTimeouts timeouts = defaultTimeouts);

    QCoro::Task<CanvaResult> start();
    QCoro::Task<CanvaResult> status(CanvaConnection connection);
    QCoro::Task<CanvaResult> disconnect(CanvaConnection connection);
    // One page of designs; `continuation` (from the previous page) and `query`
    // are left out when empty (the query when blank; it is sent trimmed).
    // The reply's "items" read with CanvaDesign::listFromJson.
    QCoro::Task<CanvaResult> designs(CanvaConnection connection, QString continuation, QString query);

    // Whether the result says that the link no longer exists at the service.
    static bool isGone(const CanvaResult& result);
    // One French sentence for the operator about a failed result.
    static QString message(const CanvaResult& result);

    // The established link and the link being made (secrets in the secure
    // store); see MetaApi.
    static QCoro::Task<std::optional<CanvaConnection>> saved();
    static QCoro::Task<void> save(std::optional<CanvaConnection> connection);
    static QCoro::Task<std::optional<CanvaConnection>> pending();
    static QCoro::Task<void> savePending(std::optional<CanvaConnection> connection);

    static const QString connectionKey;  // "canva_connection_v1"
    static const QString pendingKey;     // "canva_pending_v1"

private:
    QCoro::Task<CanvaResult> post(QString path, nlohmann::ordered_json body);

    WebServiceClient client_;
};
