#include "vorlane_tamblorin_app.h"

#include "screens/add_device_screen.h"
#include "screens/device_detail_screen.h"
#include "screens/door_control_screen.h"
#include "screens/home_screen.h"
#include "screens/playlist_editor_screen.h"
#include "screens/queue_agent_screen.h"
#include "screens/schedule_screen.h"
#include "screens/screen_factory.h"
#include "screens/zone_editor_screen.h"
#include "ui/page_stack.h"

#include <QVBoxLayout>

QString VorlaneTamblorinApp::title()
{
    return QStringLiteral("Vorlane Tamblorin");
}

VorlaneTamblorinApp::VorlaneTamblorinApp(QWidget* parent) : QWidget(parent)
{
    // The screens the players tab and the player detail screen open.
    ScreenFactory::setAddDevice([] { return new AddDeviceScreen; });
    ScreenFactory::setDeviceDetail([](const Device& device) { return new DeviceDetailScreen(device); });
    ScreenFactory::setQueueAgent(
        [](const Device& device, bool standalone) { return new QueueAgentScreen(device, standalone); });
    ScreenFactory::setSchedule([](const Device& device) { return new ScheduleScreen(device); });
    ScreenFactory::setDoorControl([](const Device& device) { return new DoorControlScreen(device); });
    ScreenFactory::setZoneEditor([](const Device& device) { return new ZoneEditorScreen(device); });
    ScreenFactory::setPlaylistEditor([](const std::optional<SavedPlaylist>& p, const std::optional<Device>& d) {
        return new PlaylistEditorScreen(p, d);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new PageStack(this);
    home_ = new HomeScreen(stack_);
    stack_->setRoot(home_);
    layout->addWidget(stack_);
}
