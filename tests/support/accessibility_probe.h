#pragma once

#include <QAccessible>
#include <QList>
#include <QString>
#include <QStringList>

class QAccessibleInterface;
class QObject;

// Plays the part of a screen reader inside a test. While it lives, the
// platform's accessibility is switched on (so Qt sends its accessibility
// events, as it does when a screen reader listens), and every event is
// answered the way the desktop's accessibility bridge answers it: the event's
// interface, its parents and its children are read at once. walk() reads the
// whole tree from the application's root, as a screen reader does at every
// change of window. Under AddressSanitizer, a widget that Qt still hands to
// the bridge after it was destroyed shows as a use after free.
class AccessibilityProbe {
public:
    AccessibilityProbe();
    ~AccessibilityProbe();
    AccessibilityProbe(const AccessibilityProbe&) = delete;
    AccessibilityProbe& operator=(const AccessibilityProbe&) = delete;

    // Reads every node under the application's root; returns how many.
    int walk();
    // Interfaces of objects still held by the bridge's cache whose object is
    // gone: a destroyed widget that assistive technology can still be handed.
    static int staleInterfaces(QStringList* roles = nullptr);
    // The accessibility events received so far.
    static int events();

    // Reads one node: its identity, texts, role, state, geometry, relations,
    // actions and its parent.
    static void read(QAccessibleInterface* iface);
};

namespace a11y {

// Records the names of the Alert events sent while it lives, in order; every
// event still goes on to the handler installed before it (an
// AccessibilityProbe's, for one).
class AlertRecorder {
public:
    AlertRecorder();
    ~AlertRecorder();
    AlertRecorder(const AlertRecorder&) = delete;
    AlertRecorder& operator=(const AlertRecorder&) = delete;

    const QStringList& alerts() const;
    void clear();
};

// The interface of a widget or other object (nullptr when it has none).
QAccessibleInterface* of(QObject* object);

// Every node under `root` (root included) that is valid and visible.
QList<QAccessibleInterface*> visibleNodes(QAccessibleInterface* root);

// A node that an operator can act on (press, toggle, type into, choose from)
// and that is enabled.
bool isInteractive(QAccessibleInterface* iface);

// Describes a node for a failure message: role, name, class and object name.
QString describe(QAccessibleInterface* iface);

// The interactive, visible nodes under `root` without a name.
QStringList unnamedControls(QObject* root);

// Runs the accessible action `action` (QAccessibleActionInterface's name) of
// `object`, as assistive technology does; false when it has no such action.
bool doAction(QObject* object, const QString& action);

// The checkable, enabled, visible, unchecked nodes under `root` whose
// "Toggle" action leaves them unchecked: controls that assistive technology
// cannot tick. Each is toggled (so call it on a screen that may change).
QStringList togglesIgnored(QObject* root);

// Asks every accessible node under `root` (hidden ones too, and the
// interfaces of every widget under it, menus and popups included) for the
// children a screen reader may ask for with a count it read earlier:
// child(-1), child(count) and child(count + 1); and checks that each index
// below the count hands out a child that gives that index back. Returns the
// faults, one line each: a class whose interface ends the process (probed once
// per class and interface, in a forked process), hands out a child out of
// range, or counts children it does not hand out. `ids`, when given, gets the
// ids of the nodes probed, to probe them again with probeIds() once the page
// changed.
QStringList outOfRangeFaults(QObject* root, QList<QAccessible::Id>* ids = nullptr);
// The same for nodes known by their id (those whose object is gone are left
// out).
QStringList probeIds(const QList<QAccessible::Id>& ids);
// The widget classes probed so far, with their interface's class.
QStringList probedClasses();

// The nodes under `root` (root and hidden ones included) whose name or
// description holds the icon font's name of a glyph ("expand_more",
// "picture_as_pdf"): what a screen reader would read of an icon instead of a
// word. One line each, naming the node.
QStringList iconNames(QObject* root);

// The labels that a dialog under `root` (root included) hands out among its
// own children and that read as nothing: a title or a message left empty.
QStringList emptyDialogLabels(QObject* root);

} // namespace a11y
