/*
 * Paints a round screen preview: a bezel disc with a circular face clipped inside it. A face
 * either draws itself through its own function or supplies a background, an optional border and a
 * column of lines centred vertically. Storing a face also refreshes the text given to assistive
 * tools and schedules a repaint, and painting then goes from the column to its lines. Measuring
 * and drawing share one layout function, so the heights used for centring match what is drawn.
 */
#include "editors/round_preview_frame.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

constexpr qreal kLineHeight = 1.1;

// The lines of a text laid out `width` wide, at most `maxLines` of them.
struct Laid {
    QStringList lines;
    QFont font;
};

// Shrinking comes first, so wrapping and eliding measure with the font that is returned. Callers
// must take the size from the result, not from the line.
Laid layOut(const RoundPreviewLine& line, qreal width)
{
    QFont font = line.font;
    QFontMetricsF metrics(font);
    if (line.shrinkToFit) {
        const qreal natural = metrics.horizontalAdvance(line.text);
        if (natural > width && natural > 0) {
            // Truncation rounds down to stay within the width: 20 px text measuring 150 in a width
            // of 100 gets 13 px. This needs a font sized in pixels, since pixelSize() is -1 for
            // one sized in points.
            font.setPixelSize(qMax(1, int(font.pixelSize() * width / natural)));
            metrics = QFontMetricsF(font);
        }
    }
    if (line.maxLines <= 1) {
        const QString text = line.ellipsis ? metrics.elidedText(line.text, Qt::ElideRight, width) : line.text;
        return {{text}, font};
    }

    QTextLayout layout(line.text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    // The width must be set before the line's start and length are read. With maxLines 2, the
    // first pass appends a wrapped line and the second takes all the remaining text and stops.
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(width);
        if (lines.size() == line.maxLines - 1) {
            // The last line allowed takes the rest of the text.
            QString rest = line.text.mid(l.textStart());
            lines.append(line.ellipsis ? metrics.elidedText(rest, Qt::ElideRight, width) : rest);
            break;
        }
        // The space at a wrap belongs to the line before it; left in, it would push centred text
        // off centre.
        lines.append(line.text.mid(l.textStart(), l.textLength()).trimmed());
    }
    layout.endLayout();
    // Keeps at least one line, so the result has a height.
    if (lines.isEmpty())
        lines.append(QString());
    return {lines, font};
}

} // namespace

QStringList RoundPreviewFace::texts() const
{
    QStringList result;
    if (!faceName.isEmpty())
        result.append(faceName);
    for (const RoundPreviewLine& line : lines)
        result.append(line.paintBlock ? line.blockName : line.text);
    return result;
}

RoundPreviewFrame::RoundPreviewFrame(QWidget* parent, int outer, int padding)
    : QWidget(parent), outer_(outer), padding_(padding)
{
    setFixedSize(outer_, outer_);
    setAccessibleName(QStringLiteral("Aperçu"));
}

void RoundPreviewFrame::setFace(RoundPreviewFace face)
{
    face_ = std::move(face);
    // Read from face_, because the parameter has been moved from. Painted text is otherwise
    // invisible to a screen reader.
    setAccessibleDescription(face_.texts().join(QLatin1Char('\n')));
    update();
}

QFont RoundPreviewFrame::font(qreal pixelSize, int weight, qreal letterSpacing)
{
    QFont f;
    // QFont accepts only pixel sizes above zero and weights from 1 to 1000, hence both clamps.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(QFont::Weight(qBound(1, weight, 1000)));
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

// Includes the space before: two 20 px lines after a space of 4 take 4 + 2 * 20 * 1.1 = 48.
qreal RoundPreviewFrame::lineHeight(const RoundPreviewLine& line, qreal width)
{
    if (line.paintBlock)
        return line.spaceBefore + line.blockSize.height();
    const Laid laid = layOut(line, width);
    return line.spaceBefore + laid.lines.size() * laid.font.pixelSize() * kLineHeight;
}

void RoundPreviewFrame::drawLine(QPainter* painter, const RoundPreviewLine& line, const QPointF& topLeft, qreal width)
{
    QPointF at = topLeft + QPointF(0, line.spaceBefore);
    if (line.paintBlock) {
        const QSizeF size = line.blockSize;
        // A block is centred unless aligned left: 60 wide in 100 starts at 20.
        const qreal left = line.align & Qt::AlignLeft ? 0 : (width - size.width()) / 2;
        line.paintBlock(painter, QRectF(at + QPointF(left, 0), size));
        return;
    }
    const Laid laid = layOut(line, width);
    const qreal height = laid.font.pixelSize() * kLineHeight;
    painter->save();
    painter->setFont(laid.font);
    painter->setPen(line.color);
    const QFontMetricsF metrics(laid.font);
    for (const QString& text : laid.lines) {
        const QRectF box(at, QSizeF(width, height));
        // A line wider than the box keeps its start and loses its end.
        const bool tooWide = metrics.horizontalAdvance(text) > width;
        painter->save();
        // Intersecting keeps the face's circular clip in force; the restore after each line stops
        // the clips from accumulating.
        painter->setClipRect(box, Qt::IntersectClip);
        painter->drawText(box, (tooWide ? Qt::AlignLeft : line.align) | Qt::AlignVCenter | Qt::TextDontClip,
                          text);
        painter->restore();
        at.ry() += height;
    }
    painter->restore();
}

void RoundPreviewFrame::fillRoundedBox(QPainter* painter, const QRectF& box, const QBrush& brush, qreal radius)
{
    QPainterPath rounded;
    rounded.addRoundedRect(box, radius, radius);
    painter->fillPath(rounded, brush);
    // The clip outlasts the call and replaces the previous one, so callers save and restore the
    // painter around it.
    painter->setClipPath(rounded);
}

void RoundPreviewFrame::drawColumn(QPainter* painter, const QList<RoundPreviewLine>& lines, const QRectF& box)
{
    qreal total = 0;
    for (const RoundPreviewLine& line : lines)
        total += lineHeight(line, box.width());
    // A total of 120 in a box 200 high starts 40 below the top. A taller column overflows equally
    // at both ends.
    qreal y = box.top() + (box.height() - total) / 2;
    for (const RoundPreviewLine& line : lines) {
        drawLine(painter, line, QPointF(box.left(), y), box.width());
        y += lineHeight(line, box.width());
    }
}

void RoundPreviewFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const qreal across = outer_;
    const qreal face = faceSize();
    const QRectF outer((width() - across) / 2.0, (height() - across) / 2.0, across, across);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBezel);
    painter.drawEllipse(outer);

    const QRectF faceRect(outer.center() - QPointF(face / 2.0, face / 2.0), QSizeF(face, face));
    QPainterPath circle;
    circle.addEllipse(faceRect);
    painter.setClipPath(circle);

    if (face_.paintFace) {
        painter.save();
        // The face's function draws from (0, 0); the restore also undoes its painter changes.
        painter.translate(faceRect.topLeft());
        face_.paintFace(&painter, faceRect.size());
        painter.restore();
    } else {
        // A gradient brush is given for the face at the origin.
        painter.save();
        painter.translate(faceRect.topLeft());
        painter.fillRect(QRectF(QPointF(0, 0), faceRect.size()), face_.background);
        painter.restore();
        if (face_.borderColor && face_.borderWidth > 0) {
            painter.setPen(QPen(*face_.borderColor, face_.borderWidth));
            painter.setBrush(Qt::NoBrush);
            // A pen straddles its path, so without this inset the circular clip would cut off the
            // outer half of the border.
            const qreal half = face_.borderWidth / 2;
            painter.drawEllipse(faceRect.adjusted(half, half, -half, -half));
        }
        drawColumn(&painter, face_.lines, faceRect.adjusted(padding_, padding_, -padding_, -padding_));
    }
}
