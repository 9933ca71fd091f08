/*
 * Paints the whole dial from the stored fields, back to front: disc, ticks, numerals, hands, then
 * hub. Lengths are fractions of the radius, so the proportions hold at different sizes, and
 * positions come from one helper that turns a clockwise angle into a point. The numerals come from
 * the same static function that callers can query. Painting changes none of the fields, and the
 * painter gets its earlier state back.
 */
#include "widgets/mini_dial_painter.h"

#include "widgets/dial_numerals_picker.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace {

// The point at `angle` degrees clockwise from 12 o'clock and `distance` from
// `centre`.
QPointF polar(const QPointF& centre, qreal angle, qreal distance)
{
    const qreal a = qDegreesToRadians(angle);
    // The y axis points down, hence the negated cosine: angle 0 gives (0, -distance), straight up,
    // and 90 gives (distance, 0), to the right.
    return centre + QPointF(distance * qSin(a), -distance * qCos(a));
}

void line(QPainter* painter, const QPointF& from, const QPointF& to, const QColor& color, qreal width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    painter->drawLine(from, to);
}

QColor withOpacity(QColor color, qreal opacity)
{
    // Scales the alpha instead of replacing it, so a translucent ink stays in proportion: 0.5 at
    // opacity 0.5 becomes 0.25.
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

} // namespace

QList<MiniDialPainter::Numeral> MiniDialPainter::numeralsOf(const std::optional<QString>& numerals)
{
    static const char* const roman[] = {"XII", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI"};
    const QString set = normalizeDialNumerals(numerals);
    QList<Numeral> result;
    if (set == QLatin1String("none"))
        return result;
    for (int k = 0; k < 12; ++k) {
        // Only positions 0, 3, 6 and 9 pass, which read 12, 3, 6 and 9.
        if (set == QLatin1String("quarters") && k % 3 != 0)
            continue;
        const QString text = set == QLatin1String("roman") ? QString::fromLatin1(roman[k])
                                                           : QString::number(k == 0 ? 12 : k);
        result.append({k, text});
    }
    return result;
}

void MiniDialPainter::paint(QPainter* painter, const QSizeF& size) const
{
    const qreal r = qMin(size.width(), size.height()) / 2;
    // The negated test also turns away a NaN radius, which `r <= 0` would let through.
    if (!(r > 0))
        return;
    const QPointF centre(size.width() / 2, size.height() / 2);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);

    if (f_.background) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(*f_.background);
        painter->drawEllipse(centre, r, r);
    }

    for (int i = 0; i < 60; ++i) {
        const bool major = i % 5 == 0;
        // With r = 100, a major tick runs from 80 to 94 and is 3.5 wide; a minor one runs from 88
        // to 94 and is 1.2 wide.
        line(painter, polar(centre, i * 6.0, (major ? 0.8 : 0.88) * r), polar(centre, i * 6.0, 0.94 * r),
             major ? f_.ink : withOpacity(f_.ink, 0.5), (major ? 0.035 : 0.012) * r);
    }

    const QString set = normalizeDialNumerals(f_.numerals);
    const qreal textSize = set == QLatin1String("quarters") ? 0.19 * r
        : set == QLatin1String("roman")                     ? 0.12 * r
                                                            : 0.15 * r;
    QFont font = painter->font();
    // A pixel size must be above zero, and a tiny dial would round to 0 (r = 3 gives 0.45).
    font.setPixelSize(qMax(1, qRound(textSize)));
    font.setWeight(QFont::Bold);
    painter->setFont(font);
    // Text takes the pen's colour, and the last tick left a half-faded one.
    painter->setPen(f_.ink);
    const QFontMetricsF metrics(font);
    for (const Numeral& n : numeralsOf(set)) {
        const QPointF at = polar(centre, n.position * 30.0, 0.64 * r);
        const qreal width = metrics.horizontalAdvance(n.text);
        // A line box as high as the font size, centred on the point.
        const QRectF box(at.x() - width / 2, at.y() - textSize / 2, width, textSize);
        // The box is lower than the font's full line height, so clipping could cut the glyphs.
        painter->drawText(box, Qt::AlignCenter | Qt::TextDontClip, n.text);
    }

    // The hour hand creeps half a degree per minute: 10:08 gives 300 + 4 = 304 degrees.
    const qreal hourAngle = (f_.hour % 12) * 30.0 + f_.minute * 0.5;
    const qreal minuteAngle = f_.minute * 6.0;
    const qreal secondAngle = f_.second * 6.0;
    line(painter, centre, polar(centre, hourAngle, 0.46 * r), f_.ink, 0.06 * r);
    line(painter, centre, polar(centre, minuteAngle, 0.7 * r), f_.ink, 0.04 * r);
    if (f_.showSeconds)
        line(painter, centre, polar(centre, secondAngle, 0.8 * r), f_.accent, 0.016 * r);

    // Drawn last, so that it covers the point where the hands meet.
    painter->setPen(Qt::NoPen);
    painter->setBrush(f_.accent);
    painter->drawEllipse(centre, 0.05 * r, 0.05 * r);
    painter->restore();
}

bool MiniDialPainter::shouldRepaint(const MiniDialPainter& old) const
{
    // The numerals are compared as given, before normalising.
    return f_.background != old.f_.background || f_.ink != old.f_.ink || f_.accent != old.f_.accent
        || f_.numerals != old.f_.numerals || f_.showSeconds != old.f_.showSeconds;
}
