#include "utils/color_utils.h"

#include <gtest/gtest.h>

namespace {

constexpr QRgb fallbackMark = 0x12345678;

TEST(ColorUtils, FromHex)
{
    const std::vector<std::pair<std::optional<QString>, QRgb>> table{
        {QStringLiteral("#0b3d5c"), 0xFF0B3D5C},
        {QStringLiteral("#0B3D5C"), 0xFF0B3D5C},
        {QStringLiteral("0b3d5c"), 0xFF0B3D5C},
        {QStringLiteral("  80112233  "), 0x80112233},
        {QStringLiteral("\t#abcdef\n"), 0xFFABCDEF},
        {QStringLiteral(" 123456"), 0xFF123456},
        {QStringLiteral("123#456"), 0xFF123456},
        {QStringLiteral("#00000000"), 0x00000000},
        {std::nullopt, fallbackMark},
        {QString(), fallbackMark},
        {QStringLiteral(""), fallbackMark},
        {QStringLiteral("#"), fallbackMark},
        {QStringLiteral("#12345"), fallbackMark},
        {QStringLiteral("#1234567"), fallbackMark},
        {QStringLiteral("#123456789"), fallbackMark},
        {QStringLiteral("#12345G"), fallbackMark},
        {QStringLiteral("0x12345"), fallbackMark},
        {QStringLiteral("0x123456"), fallbackMark},
        {QStringLiteral("+12345"), fallbackMark},
        {QStringLiteral("+1234567"), fallbackMark},
        {QStringLiteral("-1234567"), fallbackMark},
        {QStringLiteral("12 3456"), fallbackMark},
        {QStringLiteral("##123456"), fallbackMark},
        {QString::fromUtf8("#１２３４５６"), fallbackMark},
        {QString::fromUtf8("#١٢٣٤٥٦"), fallbackMark},
    };
    const QColor fallback = QColor::fromRgba(fallbackMark);
    for (const auto& [text, argb] : table) {
        SCOPED_TRACE(text.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(colorFromHex(text, fallback).rgba(), argb);
    }
}

TEST(ColorUtils, DefaultFallbackIsOpaqueBlack)
{
    EXPECT_EQ(colorFromHex(std::nullopt).rgba(), 0xFF000000);
    EXPECT_EQ(colorFromHex(QStringLiteral("zz")).rgba(), 0xFF000000);
}

TEST(ColorUtils, ToHex)
{
    const std::vector<std::pair<QColor, QString>> table{
        {QColor(Qt::white), "#FFFFFF"},
        {QColor(255, 0, 0, 128), "#FF0000"},
        {QColor::fromRgba(0xFF0B3D5C), "#0B3D5C"},
        {QColor(0, 0, 0, 0), "#000000"},
        {QColor::fromHsv(120, 255, 255), "#00FF00"},
    };
    for (const auto& [color, text] : table) {
        EXPECT_EQ(colorToHex(color), text);
        EXPECT_EQ(colorFromHex(text).rgb(), color.rgb());
    }
}

TEST(ColorUtils, RelativeLuminance)
{
    EXPECT_DOUBLE_EQ(relativeLuminance(QColor(Qt::black)), 0.0);
    EXPECT_NEAR(relativeLuminance(QColor(Qt::white)), 1.0, 1e-9);
    EXPECT_NEAR(relativeLuminance(QColor(Qt::red)), 0.2126, 1e-9);
    // Mid grey is far darker than half once the channels are made linear.
    EXPECT_NEAR(relativeLuminance(QColor(128, 128, 128)), 0.2158, 1e-3);
    EXPECT_GT(relativeLuminance(QColor::fromRgba(0xFFEDE7F6)), 0.6);  // a light tint
    EXPECT_LT(relativeLuminance(QColor::fromRgba(0xFF1F9D55)), 0.6);
}

}  // namespace
