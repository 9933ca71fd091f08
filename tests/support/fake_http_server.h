#pragma once

#include "platform/http_headers.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSslCertificate;
class QSslKey;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 (port chosen by the system) for tests.
// It answers each request from a script (method + path → Reply) and records
// every request it has read whole. Bodies are taken in as they arrive, with
// Content-Length or chunked framing: only their size and SHA-256 are always
// kept, the bytes themselves only up to keepBodyLimit(); multipart/form-data
// bodies are split into parts on the fly, each recorded with its name, file
// name, content type, size, SHA-256 and, when small, its bytes. A body of
// hundreds of megabytes therefore never sits in memory.
//
// Connections are kept alive between requests unless the client asks to
// close. "Expect: 100-continue" is answered. With useTls() it speaks HTTPS
// (see support/test_tls.h for a certificate that clients can be told to trust).
//
// Stalls for time-out tests:
//  - setMode(Mode::NeverRead): new connections are accepted but never read
//    (their receive buffer is kept small, so a client's upload stops);
//  - Reply::neverAnswer: the request is read whole and never answered;
//  - Reply::delay / chunkSize + chunkInterval: a late or slow answer.
// For a port where connecting itself hangs, see FullBacklogListener.
//
// Normally used from the test's thread. The recorded requests may be read
// from another thread (the benchmark runs the server in its own thread);
// configure it before moving it there.
class FakeHttpServer : public QObject {
public:
    struct Reply {
        int status = 200;
        HttpHeaders headers;                       // Content-Length is added when absent
        QByteArray body;
        std::chrono::milliseconds delay{0};        // wait this long before answering
        qsizetype chunkSize = 0;                   // > 0: send the body in pieces of this size…
        std::chrono::milliseconds chunkInterval{0};  // …with this pause before each piece
        bool neverAnswer = false;                  // read the request and keep silent
        bool closeDelimited = false;               // no Content-Length: the body ends when
                                                   // the connection closes

        static Reply json(const nlohmann::ordered_json& value, int status = 200);
        static Reply text(const QByteArray& body, int status = 200,
                          const QByteArray& contentType = "text/plain; charset=utf-8");
    };

    struct Part {
        QByteArray name;
        QByteArray fileName;
        QByteArray contentType;
        HttpHeaders headers;
        qint64 size = 0;
        QByteArray sha256;  // lower-case hexadecimal
        QByteArray data;    // the bytes, when dataKept
        bool dataKept = true;
    };

    struct Request {
        QByteArray method;
        QByteArray target;   // as on the request line
        QString path;        // decoded path, without the query
        QByteArray rawQuery; // the query as sent, without "?"
        HttpHeaders headers;
        bool chunked = false;
        qint64 bodySize = 0;
        QByteArray bodySha256;  // lower-case hexadecimal
        QByteArray body;        // the bytes, when bodyKept
        bool bodyKept = true;
        std::vector<Part> parts;  // multipart/form-data bodies only

        std::optional<QByteArray> header(QByteArrayView name) const { return findHeader(headers, name); }
        // The first value of `key` in the query, percent-decoded ("+" stays "+").
        std::optional<QString> queryValue(const QString& key) const;
        nlohmann::ordered_json json() const;
    };

    enum class Mode { Normal, NeverRead };

    explicit FakeHttpServer(QObject* parent = nullptr);
    ~FakeHttpServer() override;

    bool listen();
    // Another address: only for a network namespace that a test made itself.
    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const;
    // Serve HTTPS with this certificate and key (call before the first connection).
    void useTls(const QSslCertificate& certificate, const QSslKey& key);
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;

    void setReply(const QByteArray& method, const QString& path, const Reply& reply);
    // A reply made for each request (over any setReply for that path), for
    // scripts that depend on the request or on how many came before.
    using Handler = std::function<Reply(const Request& request)>;
    void setHandler(const QByteArray& method, const QString& path, Handler handler);
    void setDefaultReply(const Reply& reply);  // for unscripted requests; 404 by default
    void setMode(Mode mode);
    void setKeepBodyLimit(qint64 bytes);       // 1 MiB by default
    // Off: bodies are only counted (no SHA-256, no parts), for throughput tests.
    void setDigestBodies(bool on);
    static constexpr qint64 kPartDataLimit = 64 * 1024;  // part bytes kept up to this size

    std::vector<Request> requests() const;
    int requestCount() const;
    void clearRequests();
    // Connections accepted so far (in every mode).
    int connectionCount() const;
    // Runs the event loop until `count` requests were recorded; false on time-out.
    bool waitForRequests(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    class Connection;
    class Server;
    friend class Connection;
    friend class Server;

    void accept(qintptr descriptor);
    void adopt(QTcpSocket* socket);  // a TLS connection, once its handshake is done
    Reply replyFor(const Request& request) const;
    void record(Request request);
    void dropConnection(Connection* connection);

    Server* server_;
    Mode mode_ = Mode::Normal;
    qint64 keepBodyLimit_ = 1024 * 1024;
    bool digestBodies_ = true;
    QHash<QByteArray, Reply> replies_;
    QHash<QByteArray, Handler> handlers_;
    Reply defaultReply_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<int> unreadDescriptors_;

    mutable QMutex mutex_;  // guards the members below
    std::vector<Request> requests_;
    int connectionCount_ = 0;
};
