#include "ui/navigation_bar.h"

#include "ui/material_icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace {

class Destination : public QAbstractButton {
public:
    Destination(const QString& icon, const QString& outlinedIcon, const QString& label, QWidget* parent)
        : QAbstractButton(parent), icon_(icon), outlinedIcon_(outlinedIcon)
    {
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The icon name currently drawn.
    QString shownIcon() const { return isChecked() ? icon_ : outlinedIcon_; }

    QSize sizeHint() const override { return QSize(96, 80); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& s = Theme::scheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool on = isChecked();
        const QRectF pill(width() / 2.0 - 32, 12, 64, 32);
        QColor pillColor = on ? s.secondaryContainer : QColor(Qt::transparent);
        if (underMouse() || isDown())
            pillColor = Theme::blend(on ? s.secondaryContainer : s.surfaceContainer, s.onSurface, isDown() ? 0.12 : 0.08);
        if (pillColor.alpha() > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(pillColor);
            painter.drawRoundedRect(pill, 16, 16);
        }
        if (hasFocus()) {
            painter.setPen(QPen(s.secondary, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(pill.adjusted(-2, -2, 2, 2), 18, 18);
        }
        const QRect iconRect(int(pill.center().x()) - 12, int(pill.center().y()) - 12, 24, 24);
        MaterialIcons::paint(&painter, iconRect, shownIcon(), on ? s.onSecondaryContainer : s.onSurfaceVariant);
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 0.92);
        f.setWeight(on ? QFont::Bold : QFont::Medium);
        painter.setFont(f);
        painter.setPen(on ? s.onSurface : s.onSurfaceVariant);
        painter.drawText(QRect(0, 48, width(), 22), Qt::AlignHCenter | Qt::AlignTop, text());
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    // A click on the selected destination leaves it selected; the bar
    // reacts to the change of state, whatever made it (pointer, keyboard or
    // the accessible "Toggle" action).
    void nextCheckState() override
    {
        if (!isChecked())
            setChecked(true);
    }

private:
    QString icon_;
    QString outlinedIcon_;
};

} // namespace

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(8);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int NavigationBar::addDestination(const QString& iconName, const QString& outlinedIconName, const QString& label)
{
    auto* button = new Destination(iconName, outlinedIconName, label, this);
    const int index = int(buttons_.size());
    buttons_.append(button);
    layout()->addWidget(button);
    connect(button, &QAbstractButton::toggled, this, [this, index](bool on) {
        if (on)
            setCurrentIndex(index);
        else if (index == current_)
            buttons_[index]->setChecked(true);  // the selected destination stays selected
    });
    if (current_ < 0)
        setCurrentIndex(index);
    return index;
}

void NavigationBar::setCurrentIndex(int index)
{
    if (index == current_ || index < 0 || index >= buttons_.size())
        return;
    current_ = index;
    for (int i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setChecked(i == index);
        buttons_[i]->update();
    }
    emit currentChanged(index);
}

QSize NavigationBar::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), 80);
}

void NavigationBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::scheme().surfaceContainer);
}
