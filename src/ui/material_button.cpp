#include "ui/material_button.h"

#include "ui/material_icons.h"
#include "ui/theme.h"

#include <QResizeEvent>

MaterialButton::MaterialButton(const QString& text, Kind kind, QWidget* parent) : QPushButton(text, parent), kind_(kind)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
    restyle();
}

void MaterialButton::setKind(Kind kind)
{
    if (kind_ == kind)
        return;
    kind_ = kind;
    restyle();
}

void MaterialButton::setIconName(const QString& name)
{
    iconName_ = name;
    restyle();
}

void MaterialButton::setDestructive(bool destructive)
{
    destructive_ = destructive;
    restyle();
}

int MaterialButton::radiusFor(int height) const
{
    // The outlined style keeps a 1 px margin around its box.
    const int box = kind_ == Kind::Outlined ? height - 2 : height;
    return qBound(0, box / 2, 18);
}

void MaterialButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    const int radius = radiusFor(height());
    if (radius != radius_) {
        radius_ = radius;
        restyle();
    }
}

void MaterialButton::restyle()
{
    const ColorScheme& s = Theme::scheme();
    const QColor accent = destructive_ ? s.error : s.primary;
    const QColor onAccent = destructive_ ? s.onError : s.onPrimary;
    QColor background = Qt::transparent;
    QColor foreground = accent;
    // Every style keeps a 2 px border (transparent unless focused) so that the
    // focus ring does not change the button's size.
    QString border = QStringLiteral("2px solid transparent");
    switch (kind_) {
    case Kind::Filled:
        background = accent;
        foreground = onAccent;
        break;
    case Kind::Tonal:
        background = destructive_ ? s.errorContainer : s.secondaryContainer;
        foreground = destructive_ ? s.onErrorContainer : s.onSecondaryContainer;
        break;
    case Kind::Outlined:
        border = QStringLiteral("1px solid %1; margin: 1px").arg(s.outline.name());
        break;
    case Kind::Text:
        break;
    }
    const bool hasBackground = background.alpha() > 0;
    const QColor hover = hasBackground ? Theme::blend(background, foreground, 0.08) : Theme::blend(s.surface, accent, 0.08);
    const QColor pressed = hasBackground ? Theme::blend(background, foreground, 0.12) : Theme::blend(s.surface, accent, 0.12);
    const QColor disabledText = Theme::blend(s.surface, s.onSurface, 0.38);
    const QColor disabledBackground = hasBackground ? Theme::blend(s.surface, s.onSurface, 0.12) : QColor(Qt::transparent);
    const QString padding = kind_ == Kind::Text ? QStringLiteral("6px 10px") : QStringLiteral("6px 18px");

    setStyleSheet(QStringLiteral(
        "QPushButton { background-color: %1; color: %2; border: %3; border-radius: %10px; padding: %4;"
        " min-height: 20px; font-weight: 600; }"
        "QPushButton:hover { background-color: %5; }"
        "QPushButton:pressed { background-color: %6; }"
        "QPushButton:focus { border: 2px solid %7; margin: 0px; }"
        "QPushButton:disabled { background-color: %8; color: %9; }")
                      .arg(hasBackground ? background.name() : QStringLiteral("transparent"), foreground.name(),
                           border, padding, hover.name(), pressed.name(), s.secondary.name(),
                           disabledBackground.alpha() ? disabledBackground.name() : QStringLiteral("transparent"),
                           disabledText.name())
                      .arg(radius_));
    if (!iconName_.isEmpty()) {
        setIcon(MaterialIcons::icon(iconName_, foreground));
        setIconSize(QSize(18, 18));
    }
}
