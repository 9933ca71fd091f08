#pragma once

#include <QAccessibleWidget>
#include <QWidgetList>

// The interface of a widget whose accessible children are a list of widgets
// it names itself (children(), read afresh on each request) rather than its
// QObject children. An index out of the list's range gets no child: a screen
// reader may ask with a count read before the list changed.
class WidgetListAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

protected:
    virtual QWidgetList children() const = 0;
};
