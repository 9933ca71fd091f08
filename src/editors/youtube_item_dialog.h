#pragma once

#include "editors/item_editor_dialog.h"

#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

// The editor of a video channel item: the player looks up the latest videos
// of one YouTube channel itself and shows the newest one, or turns through
// the newest few, a different one at each pass.
class YoutubeItemDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultDuration = 20;

    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context,
                                                         std::optional<PlaylistItem> initial = std::nullopt);
    using QWidget::show;

    YoutubeItemDialog(std::optional<PlaylistItem> initial, QWidget* parent = nullptr);

    int videoCount() const { return videoCount_; }

    QLineEdit* channelIdField() const { return channelId_; }
    QLineEdit* labelField() const { return label_; }
    QComboBox* videoCountBox() const { return countBox_; }
    QLabel* countNote() const { return countNote_; }

protected:
    bool canSave() const override;
    void refresh() override;
    void save() override;

private:
    int videoCount_;
    QLineEdit* channelId_;
    QLineEdit* label_;
    QComboBox* countBox_;
    QLabel* countNote_;
};
