#pragma once

#include <QColor>

// The colour roles of a light Material 3 scheme generated from one seed
// colour with the "tonal spot" variant (the default of Material 3 seed
// schemes): primary = the seed's hue at chroma 36, secondary = same hue at
// chroma 16, tertiary = hue + 60° at chroma 24, neutral = chroma 6, neutral
// variant = chroma 8, error = hue 25 at chroma 84. Each role takes one tone of
// its palette from the standard light tone table (surface at tone 98).
struct ColorScheme {
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer, inversePrimary;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor background, onBackground;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor surfaceDim, surfaceBright;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor inverseSurface, inverseOnSurface;
    QColor outline, outlineVariant;
    QColor shadow, scrim, surfaceTint;

    static ColorScheme lightFromSeed(QRgb seed);

    bool operator==(const ColorScheme&) const = default;
};
