#pragma once

#include "support/fake_http_server.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <vector>

// The maker's web service faked on 127.0.0.1 over HTTPS with the test
// certificate (trusted by the process), and the web-service host setting
// pointed at it while the object lives. Endpoints are named by their path
// under /wp-json/vorlane/v1 ("/meta/status"); unscripted ones answer 404.
class FakeWebService {
public:
    using Json = nlohmann::ordered_json;
    using Reply = FakeHttpServer::Reply;
    using Request = FakeHttpServer::Request;

    FakeWebService();
    ~FakeWebService();
    FakeWebService(const FakeWebService&) = delete;
    FakeWebService& operator=(const FakeWebService&) = delete;

    FakeHttpServer& server() { return server_; }
    // "127.0.0.1:port": the host name that the French texts show.
    QString host() const;

    void reply(const QString& endpoint, const Json& body, int status = 200);
    void reply(const QString& endpoint, const Reply& reply);
    void handle(const QString& endpoint, FakeHttpServer::Handler handler);
    // The endpoint answers after `delay` (a slow service).
    void replyLate(const QString& endpoint, const Json& body, std::chrono::milliseconds delay);

    // The requests made so far to `endpoint`, in order, and their JSON bodies.
    std::vector<Request> requests(const QString& endpoint) const;
    int count(const QString& endpoint) const;
    std::vector<Json> bodies(const QString& endpoint) const;
    // Waits (running the event loop) until `endpoint` got `n` requests.
    bool waitForCount(const QString& endpoint, int n, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

    static QString path(const QString& endpoint);

private:
    FakeHttpServer server_;
};
