#include "ui/text_label.h"

#include "ui/accessible_interfaces.h"
#include "ui/material_icons.h"
#include "ui/theme.h"

#include <QLabel>

QLabel* textLabel(const QString& text, TextRole role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    applyTextRole(label, role);
    return label;
}

void applyTextRole(QLabel* label, TextRole role, const QColor& color)
{
    QFont font = label->font();
    QColor ink = Theme::scheme().onSurface;
    font.setWeight(QFont::Normal);
    switch (role) {
    case TextRole::Body:
        break;
    case TextRole::Small:
        font.setPointSizeF(10);
        break;
    case TextRole::Muted:
        font.setPointSizeF(10);
        ink = Theme::scheme().onSurfaceVariant;
        break;
    case TextRole::Bold:
        font.setWeight(QFont::Bold);
        break;
    case TextRole::Semibold:
        font.setWeight(QFont::DemiBold);
        break;
    case TextRole::Error:
        ink = Theme::scheme().error;
        exposeAsAlert(label);
        break;
    }
    if (color.isValid())
        ink = color;
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ink);
    label->setPalette(palette);
}

QLabel* iconLabel(const QString& name, int size, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    const qreal ratio = parent ? parent->devicePixelRatioF() : 1.0;
    label->setPixmap(MaterialIcons::pixmap(name, color, size, ratio));
    label->setFixedSize(size, size);
    exposeAsDecoration(label);
    return label;
}
