#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// Builds small ZIP archives in tests, damaged ones included.
struct TestZipEntry {
    TestZipEntry(QString name, QByteArray data, int method = 8, QByteArray packed = {},
                 qint64 localOffset = -1)
        : name(std::move(name)), data(std::move(data)), method(method), packed(std::move(packed)),
          localOffset(localOffset)
    {
    }

    QString name;
    QByteArray data;          // the entry's content before packing
    int method = 8;           // 0 stored, 8 deflated, anything else written as is
    QByteArray packed;        // when set, written as the entry's data instead of packing `data`
    qint64 localOffset = -1;  // when set, the central header points here instead
};

namespace TestZip {

// Raw deflate (no zlib or gzip wrapper) of some bytes.
QByteArray rawDeflate(const QByteArray& data);

// Raw deflate of `count` zero bytes, made without holding them in memory:
// a small stream that unpacks to a large entry.
QByteArray rawDeflateZeros(qint64 count);

// Local headers and data, then the central directory, then the end record
// with an optional comment.
QByteArray build(const QList<TestZipEntry>& entries, const QByteArray& comment = {});

}  // namespace TestZip
