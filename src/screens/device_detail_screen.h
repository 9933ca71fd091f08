#pragma once

#include "models/device.h"
#include "models/device_info.h"
#include "models/player_command.h"
#include "models/saved_playlist.h"
#include "models/screen_type.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QAbstractButton;
class QLabel;
class QScrollArea;
class AppBar;
class CircularProgress;
class DeviceApi;
class IconButton;
class ListRow;
class LocalStore;
class MaterialButton;
class ScreenTypeSchematic;
class StatusBadge;

// The full page of one paired player: what it reports on "/info", whether it
// answers, its kind of screen, and every action on it (new programme, sending
// the last programme again, schedule, zones, queue counter, door plate,
// screen type, orientation, simple commands, renaming). Opened by the players
// tab (through ScreenFactory), which reads its list again when it closes.
//
// The page works on its own copy of the player's record and writes it back
// whole. A refresh runs when the page opens, on a pull of the list (or F5)
// and after the actions that change the player; answers that arrive after
// the page closed still update the stored record, but never bring back a
// player removed meanwhile.
class DeviceDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit DeviceDetailScreen(Device device, QWidget* parent = nullptr);
    ~DeviceDetailScreen() override;

    // The record as the page holds it now.
    const Device& device() const { return *device_; }
    DeviceStatus status() const { return status_; }
    const std::optional<DeviceInfo>& info() const { return info_; }
    const std::optional<QString>& error() const { return error_; }
    bool isBusy() const { return busy_; }
    // The page's screen type: the stored one, else the reported one, else the
    // one inferred from the report; none without any.
    std::optional<ScreenType> screenType() const;

    // "—" for none; an ISO 8601 date and time shown in local time as
    // "dd/MM/yyyy HH:mm"; any other text unchanged.
    static QString formatVersion(const std::optional<QString>& version);

    // The pause after an orientation change before the player is read again
    // (3 s; tests shorten it).
    static constexpr std::chrono::milliseconds kSettleDelay{3000};
    std::chrono::milliseconds settleDelay() const { return settleDelay_; }
    void setSettleDelay(std::chrono::milliseconds delay) { settleDelay_ = delay; }

    AppBar* appBar() const { return appBar_; }
    IconButton* renameButton() const { return renameButton_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QLabel* addressLabel() const { return address_; }
    StatusBadge* statusBadge() const { return statusBadge_; }
    // "Chargement…" or the failure text, when there is no report.
    QLabel* messageLabel() const { return message_; }
    // The report's lines shown on the card, label and value, in order.
    QList<std::pair<QString, QString>> infoLines() const;
    ListRow* screenTypeRow() const { return screenTypeRow_; }
    // The shape drawn at the start of the screen-type line (hidden without a type).
    ScreenTypeSchematic* screenTypeSchematic() const { return schematic_; }
    MaterialButton* orientationButton(ScreenOrientationMode mode) const;
    MaterialButton* commandButton(PlayerCommand command) const;

signals:
    // A refresh has ended and its result is on the page (online or offline).
    void refreshed();

private:
    struct InfoRow;

    QCoro::Task<void> refresh();
    QCoro::Task<void> pullRefresh();
    QCoro::Task<void> renameDevice();
    QCoro::Task<void> newProgram();
    QCoro::Task<void> resendLast();
    QCoro::Task<void> sendPlaylist(SavedPlaylist programme);
    QCoro::Task<void> openSchedule();
    QCoro::Task<void> openZoneEditor();
    QCoro::Task<void> openQueueAgent();
    QCoro::Task<void> openDoorControl();
    QCoro::Task<void> editScreenType();
    QCoro::Task<void> setOrientation(ScreenOrientationMode mode);
    QCoro::Task<void> sendCommand(PlayerCommand command, std::optional<QString> confirmMessage = std::nullopt);
    // Runs one call to the player with the page busy: on success shows
    // `done`, waits `pause` when given and reads the player again; a failure
    // shows its text.
    using PlayerCall = std::function<QCoro::Task<void>(DeviceApi&)>;
    QCoro::Task<void> runBusy(PlayerCall call, QString done, std::optional<std::chrono::milliseconds> pause);
    // Pushes `page` on the stack and waits for it to close; false when there
    // is no page to open (no maker registered) or the page went away.
    QCoro::Task<bool> openPage(QWidget* page);

    void redraw();

    // Shared with the requests in flight, which may outlive the page.
    std::shared_ptr<Device> device_;
    std::shared_ptr<DeviceApi> api_;
    std::shared_ptr<LocalStore> store_;
    DeviceStatus status_ = DeviceStatus::unknown;
    std::optional<DeviceInfo> info_;
    std::optional<QString> error_;
    bool busy_ = false;
    bool pulling_ = false;
    std::chrono::milliseconds settleDelay_ = kSettleDelay;

    AppBar* appBar_;
    IconButton* renameButton_;
    QScrollArea* scroll_;
    CircularProgress* pullIndicator_;
    QLabel* address_;
    StatusBadge* statusBadge_;
    QLabel* message_;
    QList<InfoRow*> rows_;
    ListRow* screenTypeRow_;
    ScreenTypeSchematic* schematic_;
    QLabel* noTypeIcon_;
    QList<std::pair<ScreenOrientationMode, MaterialButton*>> orientationButtons_;
    QList<std::pair<PlayerCommand, MaterialButton*>> commandButtons_;
};
