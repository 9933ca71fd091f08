#pragma once

#include <QAccessibleWidget>

// How assistive technology sees a lazy row list (see LazyRowList): the list
// is a list whose children are its made rows in the order they are drawn
// (rows kept hidden for reuse, or retired, are not among them), and a made row
// outside the scroll area's view reports itself off screen.

// The interface of a row widget: as Qt's own for a plain widget, frame or
// button of a class of its own, off screen while it is a made row of a list
// beyond its view. Interfaces of other row classes derive from it to do the
// same (the clickable card).
class LazyRowAccessible : public QAccessibleWidget {
public:
    explicit LazyRowAccessible(QWidget* widget, QAccessible::Role role = QAccessible::Client);
    QAccessible::State state() const override;
};

// Installs the factory that serves the lists and their plain rows, once.
void installLazyRowAccessibility();

// A row widget just made and placed in its list: an interface made for it
// before it was in the list (while it was being built) is dropped, so that the
// next one asked for is a row's.
void exposeLazyRow(QWidget* row);
