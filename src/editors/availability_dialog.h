#pragma once

#include "editors/item_editor_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>

#include <nlohmann/json.hpp>

#include <optional>

class SegmentedChoice;
class LightDarkPicker;
class MaterialButton;
class QLabel;
class QMenu;
class QVBoxLayout;

// The editor of an availability summary ("availability"): the reception
// screen listing up to 24 meeting rooms or funeral rooms, each with its state
// and an arrow showing the way. Its settings are kept under "availability" in
// the item's extra, the occupants' logos under "_legalFiles".
class AvailabilityDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    static constexpr int kMaxRooms = 24;
    static constexpr int kLabelLength = 28;
    static constexpr qint64 kMinDuration = 5;
    static constexpr qint64 kDefaultDuration = 30;

    // `kind` ("meeting" or "funeral") fixes the kind and hides its choice.
    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context, std::optional<PlaylistItem> initial = {},
                                                        std::optional<QString> kind = std::nullopt);
    using QWidget::show;

    explicit AvailabilityDialog(std::optional<PlaylistItem> initial, std::optional<QString> kind = std::nullopt,
                                QWidget* parent = nullptr);

    const QString& kind() const { return kind_; }
    const QList<Json>& rooms() const { return rooms_; }
    const QMap<QString, QString>& knownFiles() const { return files_; }
    bool showNames() const { return showNames_; }
    bool showCount() const { return showCount_; }
    const QString& theme() const { return theme_; }

    // "Salles de réunion" / "Salons funéraires"; nullptr when the kind was given.
    SegmentedChoice* kindChoice() const { return kindChoice_; }
    QLabel* noteLabel() const { return note_; }
    QLabel* roomsHeading() const { return roomsHeading_; }
    MaterialButton* addRoomButton() const { return addRoom_; }
    QLineEdit* titleField() const { return title_; }
    // The room rows as shown, and the menu of row `index`.
    QList<QWidget*> roomRows() const;
    QMenu* roomMenu(int index) const;

    // The source line of a room ("agenda Google · …", "écran « … »").
    static QString sourceOf(const Json& room);

    qint64 durationSeconds() const;

    // The room operations.
    QCoro::Task<void> addRoom();
    QCoro::Task<void> rename(int index);
    QCoro::Task<void> pickArrow(int index);
    QCoro::Task<void> pickLogo(int index);
    void moveUp(int index);
    void removeRoom(int index);
    void removeLogo(int index);

protected:
    bool canSave() const override;
    void refresh() override;
    void save() override;

private:
    void setKind(const QString& kind);
    void rebuildRows();
    bool hasKnownLogo(const Json& room) const;
    void replaceRoom(int index, const Json& room);

    Json cfg_;
    QString kind_;
    QList<Json> rooms_;
    bool showNames_ = true;
    bool showCount_ = true;
    QString theme_;
    QMap<QString, QString> files_;
    std::optional<QPair<QList<Json>, QString>> shown_;

    SegmentedChoice* kindChoice_ = nullptr;
    QLabel* note_;
    QLineEdit* title_;
    QLabel* roomsHeading_;
    QVBoxLayout* roomList_;
    QList<QMenu*> menus_;
    MaterialButton* addRoom_;
    LightDarkPicker* themePicker_;
    SwitchRow* namesSwitch_;
    SwitchRow* countSwitch_;
};
