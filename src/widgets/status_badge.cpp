#include "widgets/status_badge.h"

#include "ui/circular_progress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int kDot = 10;

class Dot : public QWidget {
public:
    explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(kDot, kDot); }
    void setColor(const QColor& color)
    {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(QRectF(0, 0, kDot, kDot));
    }

private:
    QColor color_;
};

}  // namespace

StatusBadge::StatusBadge(DeviceStatus status, QWidget* parent)
    : QWidget(parent), status_(status), dot_(new Dot(this)), spinner_(new CircularProgress(kDot, 2, this)),
      label_(new QLabel(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    spinner_->setFixedSize(kDot, kDot);
    row->addWidget(dot_);
    row->addWidget(spinner_);
    row->addWidget(label_);
    label_->setTextFormat(Qt::PlainText);
    QFont font = label_->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    label_->setFont(font);
    setStatus(status);
}

void StatusBadge::setStatus(DeviceStatus status)
{
    status_ = status;
    const QColor color = colorOf(status);
    static_cast<Dot*>(dot_)->setColor(color);
    spinner_->setColor(color);
    const bool checking = status == DeviceStatus::checking;
    dot_->setVisible(!checking);
    spinner_->setVisible(checking);
    label_->setText(labelOf(status));
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, color);
    label_->setPalette(palette);
    setAccessibleName(label_->text());
}

QString StatusBadge::labelOf(DeviceStatus status)
{
    switch (status) {
    case DeviceStatus::checking:
        return QStringLiteral("Vérification…");
    case DeviceStatus::online:
        return QStringLiteral("En ligne");
    case DeviceStatus::offline:
        return QStringLiteral("Hors ligne");
    case DeviceStatus::unknown:
        break;
    }
    return QStringLiteral("Inconnu");
}

QColor StatusBadge::colorOf(DeviceStatus status)
{
    // Material's standard grey, orange, green and red.
    switch (status) {
    case DeviceStatus::checking:
        return QColor(0xFF, 0x98, 0x00);
    case DeviceStatus::online:
        return QColor(0x4C, 0xAF, 0x50);
    case DeviceStatus::offline:
        return QColor(0xF4, 0x43, 0x36);
    case DeviceStatus::unknown:
        break;
    }
    return QColor(0x9E, 0x9E, 0x9E);
}
