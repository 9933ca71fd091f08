#pragma once

#include "platform/url_launcher.h"

// UrlLauncher through QDesktopServices.
class DesktopUrlLauncher : public UrlLauncher {
public:
    QString pluginName() const override { return QStringLiteral("DesktopUrlLauncher"); }
    bool openUrl(const QUrl& url) override;
};
