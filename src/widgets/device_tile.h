#pragma once

#include "models/device.h"
#include "ui/card.h"

#include <functional>

class QLabel;
class IconBadge;
class IconButton;
class StatusBadge;

// One player in the players list: a card with a stripe coloured by its
// reachability, its badge, its name, its type and address, its status badge
// and a delete button. Tapping the card runs `onTap`, the delete button
// `onDelete`. The player's texts are shown as plain text.
class DeviceTile : public Card {
    Q_OBJECT
public:
    DeviceTile(const Device& device, DeviceStatus status, std::function<void()> onTap,
               std::function<void()> onDelete, QWidget* parent = nullptr);

    const Device& device() const { return device_; }
    DeviceStatus status() const { return status_; }
    void setStatus(DeviceStatus status);

    IconBadge* badge() const { return badge_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    StatusBadge* statusBadge() const { return statusBadge_; }
    IconButton* deleteButton() const { return delete_; }

    // Green when online, red when offline, grey otherwise.
    static QColor stripeColorOf(DeviceStatus status);
    // The name a player goes by wherever it is named: its own, or "Écran
    // sans nom" when it has none.
    static QString shownName(const Device& device);

private:
    Device device_;
    DeviceStatus status_;
    IconBadge* badge_;
    QLabel* title_;
    QLabel* subtitle_;
    StatusBadge* statusBadge_;
    IconButton* delete_;
};
