#pragma once

#include "platform/http_request.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <vector>

// A request body read front to back as it is sent: bytes in memory, or a
// multipart/form-data body whose files are streamed from disk. The size of
// every part is known once, when the body is made; reading copies straight
// into the caller's buffer, as much as it asks for. A body is read once: it
// cannot be rewound.
class HttpBodySource {
public:
    HttpBodySource() = default;
    HttpBodySource(HttpBodySource&&) noexcept;
    HttpBodySource& operator=(HttpBodySource&&) noexcept;
    ~HttpBodySource();

    static HttpBodySource bytes(const QByteArray& data);
    // Each file is checked (it opens, its size is read) now: a file that
    // cannot be opened throws HttpException LocalFile. Files are opened
    // again, one at a time, while the body is read.
    static HttpBodySource multipart(const std::vector<HttpFormPart>& parts);

    qint64 size() const { return size_; }
    // "multipart/form-data; boundary=…" for a multipart body, empty otherwise.
    const QByteArray& contentType() const { return contentType_; }

    // Fills up to `max` bytes; 0 at the end, -1 when a file could not be read
    // or ended before the size it had when the body was made.
    qint64 read(char* buffer, qint64 max);

private:
    struct Segment {
        QByteArray bytes;  // when path is empty
        QString path;
        qint64 size = 0;
    };

    void appendBytes(const QByteArray& bytes);

    std::vector<Segment> segments_;
    size_t index_ = 0;
    qint64 offset_ = 0;  // within the current segment
    std::unique_ptr<QFile> file_;
    qint64 size_ = 0;
    QByteArray contentType_;
};
