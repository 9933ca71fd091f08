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
