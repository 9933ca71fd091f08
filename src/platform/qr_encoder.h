#pragma once

#include <QImage>
#include <QString>

// A QR code of the text, black modules on white with a quiet zone, drawn on a
// square of `size` pixels (larger when the code needs more pixels than that).
// A null image when the text is too long for a QR code.
QImage encodeQrCode(const QString& text, int size);
