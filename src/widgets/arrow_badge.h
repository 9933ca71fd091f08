#pragma once

#include <QString>
#include <QWidget>

#include <optional>

// The Material arrow icon of a compass code: "n" north, "ne" north_east, "e"
// east, "se" south_east, "s" south, "sw" south_west, "w" west, "nw"
// north_west; none for any other text or none.
std::optional<QString> arrowIcon(const std::optional<QString>& code);

// The direction of a code in words, for screen readers: "Nord", "Nord-est", …
// "Nord-ouest"; "Aucune" for none or any other text.
QString arrowName(const std::optional<QString>& code);

// A circle of `size`: filled with 0xFF2C5D8A and the white arrow of the code
// at 0.6 × size when the code has an arrow, else empty and ringed in black at
// 26 %.
class ArrowBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kFill = 0xFF2C5D8A;

    explicit ArrowBadge(std::optional<QString> arrow, qreal size = 32, QWidget* parent = nullptr);

    std::optional<QString> arrow() const { return arrow_; }
    void setArrow(std::optional<QString> arrow);
    qreal badgeSize() const { return size_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> arrow_;
    qreal size_;
};
