#include "ui/switch_row.h"

#include "ui/theme.h"

#include <QLayout>
#include <QPainter>

namespace {

// The track and handle of the switch, in the state of the row that holds it.
class SwitchTrack : public QWidget {
public:
    explicit SwitchTrack(QAbstractButton* row) : QWidget(row), row_(row)
    {
        setFixedSize(52, 32);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(row, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& s = Theme::scheme();
        const bool on = row_->isChecked();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!row_->isEnabled())
            painter.setOpacity(0.38);
        // Filled in primary when on, outlined when off; the handle grows and
        // moves to the right when on.
        const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
        const qreal radius = track.height() / 2;
        painter.setPen(on ? QPen(Qt::NoPen) : QPen(s.outline, 2));
        painter.setBrush(on ? s.primary : s.surfaceContainerHighest);
        painter.drawRoundedRect(track, radius, radius);
        const qreal handle = on ? 24 : 16;
        const QPointF centre(on ? track.right() - radius : track.left() + radius, track.center().y());
        painter.setPen(Qt::NoPen);
        painter.setBrush(on ? s.onPrimary : s.outline);
        painter.drawEllipse(centre, handle / 2, handle / 2);
    }

private:
    QAbstractButton* row_;
};

} // namespace

SwitchRow::SwitchRow(const QString& title, const QString& subtitle, QWidget* parent)
    : ListRow(QString(), title, subtitle, parent)
{
    setCheckable(true);
    if (!subtitle.isEmpty())
        setAccessibleDescription(subtitle);
    switch_ = new SwitchTrack(this);
    setTrailingWidget(switch_);
}

void SwitchRow::setContentPadding(int horizontal)
{
    const QMargins m = layout()->contentsMargins();
    layout()->setContentsMargins(horizontal, m.top(), horizontal, m.bottom());
}
