#include "ui/chip_group.h"

#include "ui/flow_layout.h"
#include "ui/material_icons.h"
#include "ui/theme.h"

#include <QPushButton>

ChipGroup::ChipGroup(Mode mode, QWidget* parent) : QWidget(parent), mode_(mode), layout_(new FlowLayout(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QPushButton* ChipGroup::addChip(const QString& label, const QVariant& value, bool selected)
{
    auto* chip = new QPushButton(label, this);
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFocusPolicy(Qt::StrongFocus);
    const int index = int(chips_.size());
    chips_.append(chip);
    values_.append(value);
    // The group's rules apply to every change of a chip's state, whatever
    // made it (pointer, keyboard or the accessible "Toggle" action).
    connect(chip, &QPushButton::toggled, this, [this, index] {
        if (!updating_)
            chipToggled(index);
    });
    layout_->addWidget(chip);
    restyle(index);
    if (selected && mode_ == Mode::Single) {
        for (int i = 0; i < index; ++i) {
            if (chips_[i]->isChecked()) {
                setChecked(i, false);
                restyle(i);
            }
        }
    }
    return chip;
}

bool ChipGroup::isSelected(int index) const
{
    return index >= 0 && index < chips_.size() && chips_[index]->isChecked();
}

void ChipGroup::setSelected(int index, bool selected)
{
    if (index < 0 || index >= chips_.size() || chips_[index]->isChecked() == selected)
        return;
    if (selected && mode_ == Mode::Single) {
        for (int i = 0; i < chips_.size(); ++i) {
            if (i != index && chips_[i]->isChecked()) {
                setChecked(i, false);
                restyle(i);
            }
        }
    }
    setChecked(index, selected);
    restyle(index);
    emit selectionChanged();
}

QList<int> ChipGroup::selectedIndexes() const
{
    QList<int> result;
    for (int i = 0; i < chips_.size(); ++i) {
        if (chips_[i]->isChecked())
            result.append(i);
    }
    return result;
}

QList<QVariant> ChipGroup::selectedValues() const
{
    QList<QVariant> result;
    for (int i : selectedIndexes())
        result.append(values_[i]);
    return result;
}

int ChipGroup::selectedIndex() const
{
    const QList<int> selected = selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first();
}

void ChipGroup::clearSelection()
{
    bool changed = false;
    for (int i = 0; i < chips_.size(); ++i) {
        if (chips_[i]->isChecked()) {
            setChecked(i, false);
            restyle(i);
            changed = true;
        }
    }
    if (changed)
        emit selectionChanged();
}

void ChipGroup::chipToggled(int index)
{
    // The chip has already flipped its checked state; decide from the state before.
    const bool wasSelected = !chips_[index]->isChecked();
    setChecked(index, wasSelected);
    if (mode_ == Mode::Single && wasSelected && !allowNone_)
        return;
    setSelected(index, !wasSelected);
}

void ChipGroup::setChecked(int index, bool checked)
{
    const bool updating = updating_;
    updating_ = true;
    chips_[index]->setChecked(checked);
    updating_ = updating;
}

void ChipGroup::restyle(int index)
{
    const ColorScheme& s = Theme::scheme();
    QPushButton* chip = chips_[index];
    const bool on = chip->isChecked();
    chip->setIcon(on ? MaterialIcons::icon(QStringLiteral("check"), s.onSecondaryContainer) : QIcon());
    chip->setIconSize(QSize(18, 18));
    chip->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: %3; border-radius: 8px;"
                                       " padding: 6px 12px; min-height: 20px; }"
                                       "QPushButton:focus { border: 2px solid %4; }")
                            .arg(on ? s.secondaryContainer.name() : QStringLiteral("transparent"),
                                 on ? s.onSecondaryContainer.name() : s.onSurfaceVariant.name(),
                                 on ? QStringLiteral("1px solid %1").arg(s.secondaryContainer.name())
                                    : QStringLiteral("1px solid %1").arg(s.outline.name()),
                                 s.secondary.name()));
}
