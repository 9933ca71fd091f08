#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the signals that end a process from outside (SIGTERM from the
// session's end, SIGINT from a terminal's Ctrl+C, SIGHUP from a closed
// terminal) into received() on the event loop, where the application can end
// through its normal quit. The handler itself only writes one byte to a socket
// pair, which a socket notifier reads on the window's thread.
//
// One instance at a time; its destruction gives the signals their earlier
// handlers back. Once the application's event loop has returned (the stored
// lists are being finished), later signals are taken and ignored, so that
// nothing cuts that end short.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // The signals handled, in the order they are installed.
    static const int handled[3];

signals:
    void received(int signal);

private:
    void readSignals();

    QSocketNotifier* notifier_ = nullptr;
};
