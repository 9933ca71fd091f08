/*
 * Keeps a row of checkable buttons in step with one chosen value. The value is the reference, not
 * the check states: a toggle by the operator stores the segment's value, then refresh() restyles
 * and rechecks every button from it, and chosen() goes out last. setValue() takes the same path
 * without the signal. Segments and buttons are two lists matched by index, so they must keep the
 * same order and length.
 */
#include "ui/segmented_choice.h"

#include "ui/material_icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

SegmentedChoice::SegmentedChoice(QList<Segment> segments, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const Segment& s : std::as_const(segments_)) {
        QPushButton* button = makeSegment(s.label, this);
        row->addWidget(button);
        buttons_.append(button);
        // The segment flips its own check state (a click, a key or the
        // accessible "Toggle" action): refresh() puts the chosen one back.
        connect(button, &QPushButton::toggled, this, [this, value = s.value] {
            // The new check state is ignored: clicking the selected segment unchecks it, refresh()
            // checks it again, and chosen() is emitted once more with the same value.
            value_ = value;
            refresh();
            emit chosen(value);
        });
    }
    // The first segment starts selected, without chosen(); an empty list leaves the value empty.
    if (!segments_.isEmpty())
        value_ = segments_.first().value;
    refresh();
}

void SegmentedChoice::setValue(const QString& value)
{
    value_ = value;
    refresh();
}

QPushButton* SegmentedChoice::segment(const QString& value) const
{
    // When two segments share a value, the first one is returned.
    for (qsizetype i = 0; i < segments_.size(); ++i) {
        if (segments_.at(i).value == value)
            return buttons_.at(i);
    }
    return nullptr;
}

QPushButton* SegmentedChoice::makeSegment(const QString& label, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAccessibleName(label);
    button->setIconSize(QSize(18, 18));
    // Expanding lets the segments share the width of the row.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

void SegmentedChoice::styleSegment(QPushButton* button, const QString& iconName, bool selected, Place place)
{
    const ColorScheme& s = Theme::scheme();
    button->setChecked(selected);
    // The icon is requested again at each restyle because its colour depends on the selection.
    if (!iconName.isEmpty())
        button->setIcon(MaterialIcons::icon(iconName, selected ? s.onSecondaryContainer : s.onSurface));
    QString corners;
    if (place == Place::First || place == Place::Only)
        corners += QStringLiteral("border-top-left-radius: 20px; border-bottom-left-radius: 20px;");
    if (place == Place::Last || place == Place::Only)
        corners += QStringLiteral(" border-top-right-radius: 20px; border-bottom-right-radius: 20px;");
    // The neighbour on the left already draws the line between the two, so a second border would
    // double it.
    if (place == Place::Middle || place == Place::Last)
        corners += QStringLiteral(" border-left: none;");
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3; %4"
                                         " padding: 8px 12px; min-height: 22px; }"
                                         "QPushButton:focus { border: 2px solid %5; }")
                              .arg(selected ? s.secondaryContainer.name() : QStringLiteral("transparent"),
                                   selected ? s.onSecondaryContainer.name() : s.onSurface.name(), s.outline.name(),
                                   corners, s.secondary.name()));
}

void SegmentedChoice::refresh()
{
    for (qsizetype i = 0; i < buttons_.size(); ++i) {
        // A single segment is tested first, since index 0 would otherwise make it First and leave
        // its right corners square.
        const Place place = buttons_.size() == 1 ? Place::Only
            : i == 0                             ? Place::First
            : i == buttons_.size() - 1           ? Place::Last
                                                 : Place::Middle;
        // setChecked() would emit toggled() and run the constructor's handler again. With A
        // selected and B clicked, unchecking A here would set the value back to A.
        const QSignalBlocker quiet(buttons_.at(i));
        styleSegment(buttons_.at(i), segments_.at(i).iconName, segments_.at(i).value == value_, place);
    }
}
