#include "support/accessibility_probe.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QPointer>
#include <QWidget>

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
    QList<QAccessibleInterface*> result;
    QList<QAccessibleInterface*> todo{root};
    while (!todo.isEmpty() && result.size() < kMaxNodes) {
        QAccessibleInterface* iface = todo.takeFirst();
        if (!iface || !iface->isValid() || iface->state().invisible)
            continue;
        result.append(iface);
        const int count = iface->childCount();
        for (int i = 0; i < count; ++i)
            todo.append(iface->child(i));
    }
    return result;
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

} // namespace a11y
