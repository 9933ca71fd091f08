#pragma once

#include "models/device.h"
#include "models/playlist_item.h"
#include "models/playlist_upload_file.h"
#include "models/saved_playlist.h"
#include "services/manifest_builder.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

class DeviceApi;

// What one attempt sends: the manifest, its files and its version stamp.
struct SendPayload {
    nlohmann::ordered_json manifest;
    QList<PlaylistUploadFile> files;
    QString version;

    // The built manifest and its files; a file outside the media folder
    // keeps its name but loses its path, so the upload refuses it as missing.
    static SendPayload of(const ManifestBuildResult& built);
    static SendPayload of(const BundleBuildResult& built);
};

// How one sender runs the chain (round guard, face choice, manifest build,
// progress dialog, one upload per face, record, failure dialog).
struct SendChainOptions {
    QString progressTitle;
    // The progress dialog has an "Annuler" button that aborts the upload in
    // flight; a cancellation ends the chain without any message.
    bool cancellable = false;
    // Ask confirmRoundScreenSend with these items first.
    bool roundGuard = true;
    QList<PlaylistItem> roundGuardItems;
    // The failure dialog offers "Réessayer" besides "Fermer"; a retry runs
    // the chain again from the round guard with a new payload.
    bool offerRetry = true;
    // Each face's upload starts the share again from its own first report;
    // otherwise the bar keeps the previous face's share until then.
    bool resetShareEachFace = false;

    // One programme: the round guard over its items, then retry on failure.
    static SendChainOptions forProgramme(const QString& progressTitle, const SavedPlaylist& programme);
};

// The copy of `programme` stored after a sending to the player `deviceId`:
// that player, the sent version and updatedAt now; `roundScreen` when given,
// else unchanged.
SavedPlaylist sentCopy(const SavedPlaylist& programme, const QString& deviceId, const QString& version,
                       std::optional<bool> roundScreen = std::nullopt);

enum class SendOutcome {
    Sent,         // every face sent and the record stored: the sender reports it
    Stopped,      // a check was refused or dismissed: nothing sent, nothing shown
    Cancelled,    // the operator pressed "Annuler": nothing recorded, nothing shown
    Failed,       // an upload failed: the failure dialog was shown and closed
    NotRecorded,  // every face sent but the record failed: the operator was told
    Gone,         // the page went away meanwhile: nothing recorded, nothing shown
};

class SendChain {
public:
    using BuildPayload = std::function<SendPayload()>;
    // Stores what a successful sending changes; runs once per success, after
    // the progress dialog has closed. A throw is reported as "sent but not
    // recorded", never as a failed sending.
    using Record = std::function<QCoro::Task<void>(SendPayload payload)>;
    // Called once per attempt when the uploads are about to start (after the
    // checks): senders set their busy state here.
    using Started = std::function<void()>;

    // Runs the chain for `device` from `page` (every step checks that the
    // page is still shown). `api` must outlive the page.
    static QCoro::Task<SendOutcome> run(QWidget* page, DeviceApi& api, Device device, SendChainOptions options,
                                        BuildPayload build, Record record, Started started = {});

    // The text shown when every face was sent but the record failed.
    static QString notRecordedText(const QString& failure);
};
