#include "models/discovered_device.h"

QString DiscoveredDevice::key() const
{
    return id + QLatin1Char('@') + host + QLatin1Char(':') + QString::number(port);
}
