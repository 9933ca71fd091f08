#include "vorlane_tamblorin_app.h"

#include "screens/add_device_screen.h"
#include "screens/home_screen.h"
#include "screens/schedule_screen.h"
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
    // The pages the player detail screen opens.
    ScreenFactory::setSchedule([](const Device& device) { return new ScheduleScreen(device); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new PageStack(this);
    home_ = new HomeScreen(stack_);
    stack_->setRoot(home_);
    layout->addWidget(stack_);
}
