#pragma once

#include <QString>

// One photo of a stock-photo search.
class UnsplashPhoto {
public:
    UnsplashPhoto(QString id, QString thumb, QString url, QString downloadLocation, QString altDescription);

    const QString& id() const { return id_; }
    // Address of the thumbnail.
    const QString& thumb() const { return thumb_; }
    // Address of the picture to download.
    const QString& url() const { return url_; }
    // Address to call when the photo is used.
    const QString& downloadLocation() const { return downloadLocation_; }
    const QString& altDescription() const { return altDescription_; }

    bool operator==(const UnsplashPhoto&) const = default;

private:
    QString id_;
    QString thumb_;
    QString url_;
    QString downloadLocation_;
    QString altDescription_;
};
