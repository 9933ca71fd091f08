#include "host/main_window.h"

#include "app_main.h"
#include "host/generated_plugin_registrant.h"
#include "host/platform_services_registrant.h"
#include "host/termination_signals.h"
#include "platform/plugin_registry.h"
#include "ui/pending_work.h"

#include <QApplication>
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

    // A quit is looked at before Qt closes the dialogs for it.
    qApp->installEventFilter(this);
    // Once the event loop has returned, the end is under way: a signal then
    // must not cut short the stored lists being finished (connected before
    // the entry point's own end of the application, so run first).
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { ending_ = true; });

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

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::Quit && !leaving_ && isVisible() &&
        (asking_ || !PendingWork::pendingIn(this).isEmpty())) {
        // Asked first; leaving then closes the window, which quits.
        event->ignore();
        if (!asking_)
            askBeforeClosing();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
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

void MainWindow::endSession()
{
    if (ending_ || QCoreApplication::closingDown())
        return;
    ending_ = true;
    leaving_ = true;
    // As after "Quitter": what is under way stops (an export leaves no half
    // file, a sending is cut), and what is unsaved goes.
    PendingWork::stopWorkIn(this);
    // The normal quit: the dialogs, then the window, close; then the event
    // loop returns and the stored lists are finished (see appMain). Should a
    // dialog refuse to close, the loop ends all the same.
    QCoreApplication::quit();
    QCoreApplication::exit(0);
}

void MainWindow::endOnSignals()
{
    auto* watcher = findChild<TerminationSignals*>();
    if (!watcher)
        watcher = new TerminationSignals(this);
    connect(watcher, &TerminationSignals::received, this, &MainWindow::endSession, Qt::UniqueConnection);
}
