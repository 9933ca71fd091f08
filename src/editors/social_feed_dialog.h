#pragma once

#include "models/meta_connection.h"
#include "models/playlist_item.h"
#include "models/tiktok_connection.h"
#include "ui/pending_work.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>

#include <nlohmann/json.hpp>

#include <optional>
#include <tuple>

class QVBoxLayout;
class MaterialButton;

// The editor of a "Mes publications" item: the latest posts of the
// operator's Facebook Page, its Instagram account, both, or the latest videos
// of the TikTok account, shown one after the other.
//
// Once the operator has changed a setting, the window's close asks before
// dropping it; what the dialog adjusts by itself once the accounts are read
// is not the operator's.
class SocialFeedDialog : public QDialog, public PendingWork {
    Q_OBJECT
public:
    // Opens the dialog over `context`; the new or edited item, or none when
    // the operator cancels.
    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context, std::optional<PlaylistItem> initial);
    using QDialog::show;

    explicit SocialFeedDialog(std::optional<PlaylistItem> initial, QWidget* parent = nullptr);

    bool isLoading() const { return loading_; }
    const QString& source() const { return source_; }
    bool isReady() const;
    // The item's duration in seconds.
    int total() const;
    const std::optional<PlaylistItem>& result() const { return result_; }
    MaterialButton* saveButton() const { return save_; }

    QCoro::Task<void> load();

    bool hasUnsavedChanges() const override;
    QString unsavedChangesText() const override;

private:
    QString fitSource(const QString& source) const;
    // What the operator sets, in one value to compare.
    using Settings = std::tuple<QString, int, int, int, bool, bool, bool, bool>;
    Settings settingsNow() const;
    QCoro::Task<void> openSettings();
    void save();
    void refresh();
    void buildForm(QWidget* box, QVBoxLayout* layout);

    std::optional<PlaylistItem> initial_;
    nlohmann::ordered_json cfg_;
    bool loading_ = true;
    std::optional<MetaConnection> meta_;
    std::optional<TikTokConnection> tiktok_;
    bool noListRight_ = false;
    QString source_;
    int count_ = 3;
    int perPost_ = 10;
    int perVideo_ = 20;
    bool showText_ = true;
    bool light_ = false;
    bool video_ = true;
    bool sound_ = false;
    std::optional<PlaylistItem> result_;
    // The settings as the dialog filled them in, before the operator's hand.
    Settings filledIn_;

    QVBoxLayout* body_;
    QPointer<QWidget> content_;
    MaterialButton* save_;
};
