#include "support/accessibility_probe.h"

#include "ui/material_icons.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <typeinfo>

#include <cxxabi.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

int eventCount = 0;
QAccessible::UpdateHandler previousHandler = nullptr;

constexpr int kMaxDepth = 64;
constexpr int kMaxNodes = 20000;

QPlatformAccessibility* platformAccessibility()
{
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    return integration ? integration->accessibility() : nullptr;
}

// What the bridge does with an event: it reads the event's node (its path
// names the node's id), the node's parents up to the root, and its children.
void answer(QAccessibleEvent* event)
{
    ++eventCount;
    QAccessibleInterface* iface = event->accessibleInterface();
    if (!iface || !iface->isValid())
        return;
    AccessibilityProbe::read(iface);
    int depth = 0;
    for (QAccessibleInterface* p = iface->parent(); p && p->isValid() && depth < kMaxDepth; p = p->parent(), ++depth)
        QAccessible::uniqueId(p);
    const int count = iface->childCount();
    for (int i = 0; i < count && i < 500; ++i) {
        if (QAccessibleInterface* child = iface->child(i))
            QAccessible::uniqueId(child);
    }
}

void walkFrom(QAccessibleInterface* iface, int depth, int* nodes)
{
    if (!iface || !iface->isValid() || depth > kMaxDepth || *nodes >= kMaxNodes)
        return;
    ++*nodes;
    AccessibilityProbe::read(iface);
    const int count = iface->childCount();
    for (int i = 0; i < count; ++i)
        walkFrom(iface->child(i), depth + 1, nodes);
}

// The valid nodes under `root` (root included), breadth first; with
// `visibleOnly`, the invisible ones and what is under them are left out.
QList<QAccessibleInterface*> nodesUnder(QAccessibleInterface* root, bool visibleOnly)
{
    QList<QAccessibleInterface*> result;
    QList<QAccessibleInterface*> todo{root};
    while (!todo.isEmpty() && result.size() < kMaxNodes) {
        QAccessibleInterface* iface = todo.takeFirst();
        if (!iface || !iface->isValid() || (visibleOnly && iface->state().invisible))
            continue;
        result.append(iface);
        const int count = iface->childCount();
        for (int i = 0; i < count; ++i)
            todo.append(iface->child(i));
    }
    return result;
}

} // namespace

AccessibilityProbe::AccessibilityProbe()
{
    eventCount = 0;
    previousHandler = QAccessible::installUpdateHandler(&answer);
    if (QPlatformAccessibility* platform = platformAccessibility())
        platform->setActive(true);
}

AccessibilityProbe::~AccessibilityProbe()
{
    if (QPlatformAccessibility* platform = platformAccessibility())
        platform->setActive(false);
    QAccessible::installUpdateHandler(previousHandler);
}

int AccessibilityProbe::walk()
{
    int nodes = 0;
    walkFrom(QAccessible::queryAccessibleInterface(qApp), 0, &nodes);
    return nodes;
}

int AccessibilityProbe::staleInterfaces(QStringList* roles)
{
    // The bridge's ids are handed out in order from 2^31: every id up to
    // the newest one is looked at.
    QAccessibleInterface* probeIface = QAccessible::queryAccessibleInterface(qApp);
    const QAccessible::Id newest = QAccessible::uniqueId(probeIface);
    int stale = 0;
    int misses = 0;
    for (QAccessible::Id id = 0x80000000u; misses < 100000; ++id) {
        QAccessibleInterface* iface = QAccessible::accessibleInterface(id);
        if (!iface) {
            if (id > newest)
                ++misses;
            continue;
        }
        // Interfaces of objects (widgets) only: the cache finds those by the
        // object's address.
        if (!iface->isValid() && dynamic_cast<QAccessibleObject*>(iface)) {
            ++stale;
            if (roles)
                roles->append(QString::number(int(iface->role())));
        }
    }
    return stale;
}

int AccessibilityProbe::events()
{
    return eventCount;
}

void AccessibilityProbe::read(QAccessibleInterface* iface)
{
    if (!iface || !iface->isValid())
        return;
    QAccessible::uniqueId(iface);
    (void)iface->text(QAccessible::Name);
    (void)iface->text(QAccessible::Description);
    (void)iface->role();
    (void)iface->state();
    (void)iface->rect();
    (void)iface->relations();
    (void)iface->focusChild();
    if (QAccessibleActionInterface* actions = iface->actionInterface())
        (void)actions->actionNames();
    if (QAccessibleInterface* parent = iface->parent()) {
        QAccessible::uniqueId(parent);
        (void)parent->indexOfChild(iface);
    }
}

namespace a11y {

QAccessibleInterface* of(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QList<QAccessibleInterface*> visibleNodes(QAccessibleInterface* root)
{
    return nodesUnder(root, true);
}

bool isInteractive(QAccessibleInterface* iface)
{
    if (iface->state().disabled)
        return false;
    switch (iface->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::PageTab:
    case QAccessible::Link:
        return true;
    default:
        break;
    }
    if (QAccessibleActionInterface* actions = iface->actionInterface()) {
        const QStringList names = actions->actionNames();
        return names.contains(QAccessibleActionInterface::pressAction())
            || names.contains(QAccessibleActionInterface::toggleAction());
    }
    return false;
}

QString describe(QAccessibleInterface* iface)
{
    QObject* object = iface->object();
    return QStringLiteral("role %1, name \"%2\", %3 \"%4\"")
        .arg(int(iface->role()))
        .arg(iface->text(QAccessible::Name),
             object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("(no object)"),
             object ? object->objectName() : QString());
}

QStringList unnamedControls(QObject* root)
{
    QStringList result;
    for (QAccessibleInterface* iface : visibleNodes(of(root))) {
        if (isInteractive(iface) && iface->text(QAccessible::Name).trimmed().isEmpty())
            result.append(describe(iface));
    }
    return result;
}

bool doAction(QObject* object, const QString& action)
{
    QAccessibleInterface* iface = of(object);
    QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action))
        return false;
    actions->doAction(action);
    return true;
}

QStringList togglesIgnored(QObject* root)
{
    // The objects first: toggling one may rebuild parts of the tree.
    QList<QPointer<QObject>> checkable;
    for (QAccessibleInterface* iface : visibleNodes(of(root))) {
        const QAccessible::State state = iface->state();
        if (state.checkable && !state.checked && !state.disabled && iface->object())
            checkable.append(iface->object());
    }
    QStringList ignored;
    for (const QPointer<QObject>& object : checkable) {
        QAccessibleInterface* iface = object ? of(object) : nullptr;
        if (!iface || iface->state().invisible || iface->state().disabled || iface->state().checked)
            continue;
        const QString name = describe(iface);
        doAction(object, QAccessibleActionInterface::toggleAction());
        QCoreApplication::processEvents();
        if (object && !of(object)->state().checked)
            ignored.append(name);
    }
    return ignored;
}

namespace {

// The class of an interface, demangled.
QString interfaceClass(QAccessibleInterface* iface)
{
    const char* mangled = typeid(*iface).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && plain ? plain : mangled);
    std::free(plain);
    return name;
}

QString classKey(QAccessibleInterface* iface)
{
    QObject* object = iface->object();
    return QStringLiteral("%1 (%2)").arg(
        object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("(no object)"),
        interfaceClass(iface));
}

// Interfaces of Qt's own that answer an index out of range with a node that
// can be read safely (an empty header cell, a tab of no index, the menu of a
// tool button that counts no child): those nodes are read, not counted as
// faults.
bool answersWithStandIns(const QString& key)
{
    for (const char* iface : {"(QAccessibleTable)", "(QAccessibleTree)", "(QAccessibleList)", "(QAccessibleTabBar)",
                              "(QAccessibleToolButton)"}) {
        if (key.endsWith(QLatin1String(iface)))
            return true;
    }
    return false;
}

// The outcome of asking one class's interface for children out of range, in
// a forked process: whether it ended the process. Asked once per class.
QHash<QString, bool>& crashesByClass()
{
    static QHash<QString, bool> known;
    return known;
}

void askOutOfRange(QAccessibleInterface* iface)
{
    const int count = iface->childCount();
    for (int index : {-1, count, count + 1}) {
        if (QAccessibleInterface* child = iface->child(index))
            AccessibilityProbe::read(child);
    }
}

bool crashesOutOfRange(QAccessibleInterface* iface)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        askOutOfRange(iface);
        _exit(0);
    }
    if (pid < 0)
        return false;
    int status = 0;
    for (int waited = 0; waited < 2000; ++waited) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return true;
}

void probeOne(QAccessibleInterface* iface, QStringList* faults)
{
    if (!iface || !iface->isValid())
        return;
    const QString key = classKey(iface);
    auto known = crashesByClass().constFind(key);
    if (known == crashesByClass().constEnd())
        known = crashesByClass().insert(key, crashesOutOfRange(iface));
    if (known.value()) {
        faults->append(QStringLiteral("%1: asking for a child out of range ends the process").arg(key));
        return;
    }
    const int count = iface->childCount();
    for (int index : {-1, count, count + 1}) {
        QAccessibleInterface* child = iface->child(index);
        if (!child)
            continue;
        AccessibilityProbe::read(child);
        if (!answersWithStandIns(key))
            faults->append(QStringLiteral("%1: child(%2) of %3 children is %4")
                               .arg(key)
                               .arg(index)
                               .arg(count)
                               .arg(describe(child)));
    }
    for (int index = 0; index < count && index < 500; ++index) {
        QAccessibleInterface* child = iface->child(index);
        if (!child) {
            faults->append(QStringLiteral("%1: counts %2 children but child(%3) is none").arg(key).arg(count).arg(index));
            break;
        }
    }
}

} // namespace

QStringList outOfRangeFaults(QObject* root, QList<QAccessible::Id>* ids)
{
    QStringList faults;
    QList<QAccessibleInterface*> nodes;
    QSet<QAccessibleInterface*> seen;
    QList<QAccessibleInterface*> todo{of(root)};
    if (root && root->isWidgetType()) {
        for (QWidget* w : static_cast<QWidget*>(root)->findChildren<QWidget*>())
            todo.append(of(w));
    }
    while (!todo.isEmpty() && nodes.size() < kMaxNodes) {
        QAccessibleInterface* iface = todo.takeFirst();
        if (!iface || !iface->isValid() || seen.contains(iface))
            continue;
        seen.insert(iface);
        nodes.append(iface);
        const int count = iface->childCount();
        for (int i = 0; i < count && i < 500; ++i)
            todo.append(iface->child(i));
    }
    for (QAccessibleInterface* iface : nodes) {
        if (ids)
            ids->append(QAccessible::uniqueId(iface));
        probeOne(iface, &faults);
    }
    faults.removeDuplicates();
    return faults;
}

QStringList probeIds(const QList<QAccessible::Id>& ids)
{
    QStringList faults;
    for (QAccessible::Id id : ids)
        probeOne(QAccessible::accessibleInterface(id), &faults);
    faults.removeDuplicates();
    return faults;
}

QStringList probedClasses()
{
    QStringList classes = crashesByClass().keys();
    classes.sort();
    return classes;
}

namespace {

// Whether `text` is, or holds as a word, the name of an icon of the font:
// the whole text, or a word of letters, digits and underscores that holds an
// underscore ("expand_more"; a plain word such as "image" is also French).
bool holdsIconName(const QString& text)
{
    if (text.isEmpty())
        return false;
    if (MaterialIcons::contains(text))
        return true;
    static const QRegularExpression word(QStringLiteral("[a-z0-9]+(?:_[a-z0-9]+)+"));
    for (auto it = word.globalMatch(text); it.hasNext();) {
        if (MaterialIcons::contains(it.next().captured()))
            return true;
    }
    return false;
}

} // namespace

namespace {

QStringList recordedAlerts;
QAccessible::UpdateHandler handlerBeforeRecorder = nullptr;

void recordAlert(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::Alert) {
        QAccessibleInterface* iface = event->accessibleInterface();
        recordedAlerts.append(iface ? iface->text(QAccessible::Name) : QString());
    }
    if (handlerBeforeRecorder)
        handlerBeforeRecorder(event);
}

} // namespace

AlertRecorder::AlertRecorder()
{
    recordedAlerts.clear();
    handlerBeforeRecorder = QAccessible::installUpdateHandler(&recordAlert);
}

AlertRecorder::~AlertRecorder()
{
    QAccessible::installUpdateHandler(handlerBeforeRecorder);
    handlerBeforeRecorder = nullptr;
}

const QStringList& AlertRecorder::alerts() const
{
    return recordedAlerts;
}

void AlertRecorder::clear()
{
    recordedAlerts.clear();
}

QStringList iconNames(QObject* root)
{
    QStringList result;
    for (QAccessibleInterface* iface : nodesUnder(of(root), false)) {
        if (holdsIconName(iface->text(QAccessible::Name)) || holdsIconName(iface->text(QAccessible::Description)))
            result.append(describe(iface) + QStringLiteral(", description \"%1\"").arg(iface->text(QAccessible::Description)));
    }
    return result;
}

QStringList emptyDialogLabels(QObject* root)
{
    QStringList result;
    for (QAccessibleInterface* iface : nodesUnder(of(root), false)) {
        if (iface->role() != QAccessible::Dialog)
            continue;
        const int count = iface->childCount();
        for (int i = 0; i < count; ++i) {
            QAccessibleInterface* child = iface->child(i);
            if (child && child->role() == QAccessible::StaticText && child->text(QAccessible::Name).trimmed().isEmpty())
                result.append(describe(iface) + QStringLiteral(" > ") + describe(child));
        }
    }
    return result;
}

} // namespace a11y
