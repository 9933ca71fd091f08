/*
 * Lays out one device's card once, in the constructor, and afterwards changes only what depends on
 * its status. The stripe, the status badge and the accessible description are set from the status
 * both there and in setStatus(), so another part that depends on it has to be added in both
 * places. Clicks leave through the two callbacks.
 */
#include "widgets/device_tile.h"

#include "models/screen_type.h"
#include "ui/icon_button.h"
#include "ui/theme.h"
#include "widgets/icon_badge.h"
#include "widgets/screen_type_schematic.h"
#include "widgets/status_badge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

DeviceTile::DeviceTile(const Device& device, DeviceStatus status, std::function<void()> onTap,
                       std::function<void()> onDelete, QWidget* parent)
    : Card(parent), device_(device), status_(status)
{
    setRadius(16);
    setClickable(true);
    setLeftStripe(stripeColorOf(status), 6);

    // A wire value that gives no type affects two places: the badge falls back to its icon, and
    // the subtitle is the address alone, without a separator.
    const std::optional<ScreenType> type = screenTypeFromWire(device.screenType);
    // A known screen shape is drawn as its white outline; otherwise a television.
    QWidget* shape = type ? new ScreenTypeSchematic(*type, 32, QColor(Qt::white)) : nullptr;
    badge_ = new IconBadge(QStringLiteral("tv"), colorFor(device.id), 48, shape, this);

    title_ = new QLabel(shownName(device), this);
    // QLabel detects markup by default; a device named "<b>A</b>" has to appear with its tags.
    title_->setTextFormat(Qt::PlainText);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);

    subtitle_ = new QLabel(type ? ScreenTypeInfo::label(*type) + QStringLiteral(" · ") + device.ip : device.ip, this);
    subtitle_->setTextFormat(Qt::PlainText);
    QPalette grey = subtitle_->palette();
    grey.setColor(QPalette::WindowText, Theme::scheme().onSurfaceVariant);
    subtitle_->setPalette(grey);

    statusBadge_ = new StatusBadge(status, this);
    delete_ = new IconButton(QStringLiteral("delete_outline"), QStringLiteral("Supprimer"), this);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);

    auto* row = new QHBoxLayout(this);
    // The left margin is the 6 pixel stripe plus a gap of 14, so it follows the width passed to
    // setLeftStripe().
    row->setContentsMargins(6 + 14, 12, 8, 12);
    row->setSpacing(16);
    row->addWidget(badge_);
    row->addLayout(texts, 1);
    row->addWidget(statusBadge_);
    row->addWidget(delete_);

    setAccessibleName(title_->text());
    setAccessibleDescription(subtitle_->text() + QStringLiteral(" · ") + StatusBadge::labelOf(status));
    // An empty std::function throws when called, hence the test before the call.
    connect(this, &Card::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    connect(delete_, &QAbstractButton::clicked, this, [onDelete = std::move(onDelete)] {
        if (onDelete)
            onDelete();
    });
}

void DeviceTile::setStatus(DeviceStatus status)
{
    status_ = status;
    // Rebuilt from the subtitle rather than from the old description, so statuses do not pile up.
    setAccessibleDescription(subtitle_->text() + QStringLiteral(" · ") + StatusBadge::labelOf(status));
    setLeftStripe(stripeColorOf(status), 6);
    statusBadge_->setStatus(status);
}

QString DeviceTile::shownName(const Device& device)
{
    return device.name.isEmpty() ? QStringLiteral("Écran sans nom") : device.name;
}

QColor DeviceTile::stripeColorOf(DeviceStatus status)
{
    switch (status) {
    case DeviceStatus::online:
        return QColor::fromRgba(0xFF1F9D55);
    case DeviceStatus::offline:
        return QColor::fromRgba(0xFFD64545);
    case DeviceStatus::unknown:
    case DeviceStatus::checking:
        break;
    }
    // Unknown and checking share this grey, as neither says whether the device answers.
    return QColor::fromRgba(0xFF9AA5B1);
}
