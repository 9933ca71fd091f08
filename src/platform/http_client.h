#pragma once

#include "platform/http_exception.h"
#include "platform/http_request.h"
#include "platform/http_response.h"

#include <QObject>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <set>

// The default time-outs of an HttpClient (zero: no limit); see below.
struct HttpTimeouts {
    std::chrono::milliseconds connect{0};
    std::chrono::milliseconds send{0};
    std::chrono::milliseconds receive{0};
    std::chrono::milliseconds total{0};
};

// The application's HTTP client (HTTP/1.1 over libcurl, driven by the event
// loop of the client's thread). It never uses a proxy (players sit on the
// local network), never keeps cookies, follows redirects only when a request
// asks for it, and never sends a request twice by itself: each request has a
// connection of its own, and a connection that breaks fails the request.
//
//     HttpClient client({.connect = 5s, .send = 600s, .receive = 8s});
//     HttpRequest request = HttpRequest::post(url);
//     request.setJsonBody({{"action", "play"}});
//     HttpResponse reply = co_await client.send(std::move(request));
//     if (!reply.isSuccess()) ...   // a status outside 200–299 is not an exception
//
// send() throws HttpException when no complete reply came (time-out, refused
// connection, cancellation, …). Time-outs, in the order they apply:
//  - connect: from send() until the connection is made (marked by the request
//    or its first body bytes going out, or by any reply);
//  - send: from the connection until the last byte of the body is sent (for a
//    request without a body this phase ends at once);
//  - receive: from then on, the longest wait for the reply's next piece
//    (headers or body data); every piece restarts it;
//  - total: from send() to the end of the reply, whatever comes in between
//    (for each request of a redirect chain).
// Time-outs are measured with precise timers; zero means no limit. Requests
// run independently; any number may be in flight at once. A client and its
// requests belong to the thread that made the client; the upload progress
// callback runs there too, as the body goes out, and never after send() has
// ended. It may cancel the request (through its token) but must not destroy
// the client.
//
// Destroying the client (or cancelAll()) aborts its requests in flight: each
// awaiting coroutine resumes later from the event loop with HttpException
// Cancelled. No coroutine is left suspended and nothing touches the destroyed
// client.
class HttpClient : public QObject {
public:
    using Timeouts = HttpTimeouts;

    explicit HttpClient(Timeouts defaults = {}, QObject* parent = nullptr);
    ~HttpClient() override;

    const Timeouts& defaultTimeouts() const { return defaults_; }
    void setDefaultTimeouts(const Timeouts& defaults) { defaults_ = defaults; }

    // Sends the request and waits for the whole reply. A file of a multipart
    // body that cannot be opened fails at once with LocalFile (so does one cut
    // short while it is sent); a token already cancelled fails at once with
    // Cancelled.
    QCoro::Task<HttpResponse> send(HttpRequest request);

    // A GET of `url` with the given header fields and the default settings.
    QCoro::Task<HttpResponse> get(const QUrl& url, const HttpHeaders& headers = {});

    // Aborts every request in flight (each ends with Cancelled).
    void cancelAll();
    int requestsInFlight() const { return int(inFlight_.size()); }

private:
    struct Driver;
    struct Exchange;

    // One request and its reply, without following redirects.
    QCoro::Task<HttpResponse> transfer(const HttpRequest& request);

    std::unique_ptr<Driver> driver_;
    Timeouts defaults_;
    std::set<std::shared_ptr<Exchange>> inFlight_;
};
