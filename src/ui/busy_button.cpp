#include "ui/busy_button.h"

#include "ui/circular_progress.h"

#include <QIcon>
#include <QPixmap>

BusyButton::BusyButton(const QString& text, const QString& iconName, Kind kind, QWidget* parent)
    : MaterialButton(text, kind, parent), icon_(iconName), progress_(new CircularProgress(16, 2, this))
{
    setIconName(icon_);
    progress_->setAccessibleName(QStringLiteral("Patientez"));
    progress_->hide();
}

void BusyButton::setBusy(bool busy)
{
    busy_ = busy;
    if (busy) {
        // The circle takes the icon's place: the button keeps its width.
        QPixmap blank(iconSize() * devicePixelRatioF());
        blank.setDevicePixelRatio(devicePixelRatioF());
        blank.fill(Qt::transparent);
        setIcon(QIcon(blank));
    } else {
        setIconName(icon_);
    }
    setEnabled(!busy);
    progress_->setVisible(busy);
}

void BusyButton::resizeEvent(QResizeEvent* event)
{
    MaterialButton::resizeEvent(event);
    progress_->move(12, (height() - progress_->height()) / 2);
}
