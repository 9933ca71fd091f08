#pragma once

#include "ui/color_scheme.h"

#include <QPalette>

// The application-wide look: Fusion style and a palette built from a light
// Material colour scheme. Installed once at start-up; the palette is set
// explicitly for every role and group, so a dark system palette (or a change
// of the system's appearance later on) does not show through.
class Theme {
public:
    static void install(const ColorScheme& scheme);

    // The installed scheme; before install(), the scheme of Material's
    // baseline seed 0xFF6750A4.
    static const ColorScheme& scheme();

    static QPalette paletteFor(const ColorScheme& scheme);

    // `color` at `opacity` over `background`, as one opaque colour.
    static QColor blend(const QColor& background, const QColor& color, double opacity);
};
