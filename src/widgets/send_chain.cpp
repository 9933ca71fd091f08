#include "widgets/send_chain.h"

#include "platform/cancel_token.h"
#include "services/device_api.h"
#include "services/media_store.h"
#include "ui/dialogs.h"
#include "ui/progress_dialog.h"
#include "utils/exception_text.h"
#include "widgets/send_checks.h"

#include <memory>

namespace {
// Only files of the media folder leave this machine. Any other path (a
// damaged or tampered store) is sent as a missing file: the upload refuses
// it by name before a byte goes out, as it refuses a file deleted since.
QList<PlaylistUploadFile> mediaFolderOnly(QList<PlaylistUploadFile> files)
{
    for (PlaylistUploadFile& file : files) {
        if (!MediaStore::holds(file.localPath))
            file.localPath.clear();
    }
    return files;
}
}  // namespace

SendPayload SendPayload::of(const ManifestBuildResult& built)
{
    return SendPayload{built.playlist.toJson(), mediaFolderOnly(built.files), built.playlist.version()};
}

SendPayload SendPayload::of(const BundleBuildResult& built)
{
    return SendPayload{built.manifest, mediaFolderOnly(built.files), built.version};
}

SendChainOptions SendChainOptions::forProgramme(const QString& progressTitle, const SavedPlaylist& programme)
{
    SendChainOptions options;
    options.progressTitle = progressTitle;
    options.roundGuard = true;
    options.roundGuardItems = programme.items();
    options.offerRetry = true;
    return options;
}

SavedPlaylist sentCopy(const SavedPlaylist& programme, const QString& deviceId, const QString& version,
                       std::optional<bool> roundScreen)
{
    return programme.copyWith({.updatedAt = QDateTime::currentDateTime(),
                               .lastSentToDeviceId = deviceId,
                               .lastSentVersion = version,
                               .roundScreen = roundScreen});
}

QString SendChain::notRecordedText(const QString& failure)
{
    return QStringLiteral("Le programme a été envoyé à l'écran, mais l'envoi n'a pas pu être enregistré dans "
                          "l'appli : ") +
           failure;
}

namespace {

// State of one attempt that the progress callback and the cancel button share
// with the coroutine; it outlives the dialog.
struct Attempt {
    QPointer<ProgressDialog> dialog;
    bool cancelled = false;
    CancelToken token;

    void closeDialog()
    {
        if (dialog) {
            dialog->finish();
            dialog->deleteLater();
        }
    }
};

}  // namespace

QCoro::Task<SendOutcome> SendChain::run(QWidget* pageWidget, DeviceApi& api, Device device, SendChainOptions options,
                                        BuildPayload build, Record record, Started started)
{
    const QPointer<QWidget> page(pageWidget);
    for (;;) {
        if (options.roundGuard) {
            const bool goOn = co_await confirmRoundScreenSend(page, device, options.roundGuardItems);
            if (!goOn)
                co_return SendOutcome::Stopped;
        }
        if (!page)
            co_return SendOutcome::Gone;
        const std::optional<FaceList> faces = co_await pickFacesForSend(page, api, device.ip, device.port);
        if (!page)
            co_return SendOutcome::Gone;
        if (!faces)
            co_return SendOutcome::Stopped;
        if (started)
            started();

        const SendPayload payload = build();
        auto attempt = std::make_shared<Attempt>();
        attempt->dialog = new ProgressDialog(page, options.progressTitle, options.cancellable);
        if (options.cancellable) {
            QObject::connect(attempt->dialog, &ProgressDialog::cancelRequested, attempt->dialog, [attempt] {
                attempt->cancelled = true;
                attempt->token.cancel();
            });
        }
        attempt->dialog->open();

        std::exception_ptr failure;
        try {
            for (const std::optional<QString>& face : *faces) {
                if (options.resetShareEachFace && attempt->dialog)
                    attempt->dialog->setProgress(0.0);
                DeviceApi::Progress progress = [attempt](qint64 sent, qint64 total) {
                    if (total > 0 && attempt->dialog)
                        attempt->dialog->setProgress(double(sent) / double(total));
                };
                std::optional<CancelToken> token;
                if (options.cancellable)
                    token = attempt->token;
                co_await api.sendManifest(device.ip, device.port, payload.manifest, payload.files, face,
                                          std::move(progress), token);
                if (attempt->cancelled)
                    break;
            }
        } catch (...) {
            failure = std::current_exception();
        }

        if (!page) {
            attempt->closeDialog();
            co_return SendOutcome::Gone;
        }
        if (attempt->cancelled) {
            attempt->closeDialog();
            co_return SendOutcome::Cancelled;
        }
        attempt->closeDialog();

        if (!failure) {
            std::exception_ptr recordFailure;
            try {
                co_await record(payload);
            } catch (...) {
                recordFailure = std::current_exception();
            }
            if (!recordFailure)
                co_return SendOutcome::Sent;
            if (page)
                co_await showMessage(page, QStringLiteral("Programme envoyé"),
                                     notRecordedText(exceptionText(recordFailure)));
            co_return SendOutcome::NotRecorded;
        }

        const QString text = exceptionText(failure);
        if (!options.offerRetry) {
            co_await showMessage(page, QStringLiteral("Échec de l'envoi"), text, QStringLiteral("Fermer"));
            co_return SendOutcome::Failed;
        }
        const bool retry = co_await confirm(page, QStringLiteral("Échec de l'envoi"), text, QStringLiteral("Fermer"),
                                            QStringLiteral("Réessayer"));
        if (!retry || !page)
            co_return page ? SendOutcome::Failed : SendOutcome::Gone;
    }
}
