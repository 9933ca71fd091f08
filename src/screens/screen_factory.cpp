/*
 * Hands out screens through replaceable functions, so that a caller can open a screen without
 * including its class. Each setter stores a maker in one table shared by the whole process, and
 * the matching getter calls it with the arguments it was given. A getter returns null while its
 * maker is empty, so makers must be set before their screens are asked for.
 */
#include "screens/screen_factory.h"

ScreenFactory::Makers& ScreenFactory::makers()
{
    // Built on the first call, so a setter run during another file's static initialisation still
    // finds a constructed table.
    static Makers instance;
    return instance;
}

void ScreenFactory::setAddDevice(ScreenMaker maker)
{
    makers().addDevice = std::move(maker);
}

void ScreenFactory::setDeviceDetail(DeviceScreenMaker maker)
{
    makers().deviceDetail = std::move(maker);
}

void ScreenFactory::setQueueAgent(QueueAgentMaker maker)
{
    makers().queueAgent = std::move(maker);
}

void ScreenFactory::setSchedule(DeviceScreenMaker maker)
{
    makers().schedule = std::move(maker);
}

void ScreenFactory::setDoorControl(DeviceScreenMaker maker)
{
    makers().doorControl = std::move(maker);
}

void ScreenFactory::setZoneEditor(DeviceScreenMaker maker)
{
    makers().zoneEditor = std::move(maker);
}

void ScreenFactory::setPlaylistEditor(PlaylistEditorMaker maker)
{
    makers().playlistEditor = std::move(maker);
}

void ScreenFactory::reset()
{
    // Replaces the whole table in one assignment, so a maker added to the struct later is reset
    // too.
    makers() = {};
}

QWidget* ScreenFactory::addDevice()
{
    return makers().addDevice ? makers().addDevice() : nullptr;
}

QWidget* ScreenFactory::deviceDetail(const Device& device)
{
    return makers().deviceDetail ? makers().deviceDetail(device) : nullptr;
}

QWidget* ScreenFactory::queueAgent(const Device& device, bool standalone)
{
    return makers().queueAgent ? makers().queueAgent(device, standalone) : nullptr;
}

QWidget* ScreenFactory::schedule(const Device& device)
{
    return makers().schedule ? makers().schedule(device) : nullptr;
}

QWidget* ScreenFactory::doorControl(const Device& device)
{
    return makers().doorControl ? makers().doorControl(device) : nullptr;
}

QWidget* ScreenFactory::zoneEditor(const Device& device)
{
    return makers().zoneEditor ? makers().zoneEditor(device) : nullptr;
}

QWidget* ScreenFactory::playlistEditor(const std::optional<SavedPlaylist>& playlist, const std::optional<Device>& device)
{
    // An absent playlist or device is passed on as it is, for the maker to handle.
    return makers().playlistEditor ? makers().playlistEditor(playlist, device) : nullptr;
}
