#include "ui/circular_progress.h"

#include "ui/theme.h"

#include <QPainter>
#include <QVariantAnimation>

CircularProgress::CircularProgress(int diameter, int strokeWidth, QWidget* parent)
    : QWidget(parent), diameter_(diameter), stroke_(strokeWidth), animation_(new QVariantAnimation(this))
{
    setFixedSize(diameter, diameter);
    setAccessibleName(QStringLiteral("Chargement"));
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(1400);
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void CircularProgress::setColor(const QColor& color)
{
    color_ = color;
    update();
}

QSize CircularProgress::sizeHint() const
{
    return QSize(diameter_, diameter_);
}

void CircularProgress::paintEvent(QPaintEvent*)
{
    const double t = animation_->currentValue().toDouble();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color_.isValid() ? color_ : Theme::scheme().primary, stroke_);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal inset = stroke_ / 2.0 + 0.5;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // The arc grows then shrinks while the whole turns.
    const double phase = t < 0.5 ? t * 2.0 : (1.0 - t) * 2.0;
    const int span = int((30.0 + 240.0 * phase) * 16.0);
    const int start = int(-t * 720.0 * 16.0);
    painter.drawArc(r, start, span);
}

void CircularProgress::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    animation_->start();
}

void CircularProgress::hideEvent(QHideEvent* event)
{
    animation_->stop();
    QWidget::hideEvent(event);
}
