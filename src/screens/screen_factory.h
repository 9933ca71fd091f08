#pragma once

#include "models/device.h"

#include <functional>

class QWidget;

// Where the players tab finds the screens it opens, so that it does not
// depend on them: the application registers a maker for each screen, tests
// register stubs. A screen without a maker cannot be opened (the maker
// returns nullptr and the action does nothing).
//
// What the tab expects of each page, pushed with PageStack::pushForResult:
//  - addDevice(): popped with QVariant::fromValue(Device) for a player to
//    store, or without a result;
//  - deviceDetail(device): any result (the list is loaded again);
//  - queueAgent(device), the queue counter in its standalone form: popped
//    with QVariant(true) to choose another player, anything else otherwise.
class ScreenFactory {
public:
    using DeviceScreenMaker = std::function<QWidget*(const Device&)>;
    using ScreenMaker = std::function<QWidget*()>;

    static void setAddDevice(ScreenMaker maker);
    static void setDeviceDetail(DeviceScreenMaker maker);
    static void setQueueAgent(DeviceScreenMaker maker);
    // Forgets every maker.
    static void reset();

    // A new page, or nullptr when no maker is registered (or it made none).
    static QWidget* addDevice();
    static QWidget* deviceDetail(const Device& device);
    static QWidget* queueAgent(const Device& device);

private:
    struct Makers {
        ScreenMaker addDevice;
        DeviceScreenMaker deviceDetail;
        DeviceScreenMaker queueAgent;
    };
    static Makers& makers();
};
