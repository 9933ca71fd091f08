#pragma once

#include "models/device.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class AppBar;
class DeviceApi;
class WaitingPane;

// The remote control of a player used as a door plate: it shows the plate's
// present state, forces one of the four states for a while or until further
// notice, and hands the plate back to its calendar. It reads the plate when
// it opens and then quietly every 20 s. Requests are numbered: an answer (or
// a failure) of a request older than the one last shown is dropped, so an
// old read never puts back the state from before the operator's choice.
// A full page of the PageStack; it returns nothing.
class DoorControlScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{20000};

    // The period of the quiet reads of screens made from now on (tests
    // shorten it); kPollInterval by default.
    static void setPollInterval(std::chrono::milliseconds interval);
    static std::chrono::milliseconds pollInterval();

    // The four plate states in the order shown.
    static const QStringList& stateWires();

    explicit DoorControlScreen(Device device, QWidget* parent = nullptr);
    ~DoorControlScreen() override;

    const Device& device() const { return device_; }
    bool isBusy() const { return busy_; }
    const std::optional<nlohmann::ordered_json>& door() const { return door_; }
    const std::optional<QString>& error() const { return error_; }

    AppBar* appBar() const { return appBar_; }
    QTimer* pollTimer() const { return pollTimer_; }
    // The page shown: the waiting page (indicator or failure text) or the plate.
    QWidget* currentBody() const;
    WaitingPane* waitingPage() const { return waitingPage_; }
    QWidget* platePage() const { return platePage_; }
    QLabel* banner() const { return banner_; }
    QPushButton* stateButton(const QString& wire) const;
    QPushButton* autoButton() const { return autoButton_; }
    QLabel* errorText() const { return errorText_; }
    // The colour of the banner's fill.
    QColor bannerColor() const { return bannerColor_; }

private:
    QCoro::Task<void> send(std::optional<nlohmann::ordered_json> body, bool quiet = false);
    QCoro::Task<void> choose(QString wire);
    void refresh();

    Device device_;
    std::unique_ptr<DeviceApi> api_;
    std::optional<nlohmann::ordered_json> door_;
    std::optional<QString> error_;
    bool busy_ = false;
    bool closed_ = false;
    int requestCounter_ = 0;
    int lastApplied_ = 0;

    AppBar* appBar_;
    QTimer* pollTimer_;
    QStackedWidget* body_;
    WaitingPane* waitingPage_;
    QWidget* platePage_;
    QLabel* banner_;
    QList<QPushButton*> stateButtons_;
    QPushButton* autoButton_;
    QLabel* errorText_;
    QColor bannerColor_;
};
