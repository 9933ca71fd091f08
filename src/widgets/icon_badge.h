#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

// The coloured square of players and programmes: a square of `size` with
// corners rounded at 0.26 × size, filled with a diagonal gradient from the
// colour lightened 18 % (top left) to the colour darkened 18 % (bottom right),
// casting a soft shadow of the colour. Its centre holds the child when one is
// given, else the icon drawn in white at 0.55 × size.
class IconBadge : public QWidget {
    Q_OBJECT
public:
    // The badge takes ownership of `child`.
    IconBadge(const QString& iconName, const QColor& color, qreal size, QWidget* child = nullptr,
              QWidget* parent = nullptr);

    QString iconName() const { return iconName_; }
    QColor color() const { return color_; }
    qreal badgeSize() const { return size_; }
    QWidget* child() const { return child_; }

    // Another icon and colour, in place (a badge without a child).
    void setLook(const QString& iconName, const QColor& color);

    // The two ends of the gradient.
    QColor topLeftColor() const;
    QColor bottomRightColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString iconName_;
    QColor color_;
    qreal size_;
    QPointer<QWidget> child_;
};

// One of nine colours chosen from a hash of `id`: the same text always gives
// the same colour, the empty text the first one.
QColor colorFor(const QString& id);
