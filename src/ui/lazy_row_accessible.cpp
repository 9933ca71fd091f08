#include "ui/lazy_row_accessible.h"

#include "ui/lazy_row_list.h"
#include "ui/widget_list_accessible.h"

#include <QAbstractButton>
#include <QAccessible>

namespace {

// A lazy row list: its children are its made rows in row order, then any
// other widget it shows; what it keeps hidden is not among them.
class LazyRowListAccessible : public WidgetListAccessible {
public:
    explicit LazyRowListAccessible(LazyRowList* list) : WidgetListAccessible(list, QAccessible::List) {}

protected:
    QWidgetList children() const override
    {
        auto* list = static_cast<LazyRowList*>(widget());
        if (!list)
            return {};
        QWidgetList out = list->builtRows();
        const qsizetype rows = out.size();
        for (QObject* object : list->children()) {
            auto* w = qobject_cast<QWidget*>(object);
            if (w && !w->isWindow() && !w->isHidden() && !out.first(rows).contains(w))
                out.append(w);
        }
        return out;
    }
};

// A row that is a button of a class of its own (a list row): a button as Qt
// presents one, pressed by its accessible action, off screen beyond the view.
class LazyRowButtonAccessible : public LazyRowAccessible {
public:
    explicit LazyRowButtonAccessible(QAbstractButton* button) : LazyRowAccessible(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        QString text = LazyRowAccessible::text(t);
        if (text.isEmpty() && t == QAccessible::Name && isValid())
            text = button()->text().remove(QLatin1Char('&'));
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = LazyRowAccessible::state();
        if (isValid()) {
            s.checkable = button()->isCheckable();
            s.checked = button()->isChecked();
            s.pressed = button()->isDown();
        }
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = LazyRowAccessible::actionNames();
        if (isValid() && button()->isEnabled())
            names.prepend(button()->isCheckable() ? toggleAction() : pressAction());
        return names;
    }

    void doAction(const QString& name) override
    {
        if (!isValid() || !button()->isEnabled())
            return;
        if (name == pressAction())
            button()->animateClick();
        else if (name == toggleAction() && button()->isCheckable())
            button()->toggle();
        else
            LazyRowAccessible::doAction(name);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

bool isListRow(const QWidget* widget)
{
    return qobject_cast<const LazyRowList*>(widget->parentWidget()) != nullptr;
}

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("LazyRowList"))
        return new LazyRowListAccessible(static_cast<LazyRowList*>(widget));
    // The rows Qt serves with its plain interfaces (a custom class of widget
    // or frame); the roles are Qt's.
    if (className == QLatin1String("QAbstractButton") && isListRow(widget))
        return new LazyRowButtonAccessible(static_cast<QAbstractButton*>(widget));
    if (className == QLatin1String("QFrame") && isListRow(widget))
        return new LazyRowAccessible(widget, QAccessible::Border);
    if (className == QLatin1String("QWidget") && isListRow(widget))
        return new LazyRowAccessible(widget, QAccessible::Client);
    return nullptr;
}

}  // namespace

LazyRowAccessible::LazyRowAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

QAccessible::State LazyRowAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    if (isValid() && LazyRowList::isOutOfView(widget()))
        s.offscreen = true;
    return s;
}

void installLazyRowAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&factory);
}

void exposeLazyRow(QWidget* row)
{
    // Qt makes an interface for each accessibility event, those sent while
    // the row was being built included.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(row);
    if (!iface || dynamic_cast<LazyRowAccessible*>(iface))
        return;
    const QAccessible::Role role = iface->role();
    if (role != QAccessible::Client && role != QAccessible::Border)
        return;  // a control of Qt's own kind, served as such
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}
