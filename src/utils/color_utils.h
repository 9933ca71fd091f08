#pragma once

#include <QColor>
#include <QString>

#include <optional>

// Colours travel as text: a hash sign and six hexadecimal digits.

// "#RRGGBB" in upper case; the alpha channel is dropped.
QString colorToHex(const QColor& color);

// Reads "#RRGGBB", "RRGGBB" or "AARRGGBB" (with or without "#"; spaces around
// the text are ignored; the first "#" is removed wherever it stands). None, the
// empty text or anything else gives the fallback. Never fails.
QColor colorFromHex(const std::optional<QString>& text, const QColor& fallback = QColor(0, 0, 0, 255));

// The relative luminance of a colour (sRGB channels made linear, weighted
// 0.2126, 0.7152, 0.0722): 0 for black, 1 for white; alpha is ignored.
double relativeLuminance(const QColor& color);
