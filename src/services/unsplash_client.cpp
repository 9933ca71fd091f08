#include "services/unsplash_client.h"

#include "services/search_support.h"

#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {
int portOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}
}  // namespace

UnsplashApiException::UnsplashApiException(const QString& message) : std::runtime_error(message.toStdString()) {}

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
