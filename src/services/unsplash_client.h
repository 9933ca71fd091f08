#pragma once

#include "models/unsplash_photo.h"

#include "platform/http_client.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <nlohmann/json_fwd.hpp>
#include <chrono>
#include <optional>
#include <stdexcept>

// Failure of UnsplashClient; what() is the French message.
class UnsplashApiException : public std::runtime_error {
public:
    explicit UnsplashApiException(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Stock photos (Unsplash): search, download, and the report of a photo's use.
class UnsplashClient {
public:
    // The largest picture and thumbnail fetched; a longer reply is a failure.
    static constexpr qint64 kMaxPhotoBytes = 40 * 1024 * 1024;
    static constexpr qint64 kMaxThumbnailBytes = 4 * 1024 * 1024;

    UnsplashClient() = default;

    // Up to 24 photos matching the query; none, without a request, for a
    // blank query.
    QCoro::Task<QList<UnsplashPhoto>> search(QString query);
    // The bytes of the photo's picture (empty when the reply has none). Only
    // http and https addresses are fetched.
    QCoro::Task<QByteArray> downloadBytes(UnsplashPhoto photo);
    // The bytes of the photo's small image, for a thumbnail (no access key).
    QCoro::Task<QByteArray> thumbnailBytes(UnsplashPhoto photo);
    // Reports the photo's use to the service; never fails. The access key
    // goes only to the service's own address.
    QCoro::Task<void> notifyDownload(UnsplashPhoto photo);

    // The photos of a search reply, in reply order, without those that lack
    // an id, a thumbnail or a picture address.
    static QList<UnsplashPhoto> parsePhotos(const nlohmann::ordered_json& reply);
    // "Client-ID " + the access key.
    static QByteArray authorization(const QString& accessKey);
    // Whether address has the scheme, host and port of base: only such
    // addresses receive the access key.
    static bool sameOrigin(const QUrl& address, const QUrl& base);

    static QString searchFailureMessage(std::optional<int> status, const QString& transport);
    static QString downloadFailureMessage(const QString& transport);

    // Tests: every send and receive time-out of the calls becomes `timeout`.
    void overrideTimeouts(std::chrono::milliseconds timeout) { timeoutOverride_ = timeout; }

private:
    QCoro::Task<QByteArray> fetchPicture(QString address, std::optional<std::chrono::milliseconds> send,
                                         std::chrono::milliseconds receive, qint64 maxBytes);

    HttpClient http_;
    std::optional<std::chrono::milliseconds> timeoutOverride_;
};
