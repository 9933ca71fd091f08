#pragma once

#include <QImage>
#include <QStringList>

// The raw texts of the QR codes found in an image, in the order found; empty
// when there is none. A code without text gives an empty string.
QStringList decodeBarcodes(const QImage& image);
