#pragma once

#include "models/meta_result.h"
#include "models/meta_target.h"
#include "models/tiktok_connection.h"
#include "services/web_service_client.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The maker's web service for the operator's TikTok account: linking it and
// sending videos as drafts. Calls never throw: they return the result
// (status 0: no answer). A screen makes its own client and keeps it while it
// needs it.
class TikTokApi {
public:
    using Progress = WebServiceClient::Progress;

    // Connect 15 s, send 15 s, receive 60 s.
    static constexpr HttpTimeouts defaultTimeouts{.connect = std::chrono::seconds(15),
                                                 .send = std::chrono::seconds(15),
                                                 .receive = std::chrono::seconds(60)};

    explicit TikTokApi(HttpTimeouts timeouts = defaultTimeouts);

    QCoro::Task<MetaResult> start();
    QCoro::Task<MetaResult> status(TikTokConnection connection);

    // The stored link after asking the service for its state (`answer`): none
    // when the service no longer knows it (the stored record is forgotten);
    // with the rights it reports and stored again when it answered 200; as it
    // was otherwise. A keyring that refuses the change leaves the stored
    // record as it was; the refreshed link is still given.
    struct Refreshed {
        std::optional<TikTokConnection> link;
        MetaResult answer;
    };
    QCoro::Task<Refreshed> refresh(TikTokConnection link);
    QCoro::Task<MetaResult> confirm(TikTokConnection connection, QString code);
    QCoro::Task<MetaResult> disconnect(TikTokConnection connection);
    // Uploads the video (streamed from disk); `onProgress` gets the bytes sent
    // and the total. A file that cannot be read gives status 400 with the
    // error "no_file".
    QCoro::Task<MetaResult> upload(TikTokConnection connection, QString filePath, Progress onProgress);
    // Where an upload job stands.
    QCoro::Task<MetaResult> job(TikTokConnection connection, QString jobId);

    // Whether the result says that the link no longer exists at the service.
    static bool isGone(const MetaResult& result);
    // One French sentence for the operator about a failed result.
    static QString message(const MetaResult& result);
    // A short French phrase for a failed TikTok target.
    static QString targetMessage(const MetaTarget& target);

    // The established link and the link being made (secrets in the secure
    // store); see MetaApi.
    static QCoro::Task<std::optional<TikTokConnection>> saved();
    static QCoro::Task<void> save(std::optional<TikTokConnection> connection);
    static QCoro::Task<std::optional<TikTokConnection>> pending();
    static QCoro::Task<void> savePending(std::optional<TikTokConnection> connection);

    static const QString connectionKey;  // "tiktok_connection_v1"
    static const QString pendingKey;     // "tiktok_pending_v1"

private:
    QCoro::Task<MetaResult> post(QString path, nlohmann::ordered_json body);
    static QCoro::Task<std::optional<TikTokConnection>> read(QString key);
    static QCoro::Task<void> write(QString key, std::optional<TikTokConnection> connection);

    WebServiceClient client_;
};
