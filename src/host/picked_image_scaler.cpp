#include "host/picked_image_scaler.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>

QString PickedImageScaler::scaledCopy(const QString& path, const PickImageOptions& options, const QString& targetDir)
{
    const auto positive = [](const std::optional<int>& v) { return v && *v > 0; };
    if (!positive(options.maxWidth) && !positive(options.maxHeight) && !options.imageQuality)
        return path;

    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return path;

    double factor = 1.0;
    if (positive(options.maxWidth))
        factor = std::min(factor, double(*options.maxWidth) / image.width());
    if (positive(options.maxHeight))
        factor = std::min(factor, double(*options.maxHeight) / image.height());
    if (factor >= 1.0 && !options.imageQuality)
        return path;
    if (factor < 1.0) {
        const int w = std::max(1, int(image.width() * factor + 0.5));
        const int h = std::max(1, int(image.height() * factor + 0.5));
        image = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    const bool png = !options.imageQuality && image.hasAlphaChannel();
    if (!png && image.hasAlphaChannel()) {
        // JPEG has no transparency: lay the picture on white.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }

    if (!QDir().mkpath(targetDir))
        return path;
    const QString target = QDir(targetDir).filePath(QStringLiteral("picked_%1.%2")
                                                        .arg(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                             png ? QStringLiteral("png") : QStringLiteral("jpg")));
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return path;
    const int quality = options.imageQuality ? std::clamp(*options.imageQuality, 0, 100) : 95;
    if (!image.save(&file, png ? "PNG" : "JPEG", png ? -1 : quality) || !file.commit())
        return path;
    return target;
}
