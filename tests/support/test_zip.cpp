#include "support/test_zip.h"

#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace {

void put16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Feeds `count` bytes of `chunk` (repeated) through a raw deflate stream.
QByteArray deflateRepeated(const QByteArray& chunk, qint64 count)
{
    z_stream s{};
    if (deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    QByteArray out;
    std::vector<char> buffer(64 * 1024);
    qint64 left = count;
    int flush = Z_NO_FLUSH;
    do {
        const qint64 take = std::min<qint64>(left, chunk.size());
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
        s.avail_in = uInt(take);
        left -= take;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            s.next_out = reinterpret_cast<Bytef*>(buffer.data());
            s.avail_out = uInt(buffer.size());
            deflate(&s, flush);
            out.append(buffer.data(), qsizetype(buffer.size() - s.avail_out));
        } while (s.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&s);
    return out;
}

}  // namespace

QByteArray TestZip::rawDeflate(const QByteArray& data)
{
    return deflateRepeated(data.isEmpty() ? QByteArray(1, '\0') : data, data.size());
}

QByteArray TestZip::rawDeflateZeros(qint64 count)
{
    return deflateRepeated(QByteArray(1024 * 1024, '\0'), count);
}

QByteArray TestZip::build(const QList<TestZipEntry>& entries, const QByteArray& comment)
{
    QByteArray out;
    QByteArray central;
    for (const TestZipEntry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        QByteArray packed = e.packed;
        if (packed.isNull())
            packed = e.method == 8 ? rawDeflate(e.data) : e.data;
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()),
                                          uInt(e.data.size())));
        const quint32 local = e.localOffset >= 0 ? quint32(e.localOffset) : quint32(out.size());
        if (e.localOffset < 0) {
            put32(out, 0x04034B50);
            put16(out, 20);  // version needed
            put16(out, 0);   // flags
            put16(out, quint32(e.method));
            put32(out, 0);  // time and date
            put32(out, crc);
            put32(out, quint32(packed.size()));
            put32(out, quint32(e.data.size()));
            put16(out, quint32(name.size()));
            put16(out, 0);
            out.append(name).append(packed);
        }
        put32(central, 0x02014B50);
        put16(central, 20);  // made by
        put16(central, 20);  // needed
        put16(central, 0);
        put16(central, quint32(e.method));
        put32(central, 0);
        put32(central, crc);
        put32(central, quint32(packed.size()));
        put32(central, quint32(e.data.size()));
        put16(central, quint32(name.size()));
        put16(central, 0);  // extra
        put16(central, 0);  // comment
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        put32(central, 0);  // external attributes
        put32(central, local);
        central.append(name);
    }
    const quint32 centralOffset = quint32(out.size());
    out.append(central);
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(entries.size()));
    put16(out, quint32(entries.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, quint32(comment.size()));
    out.append(comment);
    return out;
}
