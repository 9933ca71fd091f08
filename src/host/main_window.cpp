#include "host/main_window.h"

#include "app_main.h"
#include "host/generated_plugin_registrant.h"
#include "host/platform_services_registrant.h"
#include "platform/plugin_registry.h"

MainWindow::MainWindow(EntryPoint entry, QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Vorlane Tamblorin"));
    resize(defaultWidth, defaultHeight);

    container_ = new QWidget(this);
    const QRect frame = geometry();
    const bool placed = testAttribute(Qt::WA_Moved);
    setCentralWidget(container_);
    // Keep the window's own frame rather than one fitted to its content; a
    // window not placed yet is left for the system to place.
    if (placed)
        setGeometry(frame);
    else
        resize(frame.size());

    registerGeneratedPlugins(PluginRegistry::instance());
    registerPlatformServices();

    if (entry)
        entry(container_);
}

MainWindow::EntryPoint MainWindow::defaultEntryPoint()
{
    return &appMain;
}
