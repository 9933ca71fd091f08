#include "editors/birthday_avatar.h"

#include "ui/material_icons.h"
#include "ui/theme.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

QString BirthdayAvatar::letterOf(const QString& firstName)
{
    const QString name = firstName.trimmed();
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

QPixmap BirthdayAvatar::pixmap(const std::optional<QString>& photoPath, const QString& firstName, int radius,
                               bool iconWithoutPhoto)
{
    const ColorScheme& s = Theme::scheme();
    const int size = radius * 2;
    QPixmap result(size, size);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, size, size));

    QImage photo;
    if (photoPath && !photoPath->isEmpty()) {
        QImageReader reader(*photoPath);
        reader.setAutoTransform(true);
        // Only a small copy is decoded: the photo was scaled when picked.
        const QSize full = reader.size();
        if (full.isValid())
            reader.setScaledSize(full.scaled(size * 2, size * 2, Qt::KeepAspectRatioByExpanding));
        photo = reader.read();
    }
    painter.setClipPath(circle);
    if (!photo.isNull()) {
        const QImage cover = photo.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.drawImage(QPoint((size - cover.width()) / 2, (size - cover.height()) / 2), cover);
        return result;
    }
    painter.fillRect(QRect(0, 0, size, size), s.primaryContainer);
    if (iconWithoutPhoto) {
        MaterialIcons::paint(&painter, QRect(size / 4, size / 4, size / 2, size / 2), QStringLiteral("person"),
                             s.onPrimaryContainer);
        return result;
    }
    QFont font = painter.font();
    font.setPixelSize(std::max(8, radius));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(s.onPrimaryContainer);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, letterOf(firstName));
    return result;
}
