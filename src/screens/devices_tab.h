#pragma once

#include "models/device.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QStackedWidget;
class QVBoxLayout;
class AppBar;
class CircularProgress;
class DeviceApi;
class DeviceTile;
class FloatingActionButton;
class IconButton;
class LocalStore;
class WaitingPane;

// The "Écrans" tab of the home screen: the paired players with the live
// reachability of each. It loads the players when it is created and checks
// them all at once; the title bar's "Actualiser" (F5) checks them again.
// A tile opens the player's detail screen, its bin removes the player,
// "Guichet" opens the queue counter and "Ajouter un écran" the pairing screen
// (all three through ScreenFactory). Statuses live in memory only, by id.
// A stored list that cannot be read is left as it is, and why takes the
// list's place (announced to assistive technology).
class DevicesTab : public QWidget {
    Q_OBJECT
public:
    explicit DevicesTab(QWidget* parent = nullptr);
    ~DevicesTab() override;

    bool isLoading() const { return loading_; }
    bool isRefreshing() const { return refreshing_; }
    // Why the last load failed, in French; none after a load that succeeded.
    const std::optional<QString>& loadFailure() const { return loadFailure_; }
    const QList<Device>& devices() const { return devices_; }
    DeviceStatus statusOf(const QString& id) const { return status_.value(id, DeviceStatus::unknown); }

    AppBar* appBar() const { return appBar_; }
    CircularProgress* refreshIndicator() const { return refreshIndicator_; }
    QAbstractButton* queueButton() const { return queueButton_; }
    FloatingActionButton* addButton() const { return addButton_; }
    // The page shown: the loading indicator (or why the load failed), the
    // empty text or the list.
    QWidget* currentBody() const;
    WaitingPane* loadingPage() const { return loadingPage_; }
    QWidget* emptyPage() const { return emptyPage_; }
    QWidget* listPage() const { return listPage_; }
    QList<DeviceTile*> tiles() const;

signals:
    // A load has replaced the list.
    void loaded();
    // A check of every player has ended (each check ended).
    void allChecked();

private:
    QCoro::Task<void> load();
    QCoro::Task<void> checkAll();
    QCoro::Task<void> check(Device device);
    QCoro::Task<void> refreshAll();
    QCoro::Task<void> add();
    QCoro::Task<void> remove(Device device);
    QCoro::Task<void> openDetail(Device device);
    QCoro::Task<void> openQueueCounter(bool choose);

    void setStatus(const QString& id, DeviceStatus status);
    void refresh();
    void rebuildList();

    std::shared_ptr<LocalStore> store_;
    std::unique_ptr<DeviceApi> api_;
    QList<Device> devices_;
    QHash<QString, DeviceStatus> status_;
    bool loading_ = true;
    bool refreshing_ = false;
    std::optional<QString> loadFailure_;

    AppBar* appBar_;
    CircularProgress* refreshIndicator_;
    QAbstractButton* queueButton_;
    FloatingActionButton* addButton_;
    QStackedWidget* body_;
    WaitingPane* loadingPage_;
    QWidget* emptyPage_;
    QWidget* listPage_;
    QWidget* listContent_;
    QVBoxLayout* listLayout_;
};
