#pragma once

#include "models/device.h"
#include "models/discovered_device.h"
#include "platform/cancel_token.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QTabWidget;

// The two ways the search tab finds players on the network: the multicast DNS
// discovery, and the sweep of the local /24 networks run when the discovery
// finds nobody. Each call is one run; it ends when `cancel` is cancelled or
// its stream is dropped.
class DeviceFinders {
public:
    virtual ~DeviceFinders() = default;
    virtual QCoro::AsyncGenerator<DiscoveredDevice> discover(CancelToken cancel) = 0;
    virtual QCoro::AsyncGenerator<DiscoveredDevice> scan(CancelToken cancel) = 0;
};

// Makes the finders of one search tab; the default one makes the
// application's DiscoveryService and LocalNetworkScanner.
using DeviceFindersFactory = std::function<std::shared_ptr<DeviceFinders>()>;
DeviceFindersFactory defaultDeviceFindersFactory();

// The full screen "Ajouter un écran": three tabs ("Recherche", "QR code",
// "Manuel") that each designate a player, then the confirmation sheet that
// names it. Its page result (PageStack::pushForResult) is the confirmed
// Device, or nothing when left by its back action. The search starts as soon
// as the screen is made; leaving the screen cancels it and starts no further
// search.
class AddDeviceScreen : public QWidget {
    Q_OBJECT
public:
    explicit AddDeviceScreen(DeviceFindersFactory finders = defaultDeviceFindersFactory(), QWidget* parent = nullptr);
    ~AddDeviceScreen() override;

    // Pushes the screen on the page stack of `context` and completes with the
    // confirmed player, or none.
    static QCoro::Task<std::optional<Device>> open(QWidget* context,
                                                   DeviceFindersFactory finders = defaultDeviceFindersFactory());

    QTabWidget* tabs() const { return tabs_; }
    // True once the screen was popped from its stack.
    bool isClosed() const { return closed_; }

signals:
    // The screen was popped from its stack; it is deleted soon after.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> confirmAndReturn(std::optional<QString> id, QString name, QString ip, int port,
                                       std::optional<DiscoveredDevice> announced);

    QTabWidget* tabs_;
    bool closed_ = false;
    bool watchingStack_ = false;
};
