/*
 * Paints a round colour button by hand: a disc, then at most one ring for the chosen or unchosen
 * state, then a dashed focus outline.
 */
#include "editors/legal_board/legal_swatch.h"

#include <QPainter>

LegalSwatch::LegalSwatch(const QColor& colour, const QString& name, const QColor& ring, int ringWidth, bool faintRing,
                         QWidget* parent)
    : LegalChoiceButton(parent), colour_(colour), ring_(ring), ringWidth_(ringWidth), faintRing_(faintRing)
{
    setFixedSize(36, 36);
    setToolTip(name);
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void LegalSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    p.setPen(Qt::NoPen);
    p.setBrush(colour_);
    p.drawEllipse(c, 14, 14);
    p.setBrush(Qt::NoBrush);
    if (isChosen()) {
        p.setPen(QPen(ring_, ringWidth_));
        // A pen is centred on its radius, so adding half its width plus 1 leaves a 1 px gap around
        // the disc: width 3 gives radius 16.5, covering 15 to 18.
        p.drawEllipse(c, 14 + ringWidth_ / 2.0 + 1, 14 + ringWidth_ / 2.0 + 1);
    } else if (faintRing_) {
        p.setPen(QPen(QColor(0, 0, 0, 40), 1));
        p.drawEllipse(c, 16, 16);
    }
    if (hasFocus()) {
        p.setPen(QPen(ring_, 1, Qt::DashLine));
        p.drawEllipse(c, 17.5, 17.5);
    }
}
