#include "models/screen_type.h"

const QList<ScreenType>& ScreenTypeInfo::values()
{
    static const QList<ScreenType> all{ScreenType::landscape,        ScreenType::portrait,
                                       ScreenType::round,            ScreenType::bannerHorizontal,
                                       ScreenType::bannerVertical,   ScreenType::doubleFace};
    return all;
}

QString ScreenTypeInfo::label(ScreenType type)
{
    switch (type) {
    case ScreenType::landscape: return QStringLiteral("Paysage");
    case ScreenType::portrait: return QStringLiteral("Portrait");
    case ScreenType::round: return QStringLiteral("Rond");
    case ScreenType::bannerHorizontal: return QStringLiteral("Bandeau horizontal");
    case ScreenType::bannerVertical: return QStringLiteral("Bandeau vertical");
    case ScreenType::doubleFace: return QStringLiteral("Double face");
    }
    return QString();
}

QString ScreenTypeInfo::wire(ScreenType type)
{
    switch (type) {
    case ScreenType::landscape: return QStringLiteral("landscape");
    case ScreenType::portrait: return QStringLiteral("portrait");
    case ScreenType::round: return QStringLiteral("round");
    case ScreenType::bannerHorizontal: return QStringLiteral("banner_horizontal");
    case ScreenType::bannerVertical: return QStringLiteral("banner_vertical");
    case ScreenType::doubleFace: return QStringLiteral("double_face");
    }
    return QString();
}

std::optional<ScreenType> screenTypeFromWire(const std::optional<QString>& wire)
{
    if (!wire)
        return std::nullopt;
    for (ScreenType type : ScreenTypeInfo::values()) {
        if (ScreenTypeInfo::wire(type) == *wire)
            return type;
    }
    return std::nullopt;
}

const QList<ScreenOrientationMode>& ScreenOrientationModeInfo::values()
{
    static const QList<ScreenOrientationMode> all{ScreenOrientationMode::auto_, ScreenOrientationMode::portrait,
                                                  ScreenOrientationMode::landscape};
    return all;
}

QString ScreenOrientationModeInfo::wire(ScreenOrientationMode mode)
{
    switch (mode) {
    case ScreenOrientationMode::auto_: return QStringLiteral("auto");
    case ScreenOrientationMode::portrait: return QStringLiteral("portrait");
    case ScreenOrientationMode::landscape: return QStringLiteral("landscape");
    }
    return QString();
}
