#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QString>
#include <QWidget>

#include <memory>

class QPainter;

// One decoded shape of a pictogram: filled with the drawing colour at
// `fillOpacity` (0: not filled), then outlined `strokeWidth` wide (0: no
// outline), in 24 x 24 grid units.
struct PictoShape {
    double fillOpacity = 0;
    double strokeWidth = 0;
    QPainterPath path;
};

using PictoShapes = std::shared_ptr<const QList<PictoShape>>;

// A built-in rubric pictogram drawn from its vector table at any size and in
// any colour. Each glyph is a list of encoded shapes on a 24 x 24 grid:
// fill opacity, stroke width, then operations (0 move x y, 1 line x y,
// 2 cubic x1 y1 x2 y2 x y, 3 quadratic x1 y1 x y, 4 close, 5 oval cx cy rx ry,
// 6 rounded rectangle x y w h rx ry). A name the table does not hold draws
// nothing.
class PictoGlyph : public QWidget {
    Q_OBJECT
public:
    PictoGlyph(const QString& name, qreal size, const QColor& color, QWidget* parent = nullptr);

    QString name() const { return name_; }
    QColor color() const { return color_; }
    void setGlyph(const QString& name, const QColor& color);

    // True when the table holds a glyph of that name.
    static bool has(const QString& name);
    // The decoded shapes of a glyph, built once per name and shared: the same
    // list object every time (an empty list for a name the table lacks).
    static PictoShapes shapes(const QString& name);
    // Draws the glyph scaled into `square`.
    static void paint(QPainter* painter, const QRectF& square, const QString& name, const QColor& color);
    static void paintShapes(QPainter* painter, const QRectF& square, const QList<PictoShape>& shapes,
                            const QColor& color);
    // The names of every glyph of the table.
    static QStringList names();

    // Turns one encoded shape into its path. Decoding stops at an unknown
    // operation code or at an operation whose operands run past the end.
    static QPainterPath glyphPath(const QList<double>& encoded);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    qreal size_;
    QColor color_;
    PictoShapes shapes_;
};
