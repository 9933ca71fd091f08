#include "services/ticket_test_print.h"

#include "platform/platform_services.h"
#include "platform/tcp_client.h"

#include <QTimer>

#include <memory>

namespace {

// One byte per character (by code point): Latin-1 as it is, anything else "?".
QByteArray singleByteText(const QString& text)
{
    QByteArray bytes;
    for (const char32_t codePoint : text.toUcs4())
        bytes.append(codePoint < 256 ? char(codePoint) : '?');
    return bytes;
}

}  // namespace

std::optional<TicketTestPrint::Address> TicketTestPrint::parseAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char(' ')) || trimmed.contains(QLatin1Char('/')))
        return std::nullopt;
    const qsizetype colon = trimmed.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return Address{trimmed, kDefaultPort};
    const QString host = trimmed.left(colon);
    const QString portText = trimmed.mid(colon + 1);
    bool digitsOnly = !portText.isEmpty();
    for (const QChar c : portText)
        digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    bool inRange = false;
    const uint port = digitsOnly ? portText.toUInt(&inRange) : 0;
    if (host.isEmpty() || !inRange || port < 1 || port > 65535)
        return std::nullopt;
    return Address{host, quint16(port)};
}

QByteArray TicketTestPrint::testTicket()
{
    QByteArray bytes;
    bytes += QByteArray("\x1b\x40", 2);      // initialise
    bytes += QByteArray("\x1c\x2e", 2);      // cancel Kanji mode
    bytes += QByteArray("\x1b\x74\x10", 3);  // code table 16 (WPC1252)
    bytes += QByteArray("\x1b\x61\x01", 3);  // centred
    bytes += QByteArray("\x1b\x45\x01", 3);  // emphasised
    bytes += QByteArray("\x1d\x21\x11", 3);  // double width and height
    bytes += singleByteText(QStringLiteral("Vorlane Tamblorin\n"));
    bytes += QByteArray("\x1d\x21\x00", 3);  // normal size
    bytes += QByteArray("\x1b\x45\x00", 3);  // not emphasised
    bytes += singleByteText(QStringLiteral("Ticket d'essai : imprimante réseau OK\nAccents : é è à ç ù ê\n\n\n\n"));
    bytes += QByteArray("\x1d\x56\x42\x00", 4);  // feed to the cutter, partial cut
    return bytes;
}

QString TicketTestPrint::badAddressMessage()
{
    return QStringLiteral("Adresse mal écrite : par exemple 192.168.1.50");
}

QString TicketTestPrint::successMessage(const QString& host)
{
    return QStringLiteral("✓ Ticket d’essai envoyé à ") + host + QStringLiteral(" : vérifiez qu’il est sorti.");
}

QString TicketTestPrint::failureMessage(const QString& host)
{
    return QStringLiteral("⚠ L’imprimante ne répond pas à ") + host
        + QStringLiteral(". Vérifiez qu’elle est allumée, branchée au réseau et que son adresse est sur le même "
                         "réseau que cet appareil (adresse d’usine souvent 192.168.123.100, à changer avec l’outil "
                         "du fabricant).");
}

QCoro::Task<QString> TicketTestPrint::run(Address address, Timeouts timeouts)
{
    std::unique_ptr<TcpClient> tcp = PlatformServices::createTcpClient();
    bool sent = true;
    try {
        co_await tcp->connectToHost(address.host, address.port, timeouts.connect);
        tcp->write(testTicket());
        co_await tcp->flush(timeouts.flush);
        // A close that takes too long is abandoned: the ticket is out.
        co_await tcp->close(timeouts.close);
    } catch (const TcpException&) {
        sent = false;
    }
    tcp->abort();
    tcp.reset();
    co_return sent ? successMessage(address.host) : failureMessage(address.host);
}

QPointer<TicketTestPrint> TicketTestPrint::start(Address address, Timeouts timeouts)
{
    auto* print = new TicketTestPrint();
    // Begun from the event loop, so that the caller connects to finished() first.
    QTimer::singleShot(0, print, [print, address = std::move(address), timeouts] {
        print->runAndFinish(address, timeouts);
    });
    return print;
}

QCoro::Task<void> TicketTestPrint::runAndFinish(Address address, Timeouts timeouts)
{
    // Nothing else deletes this object: it is still here when the test ends.
    const QString message = co_await run(std::move(address), timeouts);
    emit finished(message);
    deleteLater();
}
