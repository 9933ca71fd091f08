#pragma once

#include <QFrame>

class QTimer;

// A Material card: a rounded surface (surface-container-low, outline-variant
// border) holding any layout. When clickable it takes the keyboard focus and
// emits clicked() on a click or Space/Enter, and longPressed() when held for
// half a second or right-clicked (then no click follows). Assistive
// technology sees a clickable card as a button whose press action clicks it.
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr);

    void setClickable(bool clickable);
    bool isClickable() const { return clickable_; }
    void setRadius(int radius);
    void setColor(const QColor& color);           // the fill; invalid = theme default
    // A coloured stripe along the left edge (invalid colour: none).
    void setLeftStripe(const QColor& color, int width = 6);
    QColor leftStripeColor() const { return stripe_; }

    // What a click does, when the card is clickable and enabled (assistive
    // technology's press action comes here).
    void click();

signals:
    void clicked();
    void longPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool clickable_ = false;
    bool pressed_ = false;
    bool hovered_ = false;
    bool longPressFired_ = false;
    int radius_ = 12;
    QColor color_;
    QColor stripe_;
    int stripeWidth_ = 6;
    QTimer* longPress_;
};
