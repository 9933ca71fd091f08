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
    // A change of state that the owner did not make (the accessible "Toggle"
    // action) is an order like a click: the state goes back and the owner
    // hears clicked(), then decides.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        if (owning_)
            return;
        setSelected(!on);
        emit clicked(on);
    });
}

void ChoiceChip::setSelected(bool selected)
{
    if (isChecked() == selected)
        return;
    owning_ = true;
    setChecked(selected);
    owning_ = false;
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
