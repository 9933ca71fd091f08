/*
 * Detaches a widget from focus, layout and screen, in that order, before queueing its deletion.
 */
#include "ui/retire_widget.h"

#include <QApplication>
#include <QLayout>
#include <QWidget>

void retireWidget(QWidget* widget)
{
    if (!widget)
        return;
    // A focused descendant counts too. Hiding first would let Qt hand the focus to another widget.
    if (QWidget* focus = QApplication::focusWidget(); focus && (focus == widget || widget->isAncestorOf(focus)))
        focus->clearFocus();
    if (QWidget* parent = widget->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
}
