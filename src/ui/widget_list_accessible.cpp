#include "ui/widget_list_accessible.h"

#include <QWidget>

int WidgetListAccessible::childCount() const
{
    return int(children().size());
}

QAccessibleInterface* WidgetListAccessible::child(int index) const
{
    const QWidgetList list = children();
    if (index < 0 || index >= list.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(list.at(index));
}

int WidgetListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child || !child->object() || !child->object()->isWidgetType())
        return -1;
    return int(children().indexOf(static_cast<QWidget*>(child->object())));
}

QAccessibleInterface* WidgetListAccessible::childAt(int x, int y) const
{
    if (!isValid())
        return nullptr;
    const QPoint global(x, y);
    for (QWidget* w : children()) {
        if (QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(global))
            return QAccessible::queryAccessibleInterface(w);
    }
    return nullptr;
}
