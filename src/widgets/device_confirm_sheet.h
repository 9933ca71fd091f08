#pragma once

#include "models/device.h"
#include "models/device_info.h"
#include "models/discovered_device.h"
#include "models/screen_type.h"
#include "services/device_api.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class CircularProgress;
class MaterialButton;
class QLabel;
class QLineEdit;
class QProgressBar;
class ScreenTypeSelector;

// The content of the sheet "Confirmer cet écran": the last step of pairing a
// player. It shows the player's address, lets the operator name it and pick
// its screen shape, asks the player for its report (up to three tries, 1 s
// apart) to preselect the shape, and on "Enregistrer cet écran" sends the
// shape (applyScreenType) and emits the new Device. It stores nothing.
//
// The shape comes first from the player's own report, then from its
// resolution, then from what it announced on the network; once the operator
// tapped a shape, later answers only move the "Détecté" mark.
class ConfirmDeviceForm : public QWidget {
    Q_OBJECT
public:
    ConfirmDeviceForm(std::optional<QString> id, QString name, QString ip, int port,
                      std::optional<DiscoveredDevice> announced, QWidget* parent = nullptr);
    ~ConfirmDeviceForm() override;

    // The wait before the second and the third try (1 s).
    static constexpr std::chrono::milliseconds kRetryDelay{1000};

    // The shape the announcement gives: its wire name, else its resolution
    // and faces when both sizes are known; none otherwise.
    std::optional<ScreenType> announcedType() const;

    const std::optional<DeviceInfo>& info() const { return info_; }
    std::optional<ScreenType> detected() const { return detected_; }
    std::optional<ScreenType> selected() const { return selected_; }
    bool loading() const { return loading_; }
    bool saving() const { return saving_; }
    bool unreachable() const { return unreachable_; }
    bool userPicked() const { return userPicked_; }
    // True once the form was hidden with its sheet: it then drops answers and
    // does not finish a save.
    bool isClosed() const { return closed_; }

    QLineEdit* nameField() const { return nameField_; }
    QLabel* hintLabel() const { return hint_; }
    ScreenTypeSelector* selector() const { return selector_; }
    QWidget* warningBox() const { return warning_; }
    MaterialButton* retryButton() const { return retry_; }
    MaterialButton* saveButton() const { return save_; }

signals:
    // The player the operator saved; the sheet closes with it.
    void saved(const Device& device);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QCoro::Task<void> loadInfo();
    QCoro::Task<void> save();
    void pick(ScreenType type);
    void refresh();
    QString hintText() const;

    std::optional<QString> id_;
    QString ip_;
    int port_;
    std::optional<DiscoveredDevice> announced_;
    DeviceApi api_;

    std::optional<DeviceInfo> info_;
    std::optional<ScreenType> detected_;
    std::optional<ScreenType> selected_;
    bool loading_ = true;
    bool saving_ = false;
    bool unreachable_ = false;
    bool userPicked_ = false;
    bool closed_ = false;

    QLineEdit* nameField_;
    QLabel* address_;
    QProgressBar* progress_;
    QLabel* hint_;
    ScreenTypeSelector* selector_;
    QWidget* warning_;
    MaterialButton* retry_;
    MaterialButton* save_;
    CircularProgress* spinner_;
};

// Opens the modal sheet holding a ConfirmDeviceForm for the player and
// completes with the new Device once saved, or none when the sheet was
// dismissed (answers and a save under way are then dropped).
QCoro::Task<std::optional<Device>> showConfirmDeviceSheet(QWidget* context, std::optional<DiscoveredDevice> announced,
                                                          std::optional<QString> id, QString ip, QString name,
                                                          int port);
