#include "services/unsplash_client.h"

#include "config/api_keys.h"
#include "config/endpoints.h"
#include "services/search_support.h"

#include <nlohmann/json.hpp>

using nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {
int portOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}
}  // namespace

UnsplashApiException::UnsplashApiException(const QString& message) : std::runtime_error(message.toStdString()) {}

QCoro::Task<QList<UnsplashPhoto>> UnsplashClient::search(QString query)
{
    query = query.trimmed();
    if (query.isEmpty())
        co_return QList<UnsplashPhoto>();
    HttpRequest request = HttpRequest::get(QUrl(Endpoints::unsplashBase() + QStringLiteral("/search/photos")));
    request.addQuery(QStringLiteral("query"), query).addQuery(QStringLiteral("per_page"), QStringLiteral("24"));
    request.addHeader("Authorization", authorization(ApiKeys::unsplashAccessKey()));
    SearchSupport::setTimeouts(request, 10s, 10s, timeoutOverride_);
    const SearchSupport::Outcome outcome = co_await SearchSupport::fetch(http_, std::move(request));
    if (!outcome.ok())
        throw UnsplashApiException(searchFailureMessage(outcome.status(), outcome.transportPart()));
    const std::optional<ordered_json> reply = co_await SearchSupport::readJson(outcome.reply);
    if (!reply)
        throw UnsplashApiException(searchFailureMessage(std::nullopt, SearchSupport::unreadablePart()));
    co_return parsePhotos(*reply);
}

QCoro::Task<QByteArray> UnsplashClient::fetchPicture(QString address, std::optional<std::chrono::milliseconds> send,
                                                     std::chrono::milliseconds receive, qint64 maxBytes)
{
    const QUrl url(address);
    if (!SearchSupport::isWebAddress(url))
        throw UnsplashApiException(downloadFailureMessage(QStringLiteral("adresse invalide")));
    HttpRequest request = HttpRequest::get(url);
    request.followRedirects = true;
    request.maxResponseBytes = maxBytes;
    SearchSupport::setTimeouts(request, send, receive, timeoutOverride_);
    const SearchSupport::Outcome outcome = co_await SearchSupport::fetch(http_, std::move(request));
    if (!outcome.ok())
        throw UnsplashApiException(downloadFailureMessage(outcome.transportPart()));
    co_return outcome.reply.body;
}

QCoro::Task<QByteArray> UnsplashClient::downloadBytes(UnsplashPhoto photo)
{
    return fetchPicture(photo.url(), std::nullopt, 20s, kMaxPhotoBytes);
}

QCoro::Task<QByteArray> UnsplashClient::thumbnailBytes(UnsplashPhoto photo)
{
    return fetchPicture(photo.thumb(), 10s, 10s, kMaxThumbnailBytes);
}

QCoro::Task<void> UnsplashClient::notifyDownload(UnsplashPhoto photo)
{
    const QUrl location(photo.downloadLocation());
    if (photo.downloadLocation().isEmpty() || !SearchSupport::isWebAddress(location))
        co_return;
    HttpRequest request = HttpRequest::get(location);
    if (sameOrigin(location, QUrl(Endpoints::unsplashBase())))
        request.addHeader("Authorization", authorization(ApiKeys::unsplashAccessKey()));
    SearchSupport::setTimeouts(request, 8s, 8s, timeoutOverride_);
    try {
        co_await SearchSupport::fetch(http_, std::move(request));
    } catch (const std::exception&) {
        // The report is a courtesy to the service: nothing to tell the operator.
    }
}

QList<UnsplashPhoto> UnsplashClient::parsePhotos(const ordered_json& reply)
{
    QList<UnsplashPhoto> photos;
    const ordered_json* list = SearchSupport::list(reply, "results");
    if (!list)
        return photos;
    for (const ordered_json& entry : *list) {
        if (!entry.is_object())
            continue;
        const ordered_json& urls = SearchSupport::object(entry, "urls");
        const ordered_json& links = SearchSupport::object(entry, "links");
        const auto regular = urls.find("regular");
        const QString url = regular != urls.end() && !regular->is_null() ? SearchSupport::text(urls, "regular")
                                                                         : SearchSupport::text(urls, "full");
        UnsplashPhoto photo(SearchSupport::text(entry, "id"), SearchSupport::text(urls, "thumb"), url,
                            SearchSupport::text(links, "download_location"),
                            SearchSupport::text(entry, "alt_description").trimmed());
        if (!photo.id().isEmpty() && !photo.thumb().isEmpty() && !photo.url().isEmpty())
            photos.append(std::move(photo));
    }
    return photos;
}

QByteArray UnsplashClient::authorization(const QString& accessKey)
{
    return QByteArrayLiteral("Client-ID ") + accessKey.toUtf8();
}

bool UnsplashClient::sameOrigin(const QUrl& address, const QUrl& base)
{
    if (!address.isValid() || !base.isValid() || address.host().isEmpty())
        return false;
    return address.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0
        && address.host().compare(base.host(), Qt::CaseInsensitive) == 0 && portOf(address) == portOf(base);
}

QString UnsplashClient::searchFailureMessage(std::optional<int> status, const QString& transport)
{
    return QStringLiteral("Recherche impossible") + SearchSupport::statusPart(status) + QStringLiteral(" : ") + transport
        + QStringLiteral(". Vérifiez la clé Unsplash dans ") + SearchSupport::keysLocation() + QLatin1Char('.');
}

QString UnsplashClient::downloadFailureMessage(const QString& transport)
{
    return QStringLiteral("Téléchargement de la photo impossible : ") + transport + QLatin1Char('.');
}
