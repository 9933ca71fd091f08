#pragma once

#include "editors/item_editor_dialog.h"
#include "models/ms365_connection.h"
#include "widgets/ms365_organisation_picker.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>

class BackgroundPhotoRow;
class SegmentedChoice;
class QAbstractButton;
class ListRow;
class MaterialButton;
class QLabel;
class QVBoxLayout;

// The editor of a meeting-room item: the tablet at the door of a meeting room
// showing whether it is free or busy and its next events, read from a Google
// calendar shared with the application's service account or from a Microsoft
// 365 room mailbox of a linked organisation. While adding, it offers the
// reception screen's availability summary of all rooms instead.
class MeetingRoomItemDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    static constexpr QRgb kDefaultBackground = 0xFF0B1D3A;

    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context, std::optional<PlaylistItem> initial = {});
    using QWidget::show;

    explicit MeetingRoomItemDialog(std::optional<PlaylistItem> initial, QWidget* parent = nullptr);

    bool usesMs365() const { return provider_ == QStringLiteral("ms365"); }
    const QColor& background() const { return bgColor_; }
    const std::optional<QString>& logoPath() const { return logoPath_; }
    const std::optional<Ms365Connection>& organisation() const { return organisation_; }
    const std::optional<QString>& storedConnectionId() const { return storedConnectionId_; }

    QLineEdit* labelField() const { return label_; }
    QLineEdit* calendarField() const { return calendar_; }
    // "Google Agenda" (value "google") or "Microsoft 365" (value "ms365").
    SegmentedChoice* providerChoice() const { return providerChoice_; }
    QLabel* calendarLabel() const { return calendarLabel_; }
    ListRow* synthesisRow() const { return synthesis_; }
    QWidget* preview() const { return preview_; }
    BackgroundPhotoRow* backgroundRow() const { return bgRow_; }
    QLabel* logoStatus() const { return logoStatus_; }
    MaterialButton* logoButton() const { return logoChoose_; }
    MaterialButton* logoRemoveButton() const { return logoRemove_; }
    QLabel* logoPicture() const { return logoPicture_; }
    QWidget* googleBox() const { return googleBox_; }
    QAbstractButton* copyButton() const { return copy_; }
    Ms365OrganisationPicker* organisationPicker() const { return picker_; }

    // The Microsoft 365 credential (address, key) that would be saved.
    std::optional<QPair<QString, QString>> ms365Account() const;

    // The availability summary instead of one room (adding only).
    QCoro::Task<void> showSynthesis();
    QCoro::Task<void> pickLogo();

protected:
    bool canSave() const override;
    void refresh() override;
    void save() override;

private:
    void showOrganisationPicker(bool shown);
    void copyAddress();

    QString provider_;
    QColor bgColor_;
    std::optional<QString> logoPath_;
    std::optional<Ms365Connection> organisation_;
    std::optional<QString> storedConnectionId_;

    ListRow* synthesis_ = nullptr;
    QWidget* preview_;
    QLineEdit* label_;
    SegmentedChoice* providerChoice_;
    QLabel* calendarLabel_ = nullptr;
    QLineEdit* calendar_;
    QWidget* googleBox_;
    QAbstractButton* copy_;
    QWidget* ms365Box_;
    QVBoxLayout* pickerSlot_;
    QPointer<Ms365OrganisationPicker> picker_;
    BackgroundPhotoRow* bgRow_;
    QLabel* logoStatus_;
    MaterialButton* logoRemove_;
    MaterialButton* logoChoose_;
    QLabel* logoPicture_;
};
