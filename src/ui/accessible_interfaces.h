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
// give, so the tree a screen reader reads is unchanged. Dialogs too (every
// QDialog that Qt serves with its generic dialog interface), except that they
// leave out of their children the labels of their own that show nothing
// (hidden, or without text or picture: a title or a message left empty) and
// their decorations without a name.
// It also serves the alerts and decorations below.
//
// Installs the factory that serves them, once (further calls do nothing).
// Call after the QApplication is made: factories installed later are
// consulted before Qt's own.
void installAccessibleInterfaces();

// Makes `widget` (an error line, a snack bar) a message that a screen reader
// announces when it appears: its accessible role is an alert, named by its
// accessible name or, for a label, its text; and an Alert event is sent
// each time it is shown with a text, and each time its text changes while it
// is shown (painted again or not; the same text set again is not announced).
void exposeAsAlert(QWidget* widget);

// Makes `widget` (an icon that only adorns a text or a control beside it) a
// decoration: assistive technology reads nothing of it (no name, never the
// icon font's name of its glyph, and not shown). An icon that is the only
// sign of a state or of an action is given an accessible name in French
// instead: it then reads as a picture of that name.
void exposeAsDecoration(QWidget* widget);
