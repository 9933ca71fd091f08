#pragma once

#include "models/playlist_item.h"
#include "widgets/playlist_item_tile.h"

#include <QList>
#include <QString>

#include <functional>

class IconButton;
class QLabel;
class QVBoxLayout;

// "5 s chacune" when the items share one duration (an item without one counts
// as the 5 s its tile shows), else "durées différentes".
QString batchDurationSummary(const QList<PlaylistItem>& items);

// The card of a batch of pictures added together: how many and their
// duration, a button to open or close the batch and one to remove it whole.
// Open, it lists each picture's item tile; the positions it reports are
// positions in the whole list, from `startIndex` on. Whether it is open
// belongs to the owner, who answers onToggleExpanded with setItems().
class PhotoBatchTile : public QWidget {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void()> onToggleExpanded;
        std::function<void()> onDeleteBatch;
        // For the pictures' tiles; trimming does not apply to a batch.
        PlaylistItemTile::Handlers item;
    };

    PhotoBatchTile(const QList<PlaylistItem>& items, int startIndex, bool roundScreen, bool expanded,
                   Handlers handlers, QWidget* parent = nullptr);

    // Shows the batch's new state in place; the pictures' tiles are kept by
    // item id.
    void setItems(const QList<PlaylistItem>& items, int startIndex, bool roundScreen, bool expanded);

    const QList<PlaylistItem>& items() const { return items_; }
    int startIndex() const { return startIndex_; }
    bool isExpanded() const { return expanded_; }

    QLabel* titleLabel() const { return title_; }
    QLabel* summaryLabel() const { return summary_; }
    IconButton* toggleButton() const { return toggle_; }
    IconButton* deleteButton() const { return delete_; }
    // The pictures' tiles in order; empty while the batch is closed.
    QList<PlaylistItemTile*> tiles() const { return tiles_; }

private:
    void refresh();

    QList<PlaylistItem> items_;
    int startIndex_;
    bool roundScreen_;
    bool expanded_;
    Handlers handlers_;

    QLabel* title_;
    QLabel* summary_;
    IconButton* toggle_;
    IconButton* delete_;
    QVBoxLayout* tileList_;
    QList<PlaylistItemTile*> tiles_;
};
