#pragma once

#include "models/screen_type.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;

// The outline of a screen shape, centred in a square box of side `size`: one
// or two rounded panels, or a circle, lightly filled with the colour and
// outlined in it. Without a colour it uses the theme's primary colour.
class ScreenTypeSchematic : public QWidget {
    Q_OBJECT
public:
    ScreenTypeSchematic(ScreenType type, qreal size, std::optional<QColor> color = std::nullopt,
                        QWidget* parent = nullptr);

    ScreenType type() const { return type_; }
    qreal schematicSize() const { return size_; }
    std::optional<QColor> color() const { return color_; }
    void setType(ScreenType type);
    void setColor(std::optional<QColor> color);

    // Draws the shape of `type` in the square `box` (its side is the size).
    static void paint(QPainter* painter, const QRectF& box, ScreenType type, const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ScreenType type_;
    qreal size_;
    std::optional<QColor> color_;
};
