#include "ui/theme.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace {

ColorScheme& currentScheme()
{
    static ColorScheme scheme = ColorScheme::lightFromSeed(0xff6750a4);
    return scheme;
}

} // namespace

void Theme::install(const ColorScheme& scheme)
{
    currentScheme() = scheme;
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(paletteFor(scheme));
}

const ColorScheme& Theme::scheme()
{
    return currentScheme();
}

QColor Theme::blend(const QColor& background, const QColor& color, double opacity)
{
    const auto mix = [opacity](int b, int c) { return qRound(b + (c - b) * opacity); };
    return QColor(mix(background.red(), color.red()), mix(background.green(), color.green()),
                  mix(background.blue(), color.blue()));
}

QPalette Theme::paletteFor(const ColorScheme& s)
{
    QPalette p;
    const auto setBoth = [&p](QPalette::ColorRole role, const QColor& color) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
    };
    setBoth(QPalette::Window, s.surface);
    setBoth(QPalette::WindowText, s.onSurface);
    setBoth(QPalette::Base, s.surfaceContainerLowest);
    setBoth(QPalette::AlternateBase, s.surfaceContainerLow);
    setBoth(QPalette::Text, s.onSurface);
    setBoth(QPalette::PlaceholderText, s.onSurfaceVariant);
    setBoth(QPalette::Button, s.surfaceContainerLow);
    setBoth(QPalette::ButtonText, s.onSurface);
    setBoth(QPalette::BrightText, s.onPrimary);
    setBoth(QPalette::Highlight, s.primary);
    setBoth(QPalette::HighlightedText, s.onPrimary);
    setBoth(QPalette::Link, s.primary);
    setBoth(QPalette::LinkVisited, s.tertiary);
    setBoth(QPalette::ToolTipBase, s.inverseSurface);
    setBoth(QPalette::ToolTipText, s.inverseOnSurface);
    setBoth(QPalette::Light, s.surfaceContainerLowest);
    setBoth(QPalette::Midlight, s.surfaceContainerLow);
    setBoth(QPalette::Mid, s.outlineVariant);
    setBoth(QPalette::Dark, s.outline);
    setBoth(QPalette::Shadow, s.shadow);

    // Disabled controls: content at 38 % and containers at 12 % of on-surface.
    const QColor disabledText = blend(s.surface, s.onSurface, 0.38);
    const QColor disabledContainer = blend(s.surface, s.onSurface, 0.12);
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = static_cast<QPalette::ColorRole>(role);
        if (r == QPalette::NoRole)
            continue;
        p.setColor(QPalette::Disabled, r, p.color(QPalette::Active, r));
    }
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Button, disabledContainer);
    p.setColor(QPalette::Disabled, QPalette::Highlight, disabledContainer);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
    return p;
}
