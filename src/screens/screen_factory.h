#pragma once

#include "models/device.h"
#include "models/saved_playlist.h"

#include <functional>
#include <optional>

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
//  - queueAgent(device, standalone), the queue counter: in its standalone
//    form (opened by "Guichet") popped with QVariant(true) to choose another
//    player, anything else otherwise.
//
// The player detail screen opens the same way: schedule(device),
// doorControl(device), zoneEditor(device), queueAgent(device, false) and
// playlistEditor(programme or none, player or none). The application
// registers every maker; without one, the button opens nothing.
class ScreenFactory {
public:
    using DeviceScreenMaker = std::function<QWidget*(const Device&)>;
    using ScreenMaker = std::function<QWidget*()>;
    using QueueAgentMaker = std::function<QWidget*(const Device&, bool standalone)>;
    using PlaylistEditorMaker =
        std::function<QWidget*(const std::optional<SavedPlaylist>&, const std::optional<Device>&)>;

    static void setAddDevice(ScreenMaker maker);
    static void setDeviceDetail(DeviceScreenMaker maker);
    static void setQueueAgent(QueueAgentMaker maker);
    static void setSchedule(DeviceScreenMaker maker);
    static void setDoorControl(DeviceScreenMaker maker);
    static void setZoneEditor(DeviceScreenMaker maker);
    static void setPlaylistEditor(PlaylistEditorMaker maker);
    // Forgets every maker.
    static void reset();

    // A new page, or nullptr when no maker is registered (or it made none).
    static QWidget* addDevice();
    static QWidget* deviceDetail(const Device& device);
    static QWidget* queueAgent(const Device& device, bool standalone = true);
    static QWidget* schedule(const Device& device);
    static QWidget* doorControl(const Device& device);
    static QWidget* zoneEditor(const Device& device);
    static QWidget* playlistEditor(const std::optional<SavedPlaylist>& playlist, const std::optional<Device>& device);

private:
    struct Makers {
        ScreenMaker addDevice;
        DeviceScreenMaker deviceDetail;
        QueueAgentMaker queueAgent;
        DeviceScreenMaker schedule;
        DeviceScreenMaker doorControl;
        DeviceScreenMaker zoneEditor;
        PlaylistEditorMaker playlistEditor;
    };
    static Makers& makers();
};
