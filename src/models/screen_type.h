#pragma once

#include <QList>
#include <QString>

#include <optional>

// The shape of a player's screen.
enum class ScreenType { landscape, portrait, round, bannerHorizontal, bannerVertical, doubleFace };

// French label and wire name of each screen type.
struct ScreenTypeInfo {
    // Every type, in declaration order.
    static const QList<ScreenType>& values();
    static QString label(ScreenType type);
    static QString wire(ScreenType type);
};

// The type whose wire name equals the text exactly (case-sensitive); none for
// none or for a text that names no type.
std::optional<ScreenType> screenTypeFromWire(const std::optional<QString>& wire);

// The orientation a player can be told to use.
enum class ScreenOrientationMode { auto_, portrait, landscape };

struct ScreenOrientationModeInfo {
    static const QList<ScreenOrientationMode>& values();
    // "auto", "portrait", "landscape".
    static QString wire(ScreenOrientationMode mode);
};
