#include "host/main_window.h"

#include "app_main.h"
#include "host/generated_plugin_registrant.h"
#include "host/platform_services_registrant.h"
#include "platform/plugin_registry.h"
#include "ui/pending_work.h"

#include <QCloseEvent>
#include <QPointer>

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

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (leaving_ || (!asking_ && PendingWork::pendingIn(this).isEmpty())) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The close event cannot wait for an answer: the window stays, and
    // closes again once the operator has chosen to leave.
    event->ignore();
    if (!asking_)
        askBeforeClosing();
}

QCoro::Task<void> MainWindow::askBeforeClosing()
{
    asking_ = true;
    const QPointer<MainWindow> self(this);
    const bool leave = co_await PendingWork::confirmClosing(this);
    if (!self)
        co_return;
    asking_ = false;
    if (!leave)
        co_return;
    leaving_ = true;
    // From the event loop: never inside the close event that asked.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}
