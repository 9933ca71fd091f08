#pragma once

#include "models/device.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class FakePlayer;
class VorlaneTamblorinApp;

// The whole application as appMain() builds it, in a shown window of `size`,
// over one stored player (`device`, answering from `player`) and one stored
// programme named `programme` (id "p-1"). Needs a live TestPlatform.
class AppWindow {
public:
    AppWindow(const FakePlayer& player, const QString& programme, QSize size);
    ~AppWindow();

    QWidget* window() const { return window_.get(); }
    VorlaneTamblorinApp* app() const { return app_; }
    const Device& device() const { return device_; }

private:
    Device device_;
    std::unique_ptr<QWidget> window_;
    VorlaneTamblorinApp* app_ = nullptr;
};
