#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

// One line of the centred column of a round preview: a text, or a block
// drawn by `paintBlock` in a box of `blockSize`.
struct RoundPreviewLine {
    QString text{};
    QFont font{};
    QColor color{};
    int maxLines = 1;
    bool ellipsis = false;     // a cut line ends with "…"
    bool shrinkToFit = false;  // a line too wide is scaled down instead of cut
    qreal spaceBefore = 0;
    Qt::Alignment align = Qt::AlignHCenter;  // or Qt::AlignLeft
    QSizeF blockSize{};
    std::function<void(QPainter*, const QRectF&)> paintBlock{};
    // A short description of a drawn block for tests and screen readers.
    QString blockName{};
};

// What a round preview shows on its face.
struct RoundPreviewFace {
    QBrush background{};
    std::optional<QColor> borderColor{};
    qreal borderWidth = 0;
    // Drawn in place of the column when set (the dial of the round clock).
    std::function<void(QPainter*, const QSizeF&)> paintFace{};
    QString faceName{};
    QList<RoundPreviewLine> lines{};

    // The texts of the lines (drawn blocks by their names), top to bottom.
    QStringList texts() const;
};

// A small mock-up of the round screen: a dark bezel disc of 160 × 160 (or the
// size given) around a face 10 less across clipped to a circle, whose background, rim and centred
// column of lines are given by its owner. Every text uses a line height of
// 1.1 times its size.
class RoundPreviewFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOuter = 160;
    static constexpr int kFace = 150;
    static constexpr int kPadding = 18;
    static inline const QColor kBezel = QColor::fromRgba(0xFF1C1F23);

    // `outer` across, the face 10 less, `padding` inside the face around the
    // column.
    explicit RoundPreviewFrame(QWidget* parent = nullptr, int outer = kOuter, int padding = kPadding);

    int outer() const { return outer_; }
    int faceSize() const { return outer_ - (kOuter - kFace); }

    void setFace(RoundPreviewFace face);
    const RoundPreviewFace& face() const { return face_; }

    // A font of `pixelSize` with a numeric weight (100 to 900) and a letter
    // spacing in pixels.
    static QFont font(qreal pixelSize, int weight = 400, qreal letterSpacing = 0);

    // The height of a line laid out `width` wide.
    static qreal lineHeight(const RoundPreviewLine& line, qreal width);
    // Draws a line laid out `width` wide with its top left corner at `topLeft`.
    static void drawLine(QPainter* painter, const RoundPreviewLine& line, const QPointF& topLeft, qreal width);
    // Fills `box` with `brush`, corners rounded by `radius`, and clips the
    // painter to it (the rectangular previews of the item editors).
    static void fillRoundedBox(QPainter* painter, const QRectF& box, const QBrush& brush, qreal radius = 8);
    // Draws the lines one under the other, centred in `box`.
    static void drawColumn(QPainter* painter, const QList<RoundPreviewLine>& lines, const QRectF& box);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RoundPreviewFace face_;
    int outer_;
    int padding_;
};
