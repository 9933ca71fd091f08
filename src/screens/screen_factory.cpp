#include "screens/screen_factory.h"

ScreenFactory::Makers& ScreenFactory::makers()
{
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

void ScreenFactory::setQueueAgent(DeviceScreenMaker maker)
{
    makers().queueAgent = std::move(maker);
}

void ScreenFactory::reset()
{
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

QWidget* ScreenFactory::queueAgent(const Device& device)
{
    return makers().queueAgent ? makers().queueAgent(device) : nullptr;
}
