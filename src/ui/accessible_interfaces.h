#pragma once

class QWidget;

// Our own accessible interfaces for the Qt widget classes whose built-in
// interface does not check the child index it is asked for: scroll areas
// (every QAbstractScrollArea that Qt serves with its generic scroll-area
// interface: QScrollArea and its subclasses, header views, graphics views...),
// menus and menu bars. A screen reader keeps the child counts it read earlier
// and asks for indexes that a page change has put out of range; these
// interfaces answer such an index with no child instead of reading past the
// end of a list. Roles, names and children are those the built-in interfaces
// give, so the tree a screen reader reads is unchanged.
//
// Installs the factory that serves them, once (further calls do nothing).
// Call after the QApplication is made: factories installed later are
// consulted before Qt's own.
void installAccessibleInterfaces();

// Makes `widget` (an error line, a snack bar) a message that a screen reader
// announces when it appears: its accessible role is an alert, named by its
// accessible name or, for a label, its text; and an Alert event is sent
// each time it is shown with a text, or shows another one while shown.
void exposeAsAlert(QWidget* widget);
