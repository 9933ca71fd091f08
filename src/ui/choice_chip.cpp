#include "ui/choice_chip.h"

#include "ui/material_icons.h"
#include "ui/theme.h"

ChoiceChip::ChoiceChip(const QString& label, const QString& iconName, QWidget* parent)
    : QPushButton(label, parent), iconName_(iconName)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);
    setIconSize(QSize(18, 18));
    restyle();
}

void ChoiceChip::setSelected(bool selected)
{
    if (isChecked() == selected)
        return;
    setChecked(selected);
    restyle();
}

void ChoiceChip::restyle()
{
    const ColorScheme& s = Theme::scheme();
    const bool on = isChecked();
    if (on)
        setIcon(MaterialIcons::icon(QStringLiteral("check"), s.onSecondaryContainer));
    else if (!iconName_.isEmpty())
        setIcon(MaterialIcons::icon(iconName_, s.onSurfaceVariant));
    else
        setIcon(QIcon());
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3;"
                                 " border-radius: 8px; padding: 6px 12px; min-height: 20px; }"
                                 "QPushButton:focus { border: 2px solid %4; }")
                      .arg(on ? s.secondaryContainer.name() : QStringLiteral("transparent"),
                           on ? s.onSecondaryContainer.name() : s.onSurfaceVariant.name(),
                           on ? s.secondaryContainer.name() : s.outline.name(), s.secondary.name()));
}
