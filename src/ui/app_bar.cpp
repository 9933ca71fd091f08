#include "ui/app_bar.h"

#include "ui/icon_button.h"
#include "ui/page_stack.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

AppBar::AppBar(const QString& title, QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(4, 8, 8, 8);
    layout_->setSpacing(4);

    back_ = new IconButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), this);
    back_->setIconName(QStringLiteral("arrow_back"), Theme::scheme().onSurface);
    back_->hide();
    connect(back_, &QToolButton::clicked, this, [this] {
        if (PageStack* stack = PageStack::of(this)) {
            if (stack->top() == PageStack::pageOf(this))
                stack->back();
        }
    });
    layout_->addWidget(back_);
    layout_->addSpacing(12);

    title_ = new QLabel(title, this);
    title_->setTextFormat(Qt::PlainText);
    QFont f = title_->font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    title_->setFont(f);
    layout_->addWidget(title_, 1);
}

void AppBar::setTitle(const QString& title)
{
    title_->setText(title);
}

QString AppBar::title() const
{
    return title_->text();
}

void AppBar::addAction(QWidget* widget)
{
    widget->setParent(this);
    layout_->addWidget(widget);
}

QSize AppBar::sizeHint() const
{
    QSize size = QWidget::sizeHint();
    size.setHeight(qMax(size.height(), 64));
    return size;
}

void AppBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const PageStack* stack = PageStack::of(this);
    QWidget* page = PageStack::pageOf(this);
    back_->setVisible(stack && page && page != stack->root());
}

void AppBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::scheme().surface);
}
