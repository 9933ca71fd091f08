#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

// The time-outs of a test print's steps.
struct TicketTestPrintTimeouts {
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds flush{10000};
    std::chrono::milliseconds close{2000};  // past it the close is abandoned, not failed
};

// The test ticket printed on a network ticket printer from the kiosk editor:
// a fixed ESC/POS sequence written over raw TCP to the printer's port (9100
// unless the address names another). Nothing is read back or stored.
//
// A test runs on the event loop, apart from the editor that starts it: it
// lives until its connection has been destroyed, even when the editor has
// closed in the meantime.
class TicketTestPrint : public QObject {
    Q_OBJECT
public:
    struct Address {
        QString host;  // an IPv4 address or a host name, as typed
        quint16 port = 9100;
        bool operator==(const Address&) const = default;
    };

    using Timeouts = TicketTestPrintTimeouts;

    static constexpr quint16 kDefaultPort = 9100;

    // "host" or "host:port" (the last ":" splits them), trimmed; none for an
    // empty text, a text holding a space or a "/", an empty host, or a port
    // that is not a decimal number from 1 to 65535.
    static std::optional<Address> parseAddress(const QString& text);

    // The 107 bytes of the test ticket.
    static QByteArray testTicket();

    static QString badAddressMessage();
    static QString successMessage(const QString& host);
    static QString failureMessage(const QString& host);

    // Runs one test: connect, write the ticket, flush, close; the connection
    // is destroyed in every case. Completes with the message to show (naming
    // the host, never the port).
    static QCoro::Task<QString> run(Address address, Timeouts timeouts = {});

    // Starts a test that lives on its own: it emits finished() with the
    // message once its connection is destroyed, then deletes itself.
    static QPointer<TicketTestPrint> start(Address address, Timeouts timeouts = {});

signals:
    void finished(const QString& message);

private:
    TicketTestPrint() = default;
    QCoro::Task<void> runAndFinish(Address address, Timeouts timeouts);
};
