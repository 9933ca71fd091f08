#include "ui/icon_button.h"

#include "ui/material_icons.h"

IconButton::IconButton(const QString& iconName, const QString& tooltip, QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(24, 24));
    setIconName(iconName);
    setTip(tooltip);
}

void IconButton::setIconName(const QString& iconName, const QColor& color)
{
    iconName_ = iconName;
    setIcon(MaterialIcons::icon(iconName, color));
}

void IconButton::setTip(const QString& tooltip)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
}

IconButton* makeIconButton(const QString& iconName, const QString& tooltip, QWidget* parent)
{
    return new IconButton(iconName, tooltip, parent);
}
