// The far end of the network-namespace discovery test: a player in a network
// namespace of its own. It answers "/info" on its address, port 8090, and,
// while its announcement is on, answers multicast DNS questions about its
// "_vorlanetamb._tcp" service on one interface.
//
//     discovery_peer <interface> <address>
//
// It waits until the test has given <address> to <interface>, then prints
// "ready". Lines on its standard input: "mdns off" and "mdns on" switch the
// announcement (each acknowledged by the same line on standard output); the
// end of its input, or the end of its parent, ends it.

#include "services/dns_message.h"
#include "support/fake_http_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QSocketNotifier>
#include <QThread>
#include <QUdpSocket>
#include <QVariant>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const QString instanceLabel = QStringLiteral("Borne du hall");
const QByteArray hostLabel = "vt-e2e-42";

DnsName serviceName() { return {"_vorlanetamb", "_tcp", "local"}; }
DnsName instanceName() { return DnsName{instanceLabel.toUtf8()} + serviceName(); }
DnsName hostName() { return {hostLabel, "local"}; }

bool sameName(const DnsName& a, const DnsName& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].toLower() != b[i].toLower())
            return false;
    return true;
}

class Responder {
public:
    Responder(QNetworkInterface iface, quint32 address) : iface_(std::move(iface)), address_(address) {}

    bool start()
    {
        const auto mode = QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint;
        if (!socket_.bind(QHostAddress::AnyIPv4, 5353, mode))
            return false;
        if (!socket_.joinMulticastGroup(QHostAddress(QStringLiteral("224.0.0.251")), iface_))
            return false;
        socket_.setMulticastInterface(iface_);
        socket_.setSocketOption(QAbstractSocket::MulticastTtlOption, QVariant(255));
        QObject::connect(&socket_, &QUdpSocket::readyRead, &socket_, [this] { readPending(); });
        return true;
    }
    void setOn(bool on) { on_ = on; }

private:
    DnsResourceRecord record(const DnsName& name, quint16 type, bool unique, quint32 ttl = 120) const
    {
        DnsResourceRecord r;
        r.name = name;
        r.type = type;
        r.cacheFlush = unique;
        r.ttl = ttl;
        return r;
    }
    DnsResourceRecord srv() const
    {
        DnsResourceRecord r = record(instanceName(), DnsMessage::typeSrv, true);
        r.target = hostName();
        r.port = 8090;
        return r;
    }
    DnsResourceRecord txt() const
    {
        DnsResourceRecord r = record(instanceName(), DnsMessage::typeTxt, true, 4500);
        r.strings = {"id=vt-e2e-42", "w=1080", "h=1920", "f=2", "t=double_face"};
        return r;
    }
    DnsResourceRecord a() const
    {
        DnsResourceRecord r = record(hostName(), DnsMessage::typeA, true);
        r.ipv4 = address_;
        return r;
    }

    void readPending()
    {
        while (socket_.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket_.receiveDatagram();
            const std::optional<DnsMessage> query = DnsMessage::decode(datagram.data());
            if (!on_ || !query || query->isResponse())
                continue;
            DnsMessage reply;
            reply.flags = DnsMessage::flagResponse | DnsMessage::flagAuthoritative;
            for (const DnsQuestion& question : query->questions) {
                if (question.type == DnsMessage::typePtr && sameName(question.name, serviceName())) {
                    DnsResourceRecord ptr = record(serviceName(), DnsMessage::typePtr, false, 4500);
                    ptr.target = instanceName();
                    reply.answers << ptr;
                    reply.additionals << srv() << txt() << a();
                } else if (question.type == DnsMessage::typeSrv && sameName(question.name, instanceName())) {
                    reply.answers << srv();
                } else if (question.type == DnsMessage::typeTxt && sameName(question.name, instanceName())) {
                    reply.answers << txt();
                } else if (question.type == DnsMessage::typeA && sameName(question.name, hostName())) {
                    reply.answers << a();
                }
            }
            if (reply.answers.isEmpty())
                continue;
            if (datagram.senderPort() == 5353) {
                socket_.writeDatagram(reply.encode(), QHostAddress(QStringLiteral("224.0.0.251")), 5353);
            } else {
                // A one-shot question from another port: answered to it alone.
                reply.id = query->id;
                reply.questions = query->questions;
                socket_.writeDatagram(reply.encode(), datagram.senderAddress(), quint16(datagram.senderPort()));
            }
        }
    }

    QUdpSocket socket_;
    QNetworkInterface iface_;
    quint32 address_;
    bool on_ = true;
};

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// The interface once it is up with the address; invalid after 10 s.
QNetworkInterface waitForInterface(const QString& name, const QHostAddress& address)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        const QNetworkInterface iface = QNetworkInterface::interfaceFromName(name);
        if (iface.isValid() && iface.flags().testFlag(QNetworkInterface::IsUp))
            for (const QNetworkAddressEntry& entry : iface.addressEntries())
                if (entry.ip() == address)
                    return iface;
        QThread::msleep(50);
    }
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: discovery_peer <interface> <address>\n");
        return 2;
    }
    const QString ifaceName = QString::fromLocal8Bit(argv[1]);
    const QHostAddress address(QString::fromLocal8Bit(argv[2]));

    const QNetworkInterface iface = waitForInterface(ifaceName, address);
    if (!iface.isValid()) {
        std::fprintf(stderr, "discovery_peer: %s never got %s\n", argv[1], argv[2]);
        return 1;
    }

    FakeHttpServer player;
    player.setReply("GET", QStringLiteral("/info"),
                    FakeHttpServer::Reply::json({{"id", "vt-e2e-42"},
                                                 {"name", "Borne du hall"},
                                                 {"width", 1080},
                                                 {"height", 1920},
                                                 {"faceCount", 2},
                                                 {"screenType", "double_face"}}));
    if (!player.listen(address, 8090)) {
        std::fprintf(stderr, "discovery_peer: cannot listen on port 8090\n");
        return 1;
    }
    Responder responder(iface, address.toIPv4Address());
    if (!responder.start()) {
        std::fprintf(stderr, "discovery_peer: cannot answer multicast DNS\n");
        return 1;
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, count);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QByteArray line = pending.left(end).trimmed();
            if (line == "mdns off" || line == "mdns on") {
                responder.setOn(line == "mdns on");
                say(line.constData());
            } else if (line == "quit") {
                app.quit();
            }
        }
    });
    say("ready");
    return app.exec();
}
