#include "ui/accessible_interfaces.h"

#include "ui/widget_list_accessible.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>

namespace {

// ---- scroll areas --------------------------------------------------------------

// A scroll area's children: its viewport, then the containers of the scroll
// bars and the corner widget that are shown. The count follows what is shown,
// so an index read before a page was covered can be out of range: it gets no
// child.
class ScrollAreaAccessible : public WidgetListAccessible {
public:
    explicit ScrollAreaAccessible(QWidget* widget) : WidgetListAccessible(widget, QAccessible::Client) {}

    bool isValid() const override
    {
        return WidgetListAccessible::isValid() && area() && area()->viewport();
    }

private:
    QAbstractScrollArea* area() const { return qobject_cast<QAbstractScrollArea*>(object()); }

    QWidgetList children() const override
    {
        QWidgetList list;
        QAbstractScrollArea* a = area();
        if (!a)
            return list;
        if (QWidget* viewport = a->viewport())
            list.append(viewport);
        for (QScrollBar* bar : {a->horizontalScrollBar(), a->verticalScrollBar()}) {
            if (bar && bar->isVisible() && bar->parentWidget())
                list.append(bar->parentWidget());
        }
        if (QWidget* corner = a->cornerWidget(); corner && corner->isVisible())
            list.append(corner);
        return list;
    }
};

// ---- menus and menu bars ---------------------------------------------------------

QString withoutMnemonic(QString text)
{
    // "&&" is a literal ampersand; a single "&" marks the mnemonic.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&'))
            text.remove(i, 1);
    }
    return text;
}

QAccessibleInterface* itemInterface(QWidget* owner, QAction* action);

// One action of a menu or menu bar: a menu item (or a separator), pressed by
// its accessible action; the item of a submenu has that submenu as its child.
class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemAccessible(QWidget* owner, QAction* action) : owner_(owner), action_(action) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    bool isValid() const override { return owner_ && action_; }
    QObject* object() const override { return action_; }
    QWindow* window() const override
    {
        return owner_ && owner_->window() ? owner_->window()->windowHandle() : nullptr;
    }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(owner_.data()); }
    int childCount() const override { return isValid() && action_->menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        if (index == 0 && isValid() && action_->menu())
            return QAccessible::queryAccessibleInterface(action_->menu());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && isValid() && action_->menu() && child->object() == action_->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* sub = child(0);
        return sub && sub->rect().contains(x, y) ? sub : nullptr;
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return withoutMnemonic(action_->text());
        case QAccessible::Description:
            return action_->toolTip() == withoutMnemonic(action_->text()) ? QString() : action_->toolTip();
        case QAccessible::Help:
            return action_->whatsThis();
        case QAccessible::Accelerator:
            return action_->shortcut().toString(QKeySequence::NativeText);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        QRect r;
        if (auto* menu = qobject_cast<QMenu*>(owner_.data()))
            r = menu->actionGeometry(action_);
        else if (auto* bar = qobject_cast<QMenuBar*>(owner_.data()))
            r = bar->actionGeometry(action_);
        return r.isValid() ? QRect(owner_->mapToGlobal(r.topLeft()), r.size()) : QRect();
    }

    QAccessible::Role role() const override
    {
        return isValid() && action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.disabled = !action_->isEnabled();
        s.invisible = !action_->isVisible() || !owner_->isVisible();
        s.checkable = action_->isCheckable();
        s.checked = action_->isChecked();
        s.hasPopup = action_->menu() != nullptr;
        const QAction* active = nullptr;
        if (auto* menu = qobject_cast<QMenu*>(owner_.data()))
            active = menu->activeAction();
        else if (auto* bar = qobject_cast<QMenuBar*>(owner_.data()))
            active = bar->activeAction();
        s.focused = s.hotTracked = active == action_;
        s.offscreen = rect().isEmpty();
        return s;
    }

    QStringList actionNames() const override
    {
        if (!isValid() || !action_->isEnabled() || action_->isSeparator())
            return {};
        return {action_->menu() ? showMenuAction() : pressAction()};
    }

    void doAction(const QString& name) override
    {
        if (!actionNames().contains(name))
            return;
        if (name == pressAction()) {
            action_->trigger();
            return;
        }
        QMenu* sub = action_->menu();
        if (sub->isVisible())
            sub->hide();
        else if (auto* bar = qobject_cast<QMenuBar*>(owner_.data()))
            bar->setActiveAction(action_);
        else if (auto* menu = qobject_cast<QMenu*>(owner_.data()))
            menu->setActiveAction(action_);
    }

    QStringList keyBindingsForAction(const QString&) const override
    {
        if (!isValid() || action_->shortcut().isEmpty())
            return {};
        return {action_->shortcut().toString(QKeySequence::NativeText)};
    }

private:
    QPointer<QWidget> owner_;
    QPointer<QAction> action_;
};

// The item of `action` in `owner`, made once: the accessibility cache keeps it
// for the action and drops it with the action.
QAccessibleInterface* itemInterface(QWidget* owner, QAction* action)
{
    if (!action)
        return nullptr;
    if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(action))
        return known;
    auto* item = new MenuItemAccessible(owner, action);
    QAccessible::registerAccessibleInterface(item);
    return item;
}

// A menu or a menu bar: its children are its actions, in order.
class MenuAccessible : public QAccessibleWidget {
public:
    MenuAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    int childCount() const override { return isValid() ? int(widget()->actions().size()) : 0; }

    QAccessibleInterface* child(int index) const override
    {
        if (!isValid())
            return nullptr;
        const QList<QAction*> actions = widget()->actions();
        if (index < 0 || index >= actions.size())
            return nullptr;
        return itemInterface(widget(), actions.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child || !isValid())
            return -1;
        if (auto* action = qobject_cast<QAction*>(child->object()))
            return int(widget()->actions().indexOf(action));
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (!isValid())
            return nullptr;
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        QAction* action = nullptr;
        if (auto* menu = qobject_cast<QMenu*>(widget()))
            action = menu->actionAt(local);
        else if (auto* bar = qobject_cast<QMenuBar*>(widget()))
            action = bar->actionAt(local);
        return action && !action->isSeparator() ? itemInterface(widget(), action) : nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (text.isEmpty() && t == QAccessible::Name && isValid()) {
            if (auto* menu = qobject_cast<QMenu*>(widget()))
                text = withoutMnemonic(menu->title());
            if (text.isEmpty())
                text = widget()->windowTitle();
        }
        return text;
    }

    QAccessibleInterface* parent() const override
    {
        // A submenu hangs under the item that opens it.
        if (auto* menu = qobject_cast<QMenu*>(widget())) {
            QAction* opener = menu->menuAction();
            QWidget* holder = menu->parentWidget();
            if (opener && holder && (qobject_cast<QMenu*>(holder) || qobject_cast<QMenuBar*>(holder))
                && holder->actions().contains(opener))
                return itemInterface(holder, opener);
        }
        return QAccessibleWidget::parent();
    }
};

// ---- messages ----------------------------------------------------------------------

constexpr const char* kAlertProperty = "accessibleAlert";

// A message announced as an alert. Its children stay those of the widget
// (a snack bar's action and close buttons).
class AlertAccessible : public QAccessibleWidget {
public:
    explicit AlertAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (text.isEmpty() && t == QAccessible::Name) {
            if (auto* label = qobject_cast<QLabel*>(widget()))
                text = label->text();
        }
        return text;
    }
};

// Sends the Alert event when the message appears: shown with a text, or
// painted with another text than the one last announced.
class AlertAnnouncer : public QObject {
public:
    explicit AlertAnnouncer(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = static_cast<QWidget*>(watched);
        if (!QAccessible::isActive())
            return false;
        if (event->type() == QEvent::Hide) {
            announced_.clear();
        } else if ((event->type() == QEvent::Show || event->type() == QEvent::Paint) && widget->isVisible()) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
            const QString text = iface ? iface->text(QAccessible::Name) : QString();
            if (!text.trimmed().isEmpty() && text != announced_) {
                announced_ = text;
                QAccessibleEvent alert(widget, QAccessible::Alert);
                QAccessible::updateAccessibility(&alert);
            }
        }
        return false;
    }

private:
    QString announced_;
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (widget->property(kAlertProperty).toBool())
        return new AlertAccessible(widget);
    // Qt asks for each class of the object's chain in turn, the most derived
    // first: a class Qt serves with an interface of its own (item views, text
    // edits...) is answered by Qt before its QAbstractScrollArea base is asked.
    if (className == QLatin1String("QScrollArea") || className == QLatin1String("QAbstractScrollArea"))
        return new ScrollAreaAccessible(widget);
    if (className == QLatin1String("QMenu"))
        return new MenuAccessible(widget, QAccessible::PopupMenu);
    if (className == QLatin1String("QMenuBar"))
        return new MenuAccessible(widget, QAccessible::MenuBar);
    return nullptr;
}

} // namespace

void installAccessibleInterfaces()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&factory);
}

void exposeAsAlert(QWidget* widget)
{
    if (widget->property(kAlertProperty).toBool())
        return;
    widget->setProperty(kAlertProperty, true);
    new AlertAnnouncer(widget);
    // An interface made before (Qt makes one for each accessibility event,
    // a change of name during construction included) is dropped, so that the
    // next one asked for is the alert's.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (iface && iface->role() != QAccessible::AlertMessage)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}
