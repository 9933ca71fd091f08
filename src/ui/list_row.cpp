/*
 * Builds a clickable row from a leading icon or widget, a title over an optional subtitle, and an
 * optional trailing widget, all in one horizontal layout. The labels let mouse events through, so
 * pressing and hovering reach the button itself. Painting adds only the state tint and focus
 * frame, as the child widgets draw the contents, and the size hints come from the layout.
 */
#include "ui/list_row.h"

#include "ui/accessible_interfaces.h"
#include "ui/material_icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

ListRow::ListRow(const QString& iconName, const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent), iconName_(iconName)
{
    const ColorScheme& s = Theme::scheme();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    // paintEvent() does not draw this text; the title label shows it.
    setText(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setMinimumHeight(56);

    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(16, 8, 16, 8);
    row_->setSpacing(16);

    leading_ = new QLabel(this);
    leading_->setAttribute(Qt::WA_TransparentForMouseEvents);
    leading_->setFixedSize(24, 24);
    leading_->setVisible(!iconName.isEmpty());
    if (!iconName.isEmpty())
        leading_->setPixmap(MaterialIcons::pixmap(iconName, s.onSurfaceVariant, 24, devicePixelRatioF()));
    // The row's title says what the icon shows.
    exposeAsDecoration(leading_);
    row_->addWidget(leading_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(title, this);
    // Titles are shown literally, even when they contain markup characters.
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title_);
    subtitle_ = new QLabel(subtitle, this);
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setWordWrap(true);
    subtitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    subtitle_->setStyleSheet(QStringLiteral("color: %1;").arg(s.onSurfaceVariant.name()));
    subtitle_->setVisible(!subtitle.isEmpty());
    texts->addWidget(subtitle_);
    row_->addLayout(texts, 1);
}

QString ListRow::title() const
{
    return title_->text();
}

QString ListRow::subtitle() const
{
    return subtitle_->text();
}

void ListRow::setLeadingWidget(QWidget* widget)
{
    // The label is hidden, not deleted, because setDestructive() still sets its pixmap. A hidden
    // widget takes no room in the layout.
    leading_->hide();
    widget->setParent(this);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    row_->insertWidget(0, widget, 0, Qt::AlignVCenter);
}

// Takes a non-null widget other than the current one, which is deleted once control returns to the
// event loop. Unlike the leading widget, it is not made transparent to the mouse, so it can take
// its own clicks.
void ListRow::setTrailingWidget(QWidget* widget)
{
    if (trailing_)
        trailing_->deleteLater();
    trailing_ = widget;
    widget->setParent(this);
    row_->addWidget(widget, 0, Qt::AlignVCenter);
}

void ListRow::setDestructive(bool destructive)
{
    const ColorScheme& s = Theme::scheme();
    const QColor color = destructive ? s.error : s.onSurfaceVariant;
    if (!iconName_.isEmpty())
        leading_->setPixmap(MaterialIcons::pixmap(iconName_, color, 24, devicePixelRatioF()));
    // An empty style sheet brings back the inherited colour, so the call can be undone.
    title_->setStyleSheet(destructive ? QStringLiteral("color: %1;").arg(s.error.name()) : QString());
}

void ListRow::setTitleBold(bool bold)
{
    QFont f = title_->font();
    f.setBold(bold);
    title_->setFont(f);
}

QSize ListRow::sizeHint() const
{
    // Keeps the 56 minimum: a layout hint 40 high becomes 56.
    return layout()->sizeHint().expandedTo(QSize(0, minimumHeight()));
}

QSize ListRow::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void ListRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const ColorScheme& s = Theme::scheme();
    double overlay = 0.0;
    // Pressed wins over hovered; the two tints do not add up.
    if (isDown())
        overlay = 0.12;
    else if (underMouse())
        overlay = 0.08;
    if (overlay > 0.0 && isEnabled()) {
        QColor c = s.onSurface;
        c.setAlphaF(overlay);
        painter.fillRect(rect(), c);
    }
    if (hasFocus()) {
        QPen pen(s.secondary, 2);
        painter.setPen(pen);
        // A pen 2 wide straddles the line, so the inset of 1 keeps the whole stroke inside the
        // widget.
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

void ListRow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Returning without the base call leaves the event accepted, so the key does not go on to
        // a parent.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
