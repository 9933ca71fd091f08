// libFuzzer target: the DNS message decoder on any bytes.
// Built with clang by scripts/run-fuzz.sh, not by the CMake build.
#include "services/dns_message.h"

#include <cstdint>
#include <cstdlib>

// Whatever decodes must encode again and decode to the same message: the
// decoder only ever yields names, strings and data the encoder accepts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray datagram = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<DnsMessage> message = DnsMessage::decode(datagram);
    if (!message)
        return 0;
    const std::optional<DnsMessage> again = DnsMessage::decode(message->encode());
    if (!again || !(*again == *message))
        std::abort();
    return 0;
}
