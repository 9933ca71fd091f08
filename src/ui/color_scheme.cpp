#include "ui/color_scheme.h"

#include "ui/cam16.h"
#include "ui/hct.h"
#include "ui/tonal_palette.h"

ColorScheme ColorScheme::lightFromSeed(QRgb seed)
{
    const Hct source = Hct::fromArgb(seed | 0xff000000u);
    const double hue = source.hue();
    const TonalPalette p(hue, 36.0);
    const TonalPalette s(hue, 16.0);
    const TonalPalette t(ColorMath::sanitizeDegrees(hue + 60.0), 24.0);
    const TonalPalette n(hue, 6.0);
    const TonalPalette nv(hue, 8.0);
    const TonalPalette e(25.0, 84.0);
    const auto c = [](const TonalPalette& palette, double tone) { return QColor::fromRgb(palette.tone(tone)); };

    ColorScheme cs;
    cs.primary = c(p, 40);
    cs.onPrimary = c(p, 100);
    cs.primaryContainer = c(p, 90);
    cs.onPrimaryContainer = c(p, 10);
    cs.inversePrimary = c(p, 80);
    cs.surfaceTint = cs.primary;

    cs.secondary = c(s, 40);
    cs.onSecondary = c(s, 100);
    cs.secondaryContainer = c(s, 90);
    cs.onSecondaryContainer = c(s, 10);

    cs.tertiary = c(t, 40);
    cs.onTertiary = c(t, 100);
    cs.tertiaryContainer = c(t, 90);
    cs.onTertiaryContainer = c(t, 10);

    cs.error = c(e, 40);
    cs.onError = c(e, 100);
    cs.errorContainer = c(e, 90);
    cs.onErrorContainer = c(e, 10);

    cs.background = c(n, 98);
    cs.onBackground = c(n, 10);
    cs.surface = c(n, 98);
    cs.onSurface = c(n, 10);
    cs.surfaceDim = c(n, 87);
    cs.surfaceBright = c(n, 98);
    cs.surfaceContainerLowest = c(n, 100);
    cs.surfaceContainerLow = c(n, 96);
    cs.surfaceContainer = c(n, 94);
    cs.surfaceContainerHigh = c(n, 92);
    cs.surfaceContainerHighest = c(n, 90);
    cs.inverseSurface = c(n, 20);
    cs.inverseOnSurface = c(n, 95);
    cs.shadow = c(n, 0);
    cs.scrim = c(n, 0);

    cs.surfaceVariant = c(nv, 90);
    cs.onSurfaceVariant = c(nv, 30);
    cs.outline = c(nv, 50);
    cs.outlineVariant = c(nv, 80);
    return cs;
}
