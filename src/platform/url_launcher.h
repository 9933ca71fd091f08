#pragma once

#include "platform/platform_plugin.h"

#include <QUrl>

// Opens an address in the system browser; false when nothing could open it.
class UrlLauncher : public PlatformPlugin {
public:
    virtual bool openUrl(const QUrl& url) = 0;
};
