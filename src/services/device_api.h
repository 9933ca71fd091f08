#pragma once

#include "models/device_info.h"
#include "models/player_command.h"
#include "models/playlist_upload_file.h"
#include "models/screen_type.h"
#include "platform/cancel_token.h"
#include "platform/http_client.h"
#include "services/device_api_exception.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The time-outs of each kind of call to a player: the idle limits of each
// phase and the whole call's limit (`total`, their sum: a reply that trickles
// in cannot hold a call longer). The defaults are the ones the application
// uses; tests shorten them.
struct DeviceApiTimeouts {
    // The client's own defaults.
    HttpTimeouts client{.connect = std::chrono::seconds(5), .send = std::chrono::seconds(600),
                        .receive = std::chrono::seconds(8), .total = std::chrono::seconds(620)};
    // "/info", also read for the legal-board states.
    HttpTimeouts info{.connect = std::chrono::seconds(5), .send = std::chrono::seconds(4),
                      .receive = std::chrono::seconds(4), .total = std::chrono::seconds(13)};
    // The manifest and its media files.
    HttpTimeouts upload{.connect = std::chrono::seconds(5), .send = std::chrono::seconds(600),
                        .receive = std::chrono::seconds(30), .total = std::chrono::seconds(640)};
    // "/command".
    HttpTimeouts command{.connect = std::chrono::seconds(5), .send = std::chrono::seconds(5),
                         .receive = std::chrono::seconds(5), .total = std::chrono::seconds(15)};
    // "/door" and "/queue".
    HttpTimeouts doorQueue{.connect = std::chrono::seconds(5), .send = std::chrono::seconds(5),
                           .receive = std::chrono::seconds(6), .total = std::chrono::seconds(16)};
    // "/legal/alert-settings" and "/legal/mail-settings".
    HttpTimeouts legalSettings{.connect = std::chrono::seconds(5), .send = std::chrono::seconds(8),
                               .receive = std::chrono::seconds(15), .total = std::chrono::seconds(28)};
    // "/legal/mail-test": the player sends an e-mail before it answers.
    HttpTimeouts legalMailTest{.connect = std::chrono::seconds(5), .send = std::chrono::seconds(8),
                               .receive = std::chrono::seconds(60), .total = std::chrono::seconds(73)};
};

// The client of a player's local HTTP interface (plain HTTP with JSON, no
// authentication). Every call names the player's address and port; the
// address must be a plain IPv4 address (see normalizePlayerAddress) and the
// port 1 to 65535, otherwise the call fails before anything is sent. Requests
// never follow redirects.
//
// Failures: DeviceApiException with a French message for transport failures,
// error statuses and replies of the wrong shape; a reply that is not JSON, is
// nested too deep or has too many keys in one object, or an "/info" key of
// the wrong kind, fails with "Réponse illisible de l'écran."; an upload
// cancelled through its token ends with the HTTP client's HttpException (kind
// Cancelled), not a DeviceApiException.
//
// Each call bounds its reply's size (a longer one fails as "réponse trop
// volumineuse") and its whole time; a reply that is not small is read off the
// window's thread.
//
// Several calls may run at once. Destroying the object aborts its calls in
// flight; their coroutines still end (with a failure) and never touch it.
class DeviceApi {
public:
    // Bytes of the request body sent so far and the body's total size.
    using Progress = std::function<void(qint64 bytesSent, qint64 bytesTotal)>;

    explicit DeviceApi(const DeviceApiTimeouts& timeouts = {});
    ~DeviceApi();
    DeviceApi(const DeviceApi&) = delete;
    DeviceApi& operator=(const DeviceApi&) = delete;

    // "http://" + the normalised address + ":" + port + path (the port is
    // always written). Throws DeviceApiException for an address or a port
    // that is not acceptable.
    static QUrl playerUrl(const QString& address, int port, const QString& path);

    // GET "/info", read as a DeviceInfo.
    QCoro::Task<DeviceInfo> getInfo(QString address, int port);

    // Checks that every file exists and has a name that can be sent, then
    // POSTs the manifest and the files, streamed from disk, as one multipart
    // request to "/playlist" (with "?face=" and the face when one is given).
    // Succeeds only when the player confirms with {"status": "ok"}.
    QCoro::Task<void> sendManifest(QString address, int port, nlohmann::ordered_json manifest,
                                   QList<PlaylistUploadFile> files, std::optional<QString> face = std::nullopt,
                                   Progress progress = {}, std::optional<CancelToken> cancelToken = std::nullopt);

    // POST "/command" {"action": wire name}; the reply is not read.
    QCoro::Task<void> sendCommand(QString address, int port, PlayerCommand command);
    // POST "/command" {"action": "set_orientation", "orientation": wire name}.
    QCoro::Task<void> setOrientation(QString address, int port, ScreenOrientationMode mode);
    // POST "/command" {"action": "set_screen_type", "screenType": wire name}.
    QCoro::Task<void> setScreenType(QString address, int port, ScreenType type);

    // GET "/door" without a body, POST it with one; returns the reply's
    // "door" object.
    QCoro::Task<nlohmann::ordered_json> door(QString address, int port,
                                             std::optional<nlohmann::ordered_json> body = std::nullopt);
    // GET "/queue" without a body, POST it with one; returns the whole reply
    // object.
    QCoro::Task<nlohmann::ordered_json> queue(QString address, int port,
                                              std::optional<nlohmann::ordered_json> body = std::nullopt);

    // The "legalAlerts" / "legalMail" object of "/info"; none when the player
    // reports none (a player that predates the feature).
    QCoro::Task<std::optional<nlohmann::ordered_json>> getLegalAlertState(QString address, int port);
    QCoro::Task<std::optional<nlohmann::ordered_json>> getLegalMailState(QString address, int port);
    // POST the settings; returns the player's new state found in the reply
    // under "legalAlerts" / "legalMail", or none.
    QCoro::Task<std::optional<nlohmann::ordered_json>> sendLegalAlertSettings(QString address, int port,
                                                                             nlohmann::ordered_json settings);
    QCoro::Task<std::optional<nlohmann::ordered_json>> sendLegalMailSettings(QString address, int port,
                                                                            nlohmann::ordered_json settings);
    // POST "/legal/mail-test" {"to": recipient}; the reply is not read.
    QCoro::Task<void> sendLegalMailTest(QString address, int port, QString recipient);

private:
    HttpRequest request(const QByteArray& method, const QString& address, int port, const QString& path,
                        const HttpTimeouts& timeouts, qint64 maxReplyBytes) const;
    QCoro::Task<std::optional<nlohmann::ordered_json>> legalState(QString address, int port, const char* key);
    QCoro::Task<std::optional<nlohmann::ordered_json>> legalSettings(QString address, int port, QString path,
                                                                     nlohmann::ordered_json settings, const char* key);
    QCoro::Task<void> command(QString address, int port, nlohmann::ordered_json body);

    DeviceApiTimeouts timeouts_;
    std::unique_ptr<HttpClient> http_;
};
