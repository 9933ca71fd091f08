#include "support/fake_web_service.h"

#include "config/app_config.h"
#include "support/coro_test_helpers.h"
#include "support/test_tls.h"

FakeWebService::FakeWebService()
{
    test_tls::trustAuthority();
    server_.useTls(test_tls::serverCertificate(), test_tls::serverKey());
    server_.listen();
    AppConfig::setOverride(QStringLiteral("web_service_host"), QStringLiteral("https://") + host());
}

FakeWebService::~FakeWebService()
{
    AppConfig::setOverride(QStringLiteral("web_service_host"), QString());
}

QString FakeWebService::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(server_.port());
}

QString FakeWebService::path(const QString& endpoint)
{
    return QStringLiteral("/wp-json/vorlane/v1") + endpoint;
}

void FakeWebService::reply(const QString& endpoint, const Json& body, int status)
{
    server_.setReply("POST", path(endpoint), Reply::json(body, status));
}

void FakeWebService::reply(const QString& endpoint, const Reply& reply)
{
    server_.setReply("POST", path(endpoint), reply);
}

void FakeWebService::handle(const QString& endpoint, FakeHttpServer::Handler handler)
{
    server_.setHandler("POST", path(endpoint), std::move(handler));
}

void FakeWebService::replyLate(const QString& endpoint, const Json& body, std::chrono::milliseconds delay)
{
    Reply late = Reply::json(body);
    late.delay = delay;
    reply(endpoint, late);
}

std::vector<FakeWebService::Request> FakeWebService::requests(const QString& endpoint) const
{
    std::vector<Request> matching;
    for (Request& request : server_.requests()) {
        if (request.path == path(endpoint))
            matching.push_back(std::move(request));
    }
    return matching;
}

int FakeWebService::count(const QString& endpoint) const
{
    return int(requests(endpoint).size());
}

std::vector<FakeWebService::Json> FakeWebService::bodies(const QString& endpoint) const
{
    std::vector<Json> result;
    for (const Request& request : requests(endpoint))
        result.push_back(request.json());
    return result;
}

bool FakeWebService::waitForCount(const QString& endpoint, int n, std::chrono::milliseconds limit) const
{
    return waitUntil([&] { return count(endpoint) >= n; }, limit);
}
