#include "platform/mdns_transport.h"

QHostAddress MdnsTransport::groupAddress()
{
    return QHostAddress(QStringLiteral("224.0.0.251"));
}
