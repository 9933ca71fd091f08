#pragma once

// What the tests of the long lists of the programme screens check the way a
// screen reader and a keyboard meet them: the rows read are those drawn, in
// the order they are drawn; nothing kept out of view acts; the focus goes
// from row to row and stays in view.

#include "ui/lazy_row_list.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QScrollArea>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace listcheck {

// The rows whose accessible nodes a reader finds showing (neither invisible
// nor off screen) among the column's children, in the order it reads them,
// with the top of each on screen.
struct Reading {
    QList<int> rows;
    QList<int> tops;
};

inline Reading read(LazyRowList* column)
{
    Reading reading;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(column);
    if (!list)
        return reading;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* child = list->child(i);
        if (!child || !child->isValid())
            continue;
        const QAccessible::State state = child->state();
        if (state.invisible || state.offscreen)
            continue;
        reading.rows.append(column->rowOfWidget(qobject_cast<QWidget*>(child->object())));
        reading.tops.append(child->rect().top());
    }
    return reading;
}

// The part of the column that the scroll area shows, in the column's
// coordinates.
inline QRect view(LazyRowList* column, QScrollArea* area)
{
    return QRect(column->mapFrom(area->viewport(), QPoint(0, 0)), area->viewport()->size());
}

// The rows drawn in the view (whole or in part), top to bottom.
inline QList<int> rowsInView(LazyRowList* column, QScrollArea* area)
{
    const QRect shown = view(column, area);
    QList<int> rows;
    for (int row = std::max(0, column->rowAt(shown.top())); row >= 0 && row < column->rowCount(); ++row) {
        const QRect rect = column->rowRect(row);
        if (rect.top() > shown.bottom())
            break;
        if (rect.intersects(shown))
            rows.append(row);
    }
    return rows;
}

// The rows read are the rows drawn, top to bottom.
inline void expectReadAsDrawn(LazyRowList* column, QScrollArea* area, const char* where)
{
    SCOPED_TRACE(where);
    const Reading reading = read(column);
    const QList<int> drawn = rowsInView(column, area);
    EXPECT_FALSE(drawn.isEmpty());
    EXPECT_EQ(reading.rows, drawn);
    for (int i = 1; i < reading.tops.size(); ++i)
        EXPECT_LT(reading.tops.at(i - 1), reading.tops.at(i)) << "read " << i << " is drawn above the one before";
}

// Presses every accessible action of every widget under `root` that is not
// shown: rows kept aside for reuse and the hidden parts of the rows shown.
// Returns how many actions were pressed.
inline int pressHiddenControls(QWidget* root)
{
    int pressed = 0;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (widget->isVisible())
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        if (!iface || !iface->actionInterface())
            continue;
        for (const QString& action : iface->actionInterface()->actionNames()) {
            iface->actionInterface()->doAction(action);
            ++pressed;
        }
    }
    QApplication::processEvents();
    return pressed;
}

// The row holding the keyboard focus, or -1.
inline int focusedRow(LazyRowList* column)
{
    QWidget* widget = QApplication::focusWidget();
    while (widget && widget->parentWidget() != column)
        widget = widget->parentWidget();
    return widget ? column->rowOfWidget(widget) : -1;
}

// Whether the row is drawn in the view, whole or in part.
inline bool inView(LazyRowList* column, QScrollArea* area, int row)
{
    return row >= 0 && column->rowRect(row).intersects(view(column, area));
}

// A key pressed on a row's control, and the rows where the focus may land.
struct KeyCase {
    int from;
    Qt::Key key;
    std::function<bool(int)> lands;
};

// The keys of row navigation from the ends and from `middle` of a list of
// `last` + 1 rows showing `perView` rows; a page moves `pageStep` rows at least.
inline QList<KeyCase> keyCases(int last, int middle, int perView, int pageStep)
{
    return {
        {0, Qt::Key_Down, [](int row) { return row == 1; }},
        {5, Qt::Key_Up, [](int row) { return row == 4; }},
        {0, Qt::Key_Up, [](int row) { return row == 0; }},
        {last, Qt::Key_Down, [last](int row) { return row == last; }},
        {0, Qt::Key_End, [last](int row) { return row == last; }},
        {last, Qt::Key_Home, [](int row) { return row == 0; }},
        {0, Qt::Key_PageDown, [=](int row) { return row >= pageStep && row <= perView; }},
        {middle, Qt::Key_PageDown, [=](int row) { return row >= middle + pageStep && row <= middle + perView; }},
        {middle, Qt::Key_PageUp, [=](int row) { return row <= middle - pageStep && row >= middle - perView; }},
        {1, Qt::Key_PageUp, [](int row) { return row == 0; }},
    };
}

}  // namespace listcheck
