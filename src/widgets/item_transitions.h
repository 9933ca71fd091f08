#pragma once

#include <QList>
#include <QString>

#include <optional>

// A transition effect into an item: the value of the item's "transition"
// field and its French label.
struct ItemTransition {
    QString value;
    QString label;
};

// The ten transitions in menu order, "none" ("Immobile") first.
const QList<ItemTransition>& itemTransitions();

// The position of `value` in itemTransitions(), or 0 ("none") when it is not
// listed or not set.
int itemTransitionIndex(const std::optional<QString>& value);

// The label of `value`; "Immobile" when it is not listed or not set.
QString itemTransitionLabel(const std::optional<QString>& value);
