#include "support/fake_http_server.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QPointer>
#include <QSslServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr qsizetype kMaxHeadSize = 64 * 1024;
constexpr qint64 kReadChunk = 64 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Splits "a=1; b=\"x;y\"" into its parameters (names lower-cased, values unquoted).
// The first item (the value before the first ";") comes back under the empty name.
QList<QPair<QByteArray, QByteArray>> headerParameters(const QByteArray& value)
{
    QList<QPair<QByteArray, QByteArray>> result;
    QByteArray item;
    bool quoted = false;
    auto flush = [&] {
        const QByteArray text = item.trimmed();
        item.clear();
        if (result.isEmpty() && !text.contains('=')) {
            result.append({QByteArray(), text});
            return;
        }
        const qsizetype eq = text.indexOf('=');
        if (eq < 0) {
            result.append({text.toLower(), QByteArray()});
            return;
        }
        QByteArray v = text.mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) {
            QByteArray unquoted;
            for (qsizetype i = 1; i + 1 < v.size(); ++i) {
                if (v[i] == '\\' && i + 2 < v.size())
                    ++i;
                unquoted += v[i];
            }
            v = unquoted;
        }
        result.append({text.left(eq).trimmed().toLower(), v});
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '"' && (i == 0 || value[i - 1] != '\\'))
            quoted = !quoted;
        if (c == ';' && !quoted)
            flush();
        else
            item += c;
    }
    flush();
    return result;
}

std::optional<QByteArray> parameter(const QByteArray& headerValue, const QByteArray& name)
{
    for (const auto& [key, value] : headerParameters(headerValue)) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

HttpHeaders parseHeaderLines(QByteArrayView block)
{
    HttpHeaders headers;
    for (const QByteArrayView line : block.toByteArray().split('\n')) {
        QByteArrayView text = line;
        if (text.endsWith('\r'))
            text.chop(1);
        const qsizetype colon = text.indexOf(':');
        if (colon <= 0)
            continue;
        headers.append({text.first(colon).trimmed().toByteArray(), text.sliced(colon + 1).trimmed().toByteArray()});
    }
    return headers;
}

// Takes in a body piece by piece: size, SHA-256, the bytes up to a limit.
class BodyDigest {
public:
    BodyDigest(qint64 keepLimit, bool hash) : keepLimit_(keepLimit), hashing_(hash) {}

    void add(QByteArrayView bytes)
    {
        if (hashing_)
            hash_.addData(bytes);
        size_ += bytes.size();
        if (kept_) {
            if (size_ <= keepLimit_) {
                data_.append(bytes);
            } else {
                kept_ = false;
                data_ = QByteArray();
            }
        }
    }
    qint64 size() const { return size_; }
    QByteArray sha256() const { return hashing_ ? hash_.result().toHex() : QByteArray(); }
    const QByteArray& data() const { return data_; }
    bool kept() const { return kept_; }

private:
    qint64 keepLimit_;
    bool hashing_;
    qint64 size_ = 0;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    QByteArray data_;
    bool kept_ = true;
};

// Splits a multipart body into parts as its bytes arrive. Only the bytes that
// might start a delimiter are held back between pieces.
class MultipartParser {
public:
    explicit MultipartParser(const QByteArray& boundary)
        : delimiter_("\r\n--" + boundary), buffer_("\r\n")  // the first delimiter has no CRLF of its own
    {
    }

    void feed(QByteArrayView bytes)
    {
        buffer_.append(bytes);
        process();
    }

    std::vector<FakeHttpServer::Part> finish()
    {
        if (part_)
            closePart();
        return std::move(parts_);
    }

private:
    enum class State { Preamble, AfterDelimiter, Headers, Data, Epilogue };

    void process()
    {
        for (;;) {
            switch (state_) {
            case State::Preamble: {
                const qsizetype at = buffer_.indexOf(delimiter_);
                if (at < 0) {
                    keepTail();
                    return;
                }
                buffer_.remove(0, at + delimiter_.size());
                state_ = State::AfterDelimiter;
                break;
            }
            case State::AfterDelimiter:
                if (buffer_.size() < 2)
                    return;
                if (buffer_.startsWith("--")) {
                    state_ = State::Epilogue;
                } else if (buffer_.startsWith("\r\n")) {
                    buffer_.remove(0, 2);
                    state_ = State::Headers;
                } else {
                    state_ = State::Epilogue;  // malformed: ignore the rest
                }
                break;
            case State::Headers: {
                const qsizetype end = buffer_.indexOf("\r\n\r\n");
                if (end < 0) {
                    if (buffer_.size() > kMaxHeadSize)
                        state_ = State::Epilogue;
                    return;
                }
                openPart(parseHeaderLines(QByteArrayView(buffer_).first(end)));
                buffer_.remove(0, end + 4);
                state_ = State::Data;
                break;
            }
            case State::Data: {
                const qsizetype at = buffer_.indexOf(delimiter_);
                if (at < 0) {
                    const qsizetype safe = buffer_.size() - (delimiter_.size() - 1);
                    if (safe > 0) {
                        addData(QByteArrayView(buffer_).first(safe));
                        buffer_.remove(0, safe);
                    }
                    return;
                }
                addData(QByteArrayView(buffer_).first(at));
                closePart();
                buffer_.remove(0, at + delimiter_.size());
                state_ = State::AfterDelimiter;
                break;
            }
            case State::Epilogue:
                buffer_.clear();
                return;
            }
        }
    }

    void keepTail()
    {
        const qsizetype drop = buffer_.size() - (delimiter_.size() - 1);
        if (drop > 0)
            buffer_.remove(0, drop);
    }

    void openPart(HttpHeaders headers)
    {
        part_.emplace();
        partHash_.reset();
        const QByteArray disposition = findHeader(headers, "Content-Disposition").value_or(QByteArray());
        part_->name = parameter(disposition, "name").value_or(QByteArray());
        part_->fileName = parameter(disposition, "filename").value_or(QByteArray());
        part_->contentType = findHeader(headers, "Content-Type").value_or(QByteArray());
        part_->headers = std::move(headers);
    }

    void addData(QByteArrayView bytes)
    {
        if (!part_ || bytes.isEmpty())
            return;
        partHash_.addData(bytes);
        part_->size += bytes.size();
        if (part_->dataKept) {
            if (part_->size <= FakeHttpServer::kPartDataLimit) {
                part_->data.append(bytes);
            } else {
                part_->dataKept = false;
                part_->data = QByteArray();
            }
        }
    }

    void closePart()
    {
        part_->sha256 = partHash_.result().toHex();
        parts_.push_back(std::move(*part_));
        part_.reset();
    }

    QByteArray delimiter_;
    QByteArray buffer_;
    State state_ = State::Preamble;
    std::optional<FakeHttpServer::Part> part_;
    QCryptographicHash partHash_{QCryptographicHash::Sha256};
    std::vector<FakeHttpServer::Part> parts_;
};

}  // namespace

// Plain connections are taken as they come; with TLS on, QSslServer makes the
// handshake and hands over the encrypted socket once it is done.
class FakeHttpServer::Server : public QSslServer {
public:
    explicit Server(FakeHttpServer* owner) : QSslServer(owner), owner_(owner)
    {
        // QSslServer queues a connection once its handshake is done.
        connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                owner_->adopt(socket);
        });
    }

    bool tls = false;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (tls && owner_->mode_ == Mode::Normal)
            QSslServer::incomingConnection(descriptor);
        else
            owner_->accept(descriptor);
    }

private:
    FakeHttpServer* owner_;
};

// One accepted connection: reads requests one after the other and answers them.
class FakeHttpServer::Connection {
public:
    Connection(FakeHttpServer* owner, QTcpSocket* socket) : owner_(owner), socket_(socket)
    {
        // Let the kernel hold what we have not read yet rather than our heap.
        socket_->setReadBufferSize(4 * kReadChunk);
        QObject::connect(socket_, &QTcpSocket::readyRead, &context_, [this] { readSome(); });
        QObject::connect(socket_, &QTcpSocket::disconnected, &context_, [this] { close(); });
        QTimer::singleShot(0, &context_, [this] { readSome(); });
    }

    ~Connection()
    {
        if (socket_) {
            socket_->disconnect();
            socket_->abort();
            socket_->deleteLater();
        }
    }

private:
    enum class State { Head, Body, Answering, Closed };

    void readSome()
    {
        while (state_ != State::Answering && state_ != State::Closed && socket_->bytesAvailable() > 0) {
            const QByteArray bytes = socket_->read(kReadChunk);
            if (bytes.isEmpty())
                break;
            take(bytes);
        }
    }

    // Feeds bytes read from the socket to the request being read.
    void take(QByteArrayView bytes)
    {
        while (!bytes.isEmpty() && state_ != State::Closed) {
            if (state_ == State::Answering) {
                pending_.append(bytes);  // the next request of a pipelining client
                return;
            }
            if (state_ == State::Head) {
                head_.append(bytes);
                bytes = {};
                const qsizetype end = head_.indexOf("\r\n\r\n");
                if (end < 0) {
                    if (head_.size() > kMaxHeadSize)
                        close();
                    return;
                }
                const QByteArray rest = head_.mid(end + 4);
                head_.truncate(end);
                startRequest();
                if (state_ == State::Body)
                    takeBody(rest);
                else if (state_ == State::Answering)
                    pending_.append(rest);
                continue;
            }
            takeBody(bytes);
            bytes = {};
        }
    }

    void startRequest()
    {
        request_ = Request();
        const qsizetype lineEnd = head_.indexOf("\r\n");
        const QList<QByteArray> requestLine = head_.left(lineEnd < 0 ? head_.size() : lineEnd).split(' ');
        if (requestLine.size() < 3) {
            close();
            return;
        }
        request_.method = requestLine[0];
        request_.target = requestLine[1];
        const qsizetype question = request_.target.indexOf('?');
        const QByteArray rawPath = question < 0 ? request_.target : request_.target.left(question);
        request_.rawQuery = question < 0 ? QByteArray() : request_.target.mid(question + 1);
        request_.path = QUrl::fromPercentEncoding(rawPath);
        request_.headers = lineEnd < 0 ? HttpHeaders() : parseHeaderLines(QByteArrayView(head_).sliced(lineEnd + 2));
        head_.clear();

        const QByteArray connection = request_.header("Connection").value_or(QByteArray()).toLower();
        keepAlive_ = !connection.contains("close") && requestLine[2] == "HTTP/1.1";

        digest_.emplace(owner_->keepBodyLimit_, owner_->digestBodies_);
        multipart_.reset();
        const QByteArray type = request_.header("Content-Type").value_or(QByteArray());
        if (owner_->digestBodies_ && type.trimmed().toLower().startsWith("multipart/form-data")) {
            if (const auto boundary = parameter(type, "boundary"); boundary && !boundary->isEmpty())
                multipart_.emplace(*boundary);
        }

        request_.chunked = request_.header("Transfer-Encoding").value_or(QByteArray()).toLower().contains("chunked");
        remaining_ = request_.chunked ? 0 : request_.header("Content-Length").value_or("0").trimmed().toLongLong();
        chunkState_ = ChunkState::Size;
        chunkLine_.clear();

        const bool hasBody = request_.chunked || remaining_ > 0;
        if (hasBody && request_.header("Expect").value_or(QByteArray()).toLower() == "100-continue")
            socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
        state_ = State::Body;
        if (!hasBody)
            endRequest();
    }

    void addBody(QByteArrayView bytes)
    {
        digest_->add(bytes);
        if (multipart_)
            multipart_->feed(bytes);
    }

    void takeBody(QByteArrayView bytes)
    {
        if (!request_.chunked) {
            const qint64 n = std::min<qint64>(remaining_, bytes.size());
            addBody(bytes.first(n));
            remaining_ -= n;
            if (remaining_ == 0) {
                endRequest();
                if (n < bytes.size())
                    take(bytes.sliced(n));
            }
            return;
        }
        while (!bytes.isEmpty() && state_ == State::Body) {
            switch (chunkState_) {
            case ChunkState::Size:
            case ChunkState::Trailer: {
                const qsizetype newline = bytes.indexOf('\n');
                if (newline < 0) {
                    chunkLine_.append(bytes);
                    bytes = {};
                    if (chunkLine_.size() > kMaxHeadSize)
                        close();
                    break;
                }
                chunkLine_.append(bytes.first(newline + 1));
                bytes = bytes.sliced(newline + 1);
                const QByteArray line = chunkLine_.trimmed();
                chunkLine_.clear();
                if (chunkState_ == ChunkState::Trailer) {
                    if (line.isEmpty()) {
                        endRequest();
                        if (!bytes.isEmpty())
                            take(bytes);
                        return;
                    }
                    break;
                }
                bool ok = false;
                remaining_ = line.left(line.indexOf(';') < 0 ? line.size() : line.indexOf(';')).toLongLong(&ok, 16);
                if (!ok) {
                    close();
                    return;
                }
                chunkState_ = remaining_ == 0 ? ChunkState::Trailer : ChunkState::Data;
                break;
            }
            case ChunkState::Data: {
                const qint64 n = std::min<qint64>(remaining_, bytes.size());
                addBody(bytes.first(n));
                remaining_ -= n;
                bytes = bytes.sliced(n);
                if (remaining_ == 0)
                    chunkState_ = ChunkState::DataEnd;
                break;
            }
            case ChunkState::DataEnd: {
                const qsizetype newline = bytes.indexOf('\n');
                if (newline < 0) {
                    bytes = {};
                    break;
                }
                bytes = bytes.sliced(newline + 1);
                chunkState_ = ChunkState::Size;
                break;
            }
            }
        }
    }

    void endRequest()
    {
        request_.bodySize = digest_->size();
        request_.bodySha256 = digest_->sha256();
        request_.bodyKept = digest_->kept();
        request_.body = digest_->data();
        if (multipart_)
            request_.parts = multipart_->finish();
        digest_.reset();
        multipart_.reset();
        state_ = State::Answering;

        reply_ = owner_->replyFor(request_);
        owner_->record(std::move(request_));
        request_ = Request();
        if (reply_.neverAnswer)
            return;
        // Always answer from the event loop: the bytes read after this request
        // are set aside first, and answering never re-enters the reading.
        QTimer::singleShot(reply_.delay, &context_, [this] { answer(); });
    }

    void answer()
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply_.status) + ' ' + reasonPhrase(reply_.status) + "\r\n";
        for (const auto& [name, value] : reply_.headers)
            head += name + ": " + value + "\r\n";
        if (reply_.closeDelimited)
            keepAlive_ = false;
        else if (!findHeader(reply_.headers, "Content-Length"))
            head += "Content-Length: " + QByteArray::number(reply_.body.size()) + "\r\n";
        if (!findHeader(reply_.headers, "Connection"))
            head += keepAlive_ ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
        head += "\r\n";
        socket_->write(head);
        sent_ = 0;
        if (reply_.chunkSize <= 0) {
            socket_->write(reply_.body);
            sent_ = reply_.body.size();
            answered();
        } else {
            sendPiece();
        }
    }

    void sendPiece()
    {
        if (sent_ >= reply_.body.size()) {
            answered();
            return;
        }
        QTimer::singleShot(reply_.chunkInterval, &context_, [this] {
            const QByteArray piece = reply_.body.mid(sent_, reply_.chunkSize);
            socket_->write(piece);
            sent_ += piece.size();
            sendPiece();
        });
    }

    void answered()
    {
        if (!keepAlive_) {
            socket_->disconnectFromHost();
            return;
        }
        state_ = State::Head;
        const QByteArray next = std::exchange(pending_, QByteArray());
        if (!next.isEmpty())
            take(next);
        readSome();
    }

    void close()
    {
        if (state_ == State::Closed)
            return;
        state_ = State::Closed;
        FakeHttpServer* owner = owner_;
        Connection* self = this;
        QTimer::singleShot(0, owner, [owner, self] { owner->dropConnection(self); });
    }

    enum class ChunkState { Size, Data, DataEnd, Trailer };

    FakeHttpServer* owner_;
    QObject context_;  // receiver of every signal and timer of this connection
    QPointer<QTcpSocket> socket_;
    State state_ = State::Head;
    QByteArray head_;
    QByteArray pending_;
    Request request_;
    bool keepAlive_ = true;
    qint64 remaining_ = 0;
    ChunkState chunkState_ = ChunkState::Size;
    QByteArray chunkLine_;
    std::optional<BodyDigest> digest_;
    std::optional<MultipartParser> multipart_;
    Reply reply_;
    qsizetype sent_ = 0;
};

FakeHttpServer::Reply FakeHttpServer::Reply::json(const nlohmann::ordered_json& value, int status)
{
    Reply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = QByteArray::fromStdString(value.dump());
    return reply;
}

FakeHttpServer::Reply FakeHttpServer::Reply::text(const QByteArray& body, int status, const QByteArray& contentType)
{
    Reply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", contentType}};
    reply.body = body;
    return reply;
}

std::optional<QString> FakeHttpServer::Request::queryValue(const QString& key) const
{
    for (const QByteArray& pair : rawQuery.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray name = eq < 0 ? pair : pair.left(eq);
        if (QUrl::fromPercentEncoding(name) == key)
            return QUrl::fromPercentEncoding(eq < 0 ? QByteArray() : pair.mid(eq + 1));
    }
    return std::nullopt;
}

nlohmann::ordered_json FakeHttpServer::Request::json() const
{
    return nlohmann::ordered_json::parse(body.cbegin(), body.cend());
}

FakeHttpServer::FakeHttpServer(QObject* parent) : QObject(parent), server_(new Server(this))
{
    defaultReply_.status = 404;
}

FakeHttpServer::~FakeHttpServer()
{
    connections_.clear();
    for (int descriptor : unreadDescriptors_)
        ::close(descriptor);
}

bool FakeHttpServer::listen()
{
    return server_->listen(QHostAddress::LocalHost, 0);
}

bool FakeHttpServer::listen(const QHostAddress& address, quint16 port)
{
    return server_->listen(address, port);
}

quint16 FakeHttpServer::port() const
{
    return server_->serverPort();
}

QUrl FakeHttpServer::url(const QString& pathAndQuery) const
{
    const QLatin1String scheme(server_->tls ? "https" : "http");
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port()).arg(pathAndQuery));
}

void FakeHttpServer::useTls(const QSslCertificate& certificate, const QSslKey& key)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients show no certificate
    server_->setSslConfiguration(configuration);
    server_->tls = true;
}

void FakeHttpServer::setReply(const QByteArray& method, const QString& path, const Reply& reply)
{
    replies_.insert(method.toUpper() + ' ' + path.toUtf8(), reply);
}

void FakeHttpServer::setDefaultReply(const Reply& reply)
{
    defaultReply_ = reply;
}

void FakeHttpServer::setMode(Mode mode)
{
    mode_ = mode;
    if (mode == Mode::NeverRead && server_->isListening()) {
        // Connections made from now on inherit a tiny receive buffer from the
        // listening socket, so an unread upload stalls after a few kilobytes.
        const int size = 4096;
        ::setsockopt(int(server_->socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
}

void FakeHttpServer::setKeepBodyLimit(qint64 bytes)
{
    keepBodyLimit_ = bytes;
}

void FakeHttpServer::setDigestBodies(bool on)
{
    digestBodies_ = on;
}

std::vector<FakeHttpServer::Request> FakeHttpServer::requests() const
{
    QMutexLocker lock(&mutex_);
    return requests_;
}

int FakeHttpServer::requestCount() const
{
    QMutexLocker lock(&mutex_);
    return int(requests_.size());
}

void FakeHttpServer::clearRequests()
{
    QMutexLocker lock(&mutex_);
    requests_.clear();
}

int FakeHttpServer::connectionCount() const
{
    QMutexLocker lock(&mutex_);
    return connectionCount_;
}

bool FakeHttpServer::waitForRequests(int count, std::chrono::milliseconds timeout) const
{
    const QDeadlineTimer deadline(timeout);
    while (requestCount() < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void FakeHttpServer::accept(qintptr descriptor)
{
    {
        QMutexLocker lock(&mutex_);
        ++connectionCount_;
    }
    if (mode_ == Mode::NeverRead) {
        unreadDescriptors_.push_back(int(descriptor));
        return;
    }
    auto* socket = new QTcpSocket(server_);
    socket->setSocketDescriptor(descriptor);
    connections_.push_back(std::make_unique<Connection>(this, socket));
}

void FakeHttpServer::adopt(QTcpSocket* socket)
{
    {
        QMutexLocker lock(&mutex_);
        ++connectionCount_;
    }
    connections_.push_back(std::make_unique<Connection>(this, socket));
}

void FakeHttpServer::setHandler(const QByteArray& method, const QString& path, Handler handler)
{
    handlers_.insert(method.toUpper() + ' ' + path.toUtf8(), std::move(handler));
}

FakeHttpServer::Reply FakeHttpServer::replyFor(const Request& request) const
{
    if (const auto handler = handlers_.constFind(request.method.toUpper() + ' ' + request.path.toUtf8());
        handler != handlers_.cend())
        return (*handler)(request);
    const auto it = replies_.constFind(request.method.toUpper() + ' ' + request.path.toUtf8());
    return it == replies_.cend() ? defaultReply_ : *it;
}

void FakeHttpServer::record(Request request)
{
    QMutexLocker lock(&mutex_);
    requests_.push_back(std::move(request));
}

void FakeHttpServer::dropConnection(Connection* connection)
{
    std::erase_if(connections_, [connection](const auto& c) { return c.get() == connection; });
}
