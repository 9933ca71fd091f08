// Reference values come from Google's material-color-utilities (C++ port,
// cpp/cam/cam_test.cc, cpp/palettes/tones_test.cc and
// cpp/scheme/scheme_tonal_spot_test.cc): scheme variant "tonal spot", light,
// standard contrast (0.0), seed 0xFF0000FF.
#include "ui/cam16.h"
#include "ui/color_scheme.h"
#include "ui/hct.h"
#include "ui/tonal_palette.h"

#include <gtest/gtest.h>

namespace {

TEST(Cam16Test, MatchesReferenceForPrimaries)
{
    struct Case {
        quint32 argb;
        double hue, chroma, j, m, s, q;
    };
    const Case cases[] = {
        {0xffff0000, 27.408, 113.357, 46.445, 89.494, 91.889, 105.988},
        {0xff00ff00, 142.139, 108.410, 79.331, 85.587, 78.604, 138.520},
        {0xff0000ff, 282.788, 87.230, 25.465, 68.867, 93.674, 78.481},
        {0xffffffff, 209.492, 2.869, 100.0, 2.265, 12.068, 155.521},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argb);
        const Cam16 cam = Cam16::fromArgb(c.argb);
        EXPECT_NEAR(cam.hue, c.hue, 0.001);
        EXPECT_NEAR(cam.chroma, c.chroma, 0.001);
        EXPECT_NEAR(cam.j, c.j, 0.001);
        EXPECT_NEAR(cam.m, c.m, 0.001);
        EXPECT_NEAR(cam.s, c.s, 0.001);
        EXPECT_NEAR(cam.q, c.q, 0.001);
        EXPECT_EQ(cam.toArgb(), c.argb);
    }
    const Cam16 black = Cam16::fromArgb(0xff000000);
    EXPECT_NEAR(black.chroma, 0.0, 0.001);
    EXPECT_NEAR(black.j, 0.0, 0.001);
}

TEST(HctTest, StaysInsideSrgbAndKeepsHueAndTone)
{
    for (int hue = 15; hue < 360; hue += 30) {
        for (int chroma = 0; chroma <= 100; chroma += 10) {
            for (int tone = 20; tone <= 80; tone += 10) {
                const Hct color(hue, chroma, tone);
                SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(hue).arg(chroma).arg(tone).toStdString());
                if (chroma > 0) {
                    EXPECT_NEAR(color.hue(), hue, 4.0);
                }
                EXPECT_LT(color.chroma(), chroma + 2.5);
                if (color.chroma() < chroma - 2.5) {
                    // Chroma was cut: the colour lies on the surface of the RGB cube.
                    const quint32 argb = color.toArgb();
                    const auto edge = [](int c) { return c == 0 || c == 255; };
                    EXPECT_TRUE(edge(qRed(argb)) || edge(qGreen(argb)) || edge(qBlue(argb)));
                }
                EXPECT_NEAR(color.tone(), tone, 0.5);
            }
        }
    }
}

TEST(TonalPaletteTest, BlueTonesMatchReference)
{
    const TonalPalette palette = TonalPalette::fromArgb(0xff0000ff);
    const std::pair<double, quint32> expected[] = {
        {100, 0xffffffff}, {95, 0xfff1efff}, {90, 0xffe0e0ff}, {80, 0xffbec2ff},
        {70, 0xff9da3ff},  {60, 0xff7c84ff}, {50, 0xff5a64ff}, {40, 0xff343dff},
        {30, 0xff0000ef},  {20, 0xff0001ac}, {10, 0xff00006e}, {0, 0xff000000},
    };
    for (const auto& [tone, argb] : expected) {
        EXPECT_EQ(palette.tone(tone), argb) << "tone " << tone;
    }
}

TEST(ColorSchemeTest, TonalSpotLightMatchesReference)
{
    const ColorScheme scheme = ColorScheme::lightFromSeed(0xff0000ff);
    EXPECT_EQ(scheme.primary.rgba(), 0xff555992u);
    EXPECT_EQ(scheme.primaryContainer.rgba(), 0xffe0e0ffu);
    EXPECT_EQ(scheme.onPrimaryContainer.rgba(), 0xff11144bu);
    EXPECT_EQ(scheme.surface.rgba(), 0xfffbf8ffu);
    EXPECT_EQ(scheme.onSurface.rgba(), 0xff1b1b21u);
    EXPECT_EQ(scheme.onSecondary.rgba(), 0xffffffffu);
    EXPECT_EQ(scheme.onTertiary.rgba(), 0xffffffffu);
    EXPECT_EQ(scheme.onError.rgba(), 0xffffffffu);
    // The dark scheme's primary (tone 80) of the same reference is the light
    // scheme's inverse primary.
    EXPECT_EQ(scheme.inversePrimary.rgba(), 0xffbec2ffu);
    // Error palette (hue 25, chroma 84) at tone 40: the Material 3 error red.
    EXPECT_EQ(scheme.error.rgba(), 0xffba1a1au);
}

TEST(ColorSchemeTest, RolesFollowTheToneTable)
{
    // Any seed: every role sits at its tone of the table; the primary keeps the
    // seed's hue at chroma 36 (reachable at tone 40), the tertiary is turned by 60°.
    const QRgb seed = 0xff0b3d5c;
    const ColorScheme scheme = ColorScheme::lightFromSeed(seed);
    const double hue = Hct::fromArgb(seed).hue();
    const std::pair<QColor, double> roles[] = {
        {scheme.primary, 40},          {scheme.onPrimaryContainer, 10}, {scheme.primaryContainer, 90},
        {scheme.secondary, 40},        {scheme.tertiaryContainer, 90},  {scheme.surface, 98},
        {scheme.surfaceContainer, 94}, {scheme.onSurface, 10},          {scheme.onSurfaceVariant, 30},
        {scheme.outline, 50},          {scheme.outlineVariant, 80},     {scheme.inverseSurface, 20},
        {scheme.inversePrimary, 80},   {scheme.errorContainer, 90},
    };
    for (const auto& [color, tone] : roles) {
        EXPECT_NEAR(Hct::fromArgb(color.rgba()).tone(), tone, 0.5) << color.name().toStdString();
    }
    const Hct primary = Hct::fromArgb(scheme.primary.rgba());
    EXPECT_NEAR(primary.hue(), hue, 2.0);
    EXPECT_NEAR(primary.chroma(), 36.0, 2.5);
    EXPECT_NEAR(Hct::fromArgb(scheme.tertiary.rgba()).hue(), std::fmod(hue + 60.0, 360.0), 2.0);
    EXPECT_EQ(scheme.onPrimary, QColor(Qt::white));
    EXPECT_EQ(scheme.scrim, QColor(Qt::black));
}

} // namespace
