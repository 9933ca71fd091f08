/*
 * Draws a person's round picture, with pixmap() as the entry point that picks between the sources.
 * It tries the photo first and, if that gives a null image, paints an icon or a letter over the
 * plain placeholder disc. The functions keep no state, and each result is a square of twice the
 * radius, transparent outside the circle.
 */
#include "editors/birthday_avatar.h"

#include "ui/material_icons.h"
#include "ui/theme.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace {

QPainterPath circleOf(int size)
{
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, size, size));
    return circle;
}

}  // namespace

QString BirthdayAvatar::letterOf(const QString& firstName)
{
    // Trimmed first, so "  ninon" gives "N" and a name of spaces alone gives "?".
    const QString name = firstName.trimmed();
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

QImage BirthdayAvatar::photo(const QString& photoPath, int radius)
{
    if (photoPath.isEmpty())
        return {};
    const int size = radius * 2;
    QImageReader reader(photoPath);
    reader.setAutoTransform(true);
    // Only a small copy is decoded: the photo was scaled when picked.
    const QSize full = reader.size();
    // Decodes at about twice the final size, leaving detail for the smooth scaling below. With
    // radius 20, a 3000 × 2000 photo is decoded at 120 × 80. If the size is unknown, the whole
    // picture is decoded.
    if (full.isValid())
        reader.setScaledSize(full.scaled(size * 2, size * 2, Qt::KeepAspectRatioByExpanding));
    const QImage picture = reader.read();
    if (picture.isNull())
        return {};
    QImage result(size, size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(circleOf(size));
    // Brings the picture to the exact cover size, also when it was smaller than the circle. In the
    // same example 120 × 80 becomes 60 × 40, drawn from x = -10 so that the middle shows.
    const QImage cover = picture.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    painter.drawImage(QPoint((size - cover.width()) / 2, (size - cover.height()) / 2), cover);
    return result;
}

QPixmap BirthdayAvatar::placeholder(int radius)
{
    const int size = radius * 2;
    QPixmap result(size, size);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(circleOf(size), Theme::scheme().primaryContainer);
    return result;
}

QPixmap BirthdayAvatar::pixmap(const std::optional<QString>& photoPath, const QString& firstName, int radius,
                               bool iconWithoutPhoto)
{
    // An unreadable photo is no error: it falls through to the same drawing as having none.
    if (photoPath) {
        const QImage picture = photo(*photoPath, radius);
        if (!picture.isNull())
            return QPixmap::fromImage(picture);
    }
    const ColorScheme& s = Theme::scheme();
    const int size = radius * 2;
    QPixmap result = placeholder(radius);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    if (iconWithoutPhoto) {
        // Half the diameter, centred: radius 20 gives a 20-pixel icon at (10, 10).
        MaterialIcons::paint(&painter, QRect(size / 4, size / 4, size / 2, size / 2), QStringLiteral("person"),
                             s.onPrimaryContainer);
        return result;
    }
    QFont font = painter.font();
    // The letter is as tall as the radius but never under 8 pixels, so it stays legible in tiny
    // circles.
    font.setPixelSize(std::max(8, radius));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(s.onPrimaryContainer);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, letterOf(firstName));
    return result;
}
