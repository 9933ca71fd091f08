#include "ui/floating_action_button.h"

#include "ui/material_icons.h"
#include "ui/theme.h"

#include <QEvent>

FloatingActionButton::FloatingActionButton(const QString& iconName, const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    const ColorScheme& s = Theme::scheme();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
    setIcon(MaterialIcons::icon(iconName, s.onPrimaryContainer));
    setIconSize(QSize(24, 24));
    if (!text.isEmpty())
        setAccessibleName(text);
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; border-radius: 16px;"
                                 " padding: 16px %3; font-weight: 600; }"
                                 "QPushButton:hover { background-color: %4; }"
                                 "QPushButton:pressed { background-color: %5; }"
                                 "QPushButton:focus { border: 2px solid %6; }")
                      .arg(s.primaryContainer.name(), s.onPrimaryContainer.name(),
                           text.isEmpty() ? QStringLiteral("16px") : QStringLiteral("20px"),
                           Theme::blend(s.primaryContainer, s.onPrimaryContainer, 0.08).name(),
                           Theme::blend(s.primaryContainer, s.onPrimaryContainer, 0.12).name(), s.secondary.name()));
    parent->installEventFilter(this);
    place();
}

void FloatingActionButton::setTip(const QString& tooltip)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
}

bool FloatingActionButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    return QPushButton::eventFilter(watched, event);
}

void FloatingActionButton::place()
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    const QSize size = sizeHint();
    setGeometry(parent->width() - size.width() - 16, parent->height() - size.height() - 16, size.width(), size.height());
    raise();
}
