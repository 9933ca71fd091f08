#include "models/unsplash_photo.h"

UnsplashPhoto::UnsplashPhoto(QString id, QString thumb, QString url, QString downloadLocation, QString altDescription)
    : id_(std::move(id)),
      thumb_(std::move(thumb)),
      url_(std::move(url)),
      downloadLocation_(std::move(downloadLocation)),
      altDescription_(std::move(altDescription))
{
}
