/*
 * Shows a batch of pictures as one card: a header with a count, a duration summary and two
 * buttons, then one tile per picture while the batch is open. The constructor builds the fixed
 * widgets once; after that, both it and setItems() store the state and leave the rest to
 * refresh(), which rewrites the header and matches the existing tiles to the items by id. The
 * buttons change nothing here and only call the owner's handlers.
 */
#include "widgets/photo_batch_tile.h"

#include "ui/card.h"
#include "ui/icon_button.h"
#include "ui/material_icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

QString batchDurationSummary(const QList<PlaylistItem>& items)
{
    // The set merges equal durations, so its size tells whether they agree: 5, none and 5 give {5}
    // and the first text, while 5 and 8 give two entries and the second. An empty list gives an
    // empty set and so also the second text.
    QSet<qint64> durations;
    for (const PlaylistItem& item : items)
        durations.insert(item.durationSec().value_or(5));
    if (durations.size() == 1)
        return QString::number(*durations.cbegin()) + QStringLiteral(" s chacune");
    return QStringLiteral("durées différentes");
}

PhotoBatchTile::PhotoBatchTile(const QList<PlaylistItem>& items, int startIndex, bool roundScreen, bool expanded,
                               Handlers handlers, QWidget* parent)
    : QWidget(parent), items_(items), startIndex_(startIndex), roundScreen_(roundScreen), expanded_(expanded),
      handlers_(std::move(handlers))
{
    auto* card = new Card(this);
    card->setRadius(12);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 4, 8, 4);
    outer->addWidget(card);

    auto* icon = new QLabel(card);
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("photo_library"), Theme::scheme().primary, 24,
                                          devicePixelRatioF()));
    title_ = new QLabel(card);
    title_->setTextFormat(Qt::PlainText);
    QFont bold = title_->font();
    bold.setWeight(QFont::DemiBold);
    title_->setFont(bold);
    summary_ = new QLabel(card);
    summary_->setTextFormat(Qt::PlainText);
    QFont small = summary_->font();
    small.setPixelSize(12);
    summary_->setFont(small);
    QPalette grey = summary_->palette();
    grey.setColor(QPalette::WindowText, Theme::scheme().onSurfaceVariant);
    summary_->setPalette(grey);
    toggle_ = new IconButton(QStringLiteral("unfold_more"), QStringLiteral("Déplier le lot"), card);
    delete_ = new IconButton(QStringLiteral("delete_outline"), QStringLiteral("Supprimer tout le lot"), card);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addWidget(summary_);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 8, 4, 8);
    header->setSpacing(16);
    header->addWidget(icon);
    header->addLayout(texts, 1);
    header->addWidget(toggle_);
    header->addWidget(delete_);

    tileList_ = new QVBoxLayout;
    tileList_->setContentsMargins(12, 0, 4, 0);
    tileList_->setSpacing(4);

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(0);
    column->addLayout(header);
    column->addLayout(tileList_);

    // The handler may be empty, hence the test. expanded_ is not flipped here; it changes when
    // setItems() is called.
    connect(toggle_, &QAbstractButton::clicked, this, [this] {
        if (handlers_.onToggleExpanded)
            handlers_.onToggleExpanded();
    });
    connect(delete_, &QAbstractButton::clicked, this, [this] {
        if (handlers_.onDeleteBatch)
            handlers_.onDeleteBatch();
    });
    // Must come last: it writes to the labels, the toggle button and tileList_ created above.
    refresh();
}

void PhotoBatchTile::setItems(const QList<PlaylistItem>& items, int startIndex, bool roundScreen, bool expanded)
{
    items_ = items;
    startIndex_ = startIndex;
    roundScreen_ = roundScreen;
    expanded_ = expanded;
    refresh();
}

void PhotoBatchTile::refresh()
{
    title_->setText(QString::number(items_.size()) + QStringLiteral(" photos"));
    summary_->setText(batchDurationSummary(items_));
    toggle_->setIconName(expanded_ ? QStringLiteral("unfold_less") : QStringLiteral("unfold_more"));
    toggle_->setTip(expanded_ ? QStringLiteral("Replier le lot") : QStringLiteral("Déplier le lot"));

    // The pictures' tiles, kept by item id so that a field being typed in
    // stays as it is.
    QHash<QString, PlaylistItemTile*> old;
    for (PlaylistItemTile* tile : std::as_const(tiles_)) {
        // When two tiles carry the same id, the later one stays in the map and the earlier is
        // retired here, as the map could no longer reach it.
        if (PlaylistItemTile* twin = old.value(tile->item().id())) {
            tileList_->removeWidget(twin);
            // Until it is deleted, it acts on nothing.
            twin->release();
            twin->setEnabled(false);
            twin->hide();
            twin->deleteLater();
        }
        old.insert(tile->item().id(), tile);
    }
    tiles_.clear();
    if (expanded_) {
        // A copy, so that handlers_ keeps its own value. It goes to new tiles only; a kept tile is
        // not given handlers again.
        PlaylistItemTile::Handlers handlers = handlers_.item;
        handlers.onToggleTrimVideo = nullptr;
        for (int i = 0; i < items_.size(); ++i) {
            const PlaylistItem& item = items_.at(i);
            // take() removes the tile from the map, so a second item with the same id gets a new
            // tile, and what remains afterwards is what no item claimed.
            PlaylistItemTile* tile = old.take(item.id());
            if (tile)
                tile->setItem(item, startIndex_ + i, roundScreen_, false);
            else
                tile = new PlaylistItemTile(item, startIndex_ + i, roundScreen_, false, handlers, this);
            // Taking the tile out before inserting it at i moves a kept tile to its new place when
            // the order has changed.
            tileList_->removeWidget(tile);
            tileList_->insertWidget(i, tile);
            tile->show();
            tiles_.append(tile);
        }
    }
    // Tiles whose item has left, or all the remaining ones when the batch is closed. deleteLater()
    // waits for the event loop, so a tile whose own handler led here is not destroyed while that
    // handler runs.
    for (PlaylistItemTile* gone : std::as_const(old)) {
        tileList_->removeWidget(gone);
        gone->release();
        gone->setEnabled(false);
        gone->hide();
        gone->deleteLater();
    }
}
