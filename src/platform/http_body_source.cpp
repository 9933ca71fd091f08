#include "platform/http_body_source.h"

#include "platform/http_exception.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>

#include <cstring>

namespace {

// A name or file name inside a quoted Content-Disposition parameter: quotes and
// line breaks are percent-encoded, as browsers do.
QByteArray quotedParameter(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + bytes + '"';
}

QByteArray partContentType(const HttpFormPart& part)
{
    if (!part.contentType.isEmpty() || part.fileName.isEmpty())
        return part.contentType;
    static const QMimeDatabase mimeTypes;
    return mimeTypes.mimeTypeForFile(part.fileName, QMimeDatabase::MatchExtension).name().toUtf8();
}

QByteArray newBoundary()
{
    quint32 words[6];
    QRandomGenerator::system()->fillRange(words);
    return "boundary_vt_" + QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

}  // namespace

HttpBodySource::HttpBodySource(HttpBodySource&&) noexcept = default;
HttpBodySource& HttpBodySource::operator=(HttpBodySource&&) noexcept = default;
HttpBodySource::~HttpBodySource() = default;

HttpBodySource HttpBodySource::bytes(const QByteArray& data)
{
    HttpBodySource source;
    source.appendBytes(data);
    return source;
}

HttpBodySource HttpBodySource::multipart(const std::vector<HttpFormPart>& parts)
{
    HttpBodySource source;
    const QByteArray boundary = newBoundary();
    source.contentType_ = "multipart/form-data; boundary=" + boundary;
    for (const HttpFormPart& part : parts) {
        QByteArray head = "--" + boundary + "\r\nContent-Disposition: form-data; name=" + quotedParameter(part.name);
        if (!part.fileName.isEmpty())
            head += "; filename=" + quotedParameter(part.fileName);
        head += "\r\n";
        const QByteArray type = partContentType(part);
        if (!type.isEmpty())
            head += "Content-Type: " + type + "\r\n";
        head += "\r\n";
        source.appendBytes(head);
        if (part.filePath.isEmpty()) {
            source.appendBytes(part.data);
        } else {
            QFile file(part.filePath);
            if (!file.open(QIODevice::ReadOnly) || !QFileInfo(part.filePath).isFile())
                throw HttpException(HttpException::Kind::LocalFile);
            const qint64 size = file.size();
            source.segments_.push_back({{}, part.filePath, size});
            source.size_ += size;
        }
        source.appendBytes("\r\n");
    }
    source.appendBytes("--" + boundary + "--\r\n");
    return source;
}

void HttpBodySource::appendBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    if (!segments_.empty() && segments_.back().path.isEmpty())
        segments_.back().bytes += bytes;
    else
        segments_.push_back({bytes, {}, 0});
    segments_.back().size = segments_.back().bytes.size();
    size_ += bytes.size();
}

qint64 HttpBodySource::read(char* buffer, qint64 max)
{
    qint64 filled = 0;
    while (filled < max && index_ < segments_.size()) {
        const Segment& segment = segments_[index_];
        const qint64 wanted = std::min(max - filled, segment.size - offset_);
        if (segment.path.isEmpty()) {
            std::memcpy(buffer + filled, segment.bytes.constData() + offset_, size_t(wanted));
        } else if (wanted > 0) {
            if (!file_) {
                file_ = std::make_unique<QFile>(segment.path);
                if (!file_->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
                    return -1;
            }
            const qint64 got = file_->read(buffer + filled, wanted);
            if (got <= 0)
                return -1;  // unreadable, or shorter than it was
            filled += got;
            offset_ += got;
            if (offset_ < segment.size)
                continue;
        }
        if (segment.path.isEmpty()) {
            filled += wanted;
            offset_ += wanted;
        }
        if (offset_ >= segment.size) {
            file_.reset();
            ++index_;
            offset_ = 0;
        }
    }
    return filled;
}
