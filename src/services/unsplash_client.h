#pragma once

#include "models/unsplash_photo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <nlohmann/json_fwd.hpp>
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
};
