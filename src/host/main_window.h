#pragma once

#include <QCoro/QCoroTask>
#include <QMainWindow>

#include <functional>

// The application's only window. It installs an empty container as its
// central widget, keeping its own frame, registers the platform plug-ins and
// services, then runs the application's entry point on the container.
//
// Closing it (or quitting, which closes it) first asks about what would be
// lost: a sending, export or import under way, and the unsaved changes of
// the pages and dialogs it shows (see PendingWork). Staying keeps the window
// and everything in it as it was. A quit asks before any dialog is closed
// (Qt's quit closes the dialogs first, dropping what they hold). While a
// dialog holds the window, the desktop's close of the window is refused by
// Qt: nothing happens and the dialog stays.
//
// The end of the session (SIGTERM, SIGINT, SIGHUP; see endOnSignals()) cannot
// wait for an answer: endSession() stops the work under way, closes without
// asking and quits, and the stored lists are finished as at every quit.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    using EntryPoint = std::function<void(QWidget* container)>;

    static constexpr int defaultWidth = 1180;
    static constexpr int defaultHeight = 800;

    explicit MainWindow(EntryPoint entry = defaultEntryPoint(), QWidget* parent = nullptr);

    QWidget* container() const { return container_; }

    // The App library's entry point.
    static EntryPoint defaultEntryPoint();

    // True from a close or quit that found something to lose until the
    // operator's answer has been acted on.
    bool isAskingBeforeClosing() const { return asking_; }

    // Ends the application now, with nobody there to answer a question: the
    // work under way is stopped, the dialogs and the window close without
    // asking, and the application quits. Once is enough; later calls do
    // nothing.
    void endSession();
    // From now on, SIGTERM, SIGINT and SIGHUP call endSession().
    void endOnSignals();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> askBeforeClosing();

    QWidget* container_ = nullptr;
    bool asking_ = false;
    bool leaving_ = false;
    bool ending_ = false;
};
