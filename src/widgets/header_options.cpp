/*
 * Reads and writes the two header flags in an item's extra, and offers them as two switches. The
 * free functions work on items and the widget on plain booleans; its owner links the two through
 * the callbacks. The switches themselves hold the widget's state.
 */
#include "widgets/header_options.h"

#include "ui/switch_row.h"

#include <QVBoxLayout>

bool headerFlag(const std::optional<PlaylistItem>& item, const QString& key)
{
    if (!item)
        return false;
    const PlaylistItem::Json& extra = item->extra();
    const auto it = extra.find(key.toStdString());
    // The type is tested before get<bool>(), which throws on a JSON value of another type.
    return it != extra.end() && it->is_boolean() && it->get<bool>();
}

// The clock comes before the logo here, while the HeaderOptions constructor takes the logo first;
// both are bool, so a swap still compiles.
PlaylistItem withHeaderFlags(const PlaylistItem& item, bool clock, bool logo)
{
    PlaylistItem::Json extra = item.extra();
    // Both keys go first, so a flag that is now off leaves no entry behind.
    extra.erase(kHeaderLogoKey.toStdString());
    extra.erase(kHeaderClockKey.toStdString());
    if (logo)
        extra[kHeaderLogoKey.toStdString()] = true;
    if (clock)
        extra[kHeaderClockKey.toStdString()] = true;
    return item.copyWith({.extra = std::move(extra)});
}

HeaderOptions::HeaderOptions(bool logo, bool clock, std::function<void(bool)> onLogoChanged,
                             std::function<void(bool)> onClockChanged, QWidget* parent)
    : QWidget(parent), onLogoChanged_(std::move(onLogoChanged)), onClockChanged_(std::move(onClockChanged))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    logoRow_ = new SwitchRow(
        QStringLiteral("Logo du programme en haut"),
        QStringLiteral("Celui de la « Superposition (logo + horloge) » du programme, qui doit être activée."), this);
    // Set before the connection, so the initial state is not reported as a change.
    logoRow_->setChecked(logo);
    connect(logoRow_, &SwitchRow::toggled, this, [this](bool on) {
        if (onLogoChanged_)
            onLogoChanged_(on);
    });
    layout->addWidget(logoRow_);

    clockRow_ = new SwitchRow(QStringLiteral("Heure en haut"),
                              QStringLiteral("Au format de la Superposition du programme (sinon 14:30)."), this);
    clockRow_->setChecked(clock);
    connect(clockRow_, &SwitchRow::toggled, this, [this](bool on) {
        if (onClockChanged_)
            onClockChanged_(on);
    });
    layout->addWidget(clockRow_);
}

void HeaderOptions::lineUpWithFields()
{
    logoRow_->setContentPadding(0);
    clockRow_->setContentPadding(0);
}

bool HeaderOptions::logo() const
{
    return logoRow_->isChecked();
}

bool HeaderOptions::clock() const
{
    return clockRow_->isChecked();
}

void HeaderOptions::setLogo(bool logo)
{
    // The blocker holds back toggled() until the end of the function, so a value set by the owner
    // does not come back through the callback.
    const QSignalBlocker block(logoRow_);
    logoRow_->setChecked(logo);
}

void HeaderOptions::setClock(bool clock)
{
    const QSignalBlocker block(clockRow_);
    clockRow_->setChecked(clock);
}
