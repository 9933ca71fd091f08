#include "platform/udp_mdns_transport.h"

#include <QSignalSpy>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {
// Only what arrives is checked, over loopback: the test never sends to the
// multicast group.
TEST(UdpMdnsTransport, HandsOverDatagramsWithTheirSender)
{
    NetworkInterfaceInfo lo;
    lo.name = QStringLiteral("lo");
    UdpMdnsTransport transport;
    EXPECT_FALSE(transport.send("nothing"));  // not started
    ASSERT_TRUE(transport.start({lo}));
    ASSERT_NE(transport.localPort(), 0);
    QSignalSpy received(&transport, &MdnsTransport::datagramReceived);

    QUdpSocket responder;
    ASSERT_TRUE(responder.bind(QHostAddress::LocalHost, 0));
    responder.writeDatagram(QByteArray("\x00\x00\x84\x00", 4), QHostAddress::LocalHost, transport.localPort());
    ASSERT_TRUE(received.wait(3000));
    EXPECT_EQ(received.first().at(0).toByteArray(), QByteArray("\x00\x00\x84\x00", 4));
    EXPECT_EQ(received.first().at(1).value<QHostAddress>(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(received.first().at(2).value<quint16>(), responder.localPort());

    const quint16 port = transport.localPort();
    transport.stop();
    EXPECT_EQ(transport.localPort(), 0);
    received.clear();
    responder.writeDatagram("late", QHostAddress::LocalHost, port);
    EXPECT_FALSE(received.wait(300));
}
}  // namespace
