/*
 * Keeps the QR code of the last text as an image and paints it, or a grey placeholder while that
 * image is null.
 */
#include "editors/qr_code_preview.h"

#include "platform/qr_encoder.h"
#include "ui/material_icons.h"

#include <QPainter>

QrCodePreview::QrCodePreview(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(kSize, kSize);
    setAccessibleName(QStringLiteral("Aperçu du QR code"));
}

void QrCodePreview::setText(const QString& text)
{
    // The same text is encoded again if the last attempt gave no image.
    if (text == text_ && (text.isEmpty() || !code_.isNull()))
        return;
    text_ = text;
    code_ = text.isEmpty() ? QImage() : encodeQrCode(text, kSize);
    setAccessibleDescription(code_.isNull() ? QString() : text);
    update();
}

void QrCodePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (code_.isNull()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xEE, 0xEE, 0xEE));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        // A margin of 36 px on each side of the 120 px square leaves 120 - 72 = 48 px for the
        // icon.
        MaterialIcons::paint(&painter, rect().adjusted(36, 36, -36, -36), QStringLiteral("qr_code_2"),
                             QColor(0x9E, 0x9E, 0x9E));
        return;
    }
    // Whole pixels per module keep the code sharp: no smoothing.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(rect(), code_);
}
