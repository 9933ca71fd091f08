#include "vorlane_tamblorin_app.h"

#include "screens/add_device_screen.h"
#include "screens/home_screen.h"
#include "screens/playlist_editor_screen.h"
#include "screens/screen_factory.h"
#include "ui/page_stack.h"

#include <QVBoxLayout>

QString VorlaneTamblorinApp::title()
{
    return QStringLiteral("Vorlane Tamblorin");
}

VorlaneTamblorinApp::VorlaneTamblorinApp(QWidget* parent) : QWidget(parent)
{
    // The screens the players tab opens.
    ScreenFactory::setAddDevice([] { return new AddDeviceScreen; });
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
