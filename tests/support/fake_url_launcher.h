#pragma once

#include "platform/url_launcher.h"

#include <QList>

// UrlLauncher that records the addresses instead of opening them.
class FakeUrlLauncher : public UrlLauncher {
public:
    QString pluginName() const override { return QStringLiteral("FakeUrlLauncher"); }
    bool openUrl(const QUrl& url) override
    {
        urls_ << url;
        return result_;
    }

    void setResult(bool opened) { result_ = opened; }
    const QList<QUrl>& openedUrls() const { return urls_; }

private:
    QList<QUrl> urls_;
    bool result_ = true;
};
