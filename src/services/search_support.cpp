#include "services/search_support.h"

#include "utils/bounded_json.h"

#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

std::optional<int> SearchSupport::Outcome::status() const
{
    if (reply.statusCode == 0)
        return std::nullopt;
    return reply.statusCode;
}

QString SearchSupport::Outcome::transportPart() const
{
    if (!transportFailure && reply.statusCode != 0)
        return QStringLiteral("refus du service");
    return SearchSupport::transportPart(transportFailure);
}

QCoro::Task<SearchSupport::Outcome> SearchSupport::fetch(HttpClient& http, HttpRequest request)
{
    Outcome outcome;
    if (!request.maxResponseBytes)
        request.maxResponseBytes = kMaxReplyBytes;
    try {
        outcome.reply = co_await http.send(std::move(request));
    } catch (const HttpException& e) {
        outcome.transportFailure = e.kind();
    }
    co_return outcome;
}

QCoro::Task<std::optional<ordered_json>> SearchSupport::readJson(const HttpResponse& reply)
{
    co_return co_await BoundedJson::parseInBackground(reply.body);
}

QString SearchSupport::transportPart(std::optional<HttpException::Kind> kind)
{
    using Kind = HttpException::Kind;
    if (!kind)
        return QStringLiteral("refus du service");
    switch (*kind) {
    case Kind::ConnectTimeout:
    case Kind::SendTimeout:
    case Kind::ReceiveTimeout:
    case Kind::TotalTimeout:
        return QStringLiteral("délai dépassé");
    default:
        // The kind's own text: it never holds the address or its key.
        return QString::fromUtf8(HttpException::describe(*kind));
    }
}

void SearchSupport::setTimeouts(HttpRequest& request, std::optional<std::chrono::milliseconds> send,
                                std::chrono::milliseconds receive, std::optional<std::chrono::milliseconds> override)
{
    request.sendTimeout = override ? override : send;
    request.receiveTimeout = override ? *override : receive;
}

bool SearchSupport::isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString SearchSupport::text(const ordered_json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    return QString::fromStdString(it->get_ref<const std::string&>());
}

const ordered_json& SearchSupport::object(const ordered_json& object, const char* key)
{
    static const ordered_json empty = ordered_json::object();
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return empty;
    it->get_ref<const ordered_json::object_t&>();  // throws unless an object
    return *it;
}

const ordered_json* SearchSupport::list(const ordered_json& reply, const char* key)
{
    if (!reply.is_object())
        return nullptr;
    const auto it = reply.find(key);
    if (it == reply.end() || it->is_null())
        return nullptr;
    it->get_ref<const ordered_json::array_t&>();  // throws unless a list
    return &*it;
}

QString SearchSupport::statusPart(std::optional<int> status)
{
    if (!status)
        return {};
    return QStringLiteral(" (code %1)").arg(*status);
}

QString SearchSupport::keysLocation() { return QStringLiteral("les réglages de l'application (VT_SETTINGS_FILE)"); }
