#pragma once

#include "models/meta_connection.h"
#include "models/meta_result.h"
#include "models/meta_target.h"
#include "models/playlist_item.h"
#include "models/saved_playlist.h"
#include "models/tiktok_connection.h"
#include "services/meta_api.h"
#include "services/tiktok_api.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

class QLabel;
class QProgressBar;
class QVBoxLayout;

// Opens the sheet "Publier sur les réseaux sociaux" for one programme over the
// window of `context`: the operator picks one of its photos or videos and
// publishes it on the linked Facebook Page and its Instagram account, and/or
// sends a video to the linked TikTok account as a draft. Completes when the
// sheet closes.
QCoro::Task<void> showMetaPublishSheet(QWidget* context, SavedPlaylist programme);

// The content of that sheet.
class MetaPublishSheet : public QWidget {
    Q_OBJECT
public:
    enum class Step { loading, notConnected, form, sending, result };

    // Time between two checks of the publishing jobs, and how long they are followed.
    static constexpr std::chrono::seconds jobPollPeriod{6};
    static constexpr std::chrono::seconds jobFollowLimit{720};

    explicit MetaPublishSheet(SavedPlaylist programme, QWidget* parent = nullptr);
    ~MetaPublishSheet() override;

    Step step() const { return step_; }
    // Whether the operator may close the sheet now.
    bool canDismiss() const;
    const QList<PlaylistItem>& offeredItems() const { return items_; }
    int selectedIndex() const { return selected_; }
    void select(int index);
    double progress() const { return progress_; }
    const QString& statusText() const { return status_; }
    const std::optional<QString>& errorText() const { return error_; }
    const MetaTarget& facebookTarget() const { return facebook_; }
    const MetaTarget& instagramTarget() const { return instagram_; }
    const MetaTarget& tiktokTarget() const { return tiktokTarget_; }

    // Runs the load (called once by the sheet when it opens).
    QCoro::Task<void> load();

    // "12 Mo", "4.2 Mo".
    static QString sizeText(qint64 bytes);

    // The job polling runs this many times faster (tests); jobPollPeriod
    // keeps the real value.
    static void setSpeedupForTesting(int factor);

signals:
    // The operator pressed "Fermer".
    void closeRequested();

private:
    QCoro::Task<void> publish();
    QCoro::Task<void> follow(std::optional<MetaConnection> meta, std::optional<MetaResult> metaReply,
                             std::optional<TikTokConnection> tiktok, std::optional<MetaResult> tiktokReply);
    QCoro::Task<void> openSettings();
    bool metaToPublish() const;
    bool selectedIsVideo() const;
    void setStep(Step step);
    void refresh();
    void setProgress(double progress, const QString& status);
    void buildForm(QWidget* box, QVBoxLayout* layout);
    void buildSending(QWidget* box, QVBoxLayout* layout);
    void buildResult(QWidget* box, QVBoxLayout* layout);

    SavedPlaylist programme_;
    Step step_ = Step::loading;
    MetaApi metaApi_;
    TikTokApi tiktokApi_;
    QString caption_;
    std::optional<MetaConnection> meta_;
    std::optional<TikTokConnection> tiktok_;
    QList<PlaylistItem> all_;
    QList<PlaylistItem> items_;
    int selected_ = 0;
    bool facebookOn_ = true;
    bool instagramOn_ = true;
    bool tiktokOn_ = false;
    qint64 maxUpload_ = 0;
    double progress_ = 0;
    bool busy_ = false;
    bool tiktokPending_ = false;
    bool isVideo_ = false;
    QString status_;
    std::optional<QString> error_;
    MetaTarget facebook_;
    MetaTarget instagram_;
    MetaTarget tiktokTarget_;

    QVBoxLayout* body_;
    QWidget* bodyContent_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* statusLabel_ = nullptr;
};
