#pragma once

#include "models/meta_connection.h"
#include "models/meta_result.h"
#include "models/meta_target.h"
#include "services/web_service_client.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The maker's web service for the operator's Meta account: linking it,
// choosing the Facebook Page and publishing photos and videos on the Page and
// its Instagram account. Calls never throw for a status or a transport
// failure: they return the result (status 0: no answer). A screen makes its
// own client and keeps it while it needs it.
class MetaApi {
public:
    using Progress = WebServiceClient::Progress;

    // Connect 15 s, send 15 s, receive 60 s.
    static constexpr HttpTimeouts defaultTimeouts{.connect = std::chrono::seconds(15),
                                                 .send = std::chrono::seconds(15),
                                                 .receive = std::chrono::seconds(60)};

    explicit MetaApi(HttpTimeouts timeouts = defaultTimeouts);

    QCoro::Task<MetaResult> start();
    QCoro::Task<MetaResult> status(MetaConnection connection);

    // The stored link after asking the service for its state (`answer`): none
    // when the service no longer knows it (the stored record is forgotten);
    // with the Page it names and stored again when it answered 200; as it was
    // otherwise. A keyring that refuses the change leaves the stored record
    // as it was; the refreshed link is still given.
    struct Refreshed {
        std::optional<MetaConnection> link;
        MetaResult answer;
    };
    QCoro::Task<Refreshed> refresh(MetaConnection link);
    QCoro::Task<MetaResult> confirm(MetaConnection connection, QString code);
    QCoro::Task<MetaResult> select(MetaConnection connection, QString pageId);
    QCoro::Task<MetaResult> disconnect(MetaConnection connection);
    // Uploads the file (streamed from disk) to publish it on the chosen
    // destinations; `onProgress` gets the bytes sent and the total. A file
    // that cannot be read throws HttpException (LocalFile).
    QCoro::Task<MetaResult> publish(MetaConnection connection, QString caption, bool facebook, QString filePath,
                                    bool instagram, Progress onProgress);
    // Where a publishing job stands.
    QCoro::Task<MetaResult> job(MetaConnection connection, QString jobId);

    // Whether the result says that the link no longer exists at the service.
    static bool isGone(const MetaResult& result);
    // One French sentence for the operator about a failed result.
    static QString message(const MetaResult& result);
    // A short French phrase for a failed Facebook or Instagram target.
    static QString targetMessage(const MetaTarget& target);

    // The established link and the link being made (secrets in the secure
    // store). Reading gives none when nothing readable is stored; storing none
    // removes the record. Storing throws SecureStoreError when the secret
    // cannot be kept safely.
    static QCoro::Task<std::optional<MetaConnection>> saved();
    static QCoro::Task<void> save(std::optional<MetaConnection> connection);
    static QCoro::Task<std::optional<MetaConnection>> pending();
    static QCoro::Task<void> savePending(std::optional<MetaConnection> connection);

    static const QString connectionKey;  // "meta_connection_v1"
    static const QString pendingKey;     // "meta_pending_v1"

private:
    QCoro::Task<MetaResult> post(QString path, nlohmann::ordered_json body);
    static QCoro::Task<std::optional<MetaConnection>> read(QString key);
    static QCoro::Task<void> write(QString key, std::optional<MetaConnection> connection);

    WebServiceClient client_;
};
