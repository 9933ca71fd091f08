#pragma once

#include "models/device.h"
#include "models/playlist_item.h"
#include "models/program_overlay.h"
#include "models/saved_playlist.h"
#include "ui/pending_work.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class AppBar;
class CircularProgress;
class DeviceApi;
class FloatingActionButton;
class IconButton;
class ScrollingRowList;
class ListRow;
class LocalStore;
class MaterialButton;
class SendButton;
class PhotoBatchTile;
class PlaylistItemTile;
class ScreenTypeSchematic;
class SwitchRow;

// The page on which the operator composes one programme: its name, loop,
// overlay, screen format (rectangular or round) and its ordered items, shown
// as rows (a run of pictures added together is one batch row). From it the
// programme is saved, or sent to a player, after which the page closes.
//
// The page works on its own copy of the programme; nothing is stored before a
// save or a send, and leaving the page drops the changes. The programme's
// theme is carried over unchanged. Only the rows in view (and a screenful
// around them) have tiles, so a programme of hundreds of items opens and
// closes at once; tiles are kept by item id across list changes, so a field
// being typed in keeps its focus and its text.
class PlaylistEditorScreen : public QWidget, public PendingWork {
    Q_OBJECT
public:
    // `playlist`: the programme to edit, none for a new one. `device`: the
    // player to send to (it also decides the round format at once), none to
    // let the operator choose one when sending.
    PlaylistEditorScreen(std::optional<SavedPlaylist> playlist, std::optional<Device> device,
                         QWidget* parent = nullptr);
    ~PlaylistEditorScreen() override;

    // One row of the list: a single item, or a batch of two or more
    // consecutive items with the same non-empty batch group id.
    struct Row {
        bool isBatch = false;
        int start = 0;  // list position of its (first) item
        int count = 1;  // items in the row
        QString groupId;  // batch rows only
    };
    static QList<Row> buildRows(const QList<PlaylistItem>& items);
    // "3 photos" for a batch, the item's title otherwise.
    static QString rowLabel(const QList<PlaylistItem>& items, const Row& row);
    // The overlay row's summary.
    static QString overlaySubtitle(const ProgramOverlay& overlay);

    // ---- State --------------------------------------------------------------
    const QString& localId() const { return localId_; }
    const QList<PlaylistItem>& items() const { return items_; }
    bool loop() const { return loop_; }
    const ProgramOverlay& overlay() const { return overlay_; }
    const QString& theme() const { return theme_; }
    // Per video item id: whether the video is cut to its duration.
    const QHash<QString, bool>& trimVideo() const { return trimVideo_; }
    const QSet<QString>& expandedBatches() const { return expandedBatches_; }
    bool isRound() const { return isRound_; }
    bool isSaving() const { return saving_; }
    bool isSending() const { return sending_; }
    bool isBusy() const { return saving_ || sending_; }
    // The programme the page describes now (stores nothing).
    SavedPlaylist buildSavedPlaylist() const;
    // Whether the page describes another programme than the one last stored
    // (or opened): the window's close then asks before dropping it.
    bool hasUnsavedChanges() const override;
    QString unsavedChangesText() const override;

    // ---- Parts, for tests ---------------------------------------------------
    AppBar* appBar() const { return appBar_; }
    QLineEdit* nameField() const { return nameField_; }
    IconButton* saveButton() const { return saveButton_; }
    SwitchRow* loopSwitch() const { return loopSwitch_; }
    ListRow* overlayRow() const { return overlayRow_; }
    ListRow* formatRow() const { return formatRow_; }
    ScreenTypeSchematic* formatSchematic() const { return formatSchematic_; }
    QLabel* roundNote() const { return roundNote_; }
    QWidget* emptyView() const { return emptyView_; }
    ScrollingRowList* listView() const { return listView_; }
    FloatingActionButton* addButton() const { return addButton_; }
    SendButton* sendButton() const { return sendButton_; }
    CircularProgress* sendSpinner() const { return sendSpinner_; }

    struct RowView {
        QWidget* widget = nullptr;
        PlaylistItemTile* itemTile = nullptr;  // single rows
        PhotoBatchTile* batchTile = nullptr;   // batch rows
        IconButton* up = nullptr;
        IconButton* move = nullptr;
        IconButton* down = nullptr;
    };
    // The rows that have their tiles (those in view and around it), top to
    // bottom; listView()->makeAllRows() gives every row its tiles.
    QList<RowView> rowViews() const;

signals:
    // The programme was written to the store as it is now (a save, the save
    // before a sending, or the record of a sending).
    void programmeStored(const SavedPlaylist& playlist);

private:
    class RowWidget;

    void refresh();
    void refreshRows();
    QWidget* makeRow(int row);
    void updateRow(RowWidget* widget, int row);
    void setItems(QList<PlaylistItem> items);
    QWidget* makeTile(int row, const std::shared_ptr<QPointer<RowWidget>>& owner);
    // Everything a row's widget shows of row `row`, to tell which made rows
    // a change reaches.
    struct RowState;
    RowState rowState(int row) const;

    QCoro::Task<void> detectRound();
    QCoro::Task<void> saveLocally();
    QCoro::Task<void> send();
    QCoro::Task<std::optional<Device>> resolveTargetDevice();
    QCoro::Task<void> sendTo(SavedPlaylist playlist, Device device);
    QCoro::Task<void> pickShape();
    QCoro::Task<void> editOverlay();
    QCoro::Task<void> addItem();
    QCoro::Task<void> addMedia();
    QCoro::Task<void> editItem(int index);
    QCoro::Task<void> pickPosition(int row);
    QCoro::Task<void> showFailure(QString title, QString text);

    // Item handlers; positions in items_.
    void onTransitionChanged(int index, const QString& transition);
    void onToggleKeepAspect(int index, bool keep);
    void onDurationChanged(int index, std::optional<qint64> seconds);
    void onToggleTrimVideo(int index, bool on);
    void deleteItem(int index);
    void deleteGroup(int start, int count);
    void toggleExpanded(const QString& groupId);
    // Row moves; row indexes.
    void moveRow(int row, int delta);
    void moveRowTo(int from, int to);

    std::shared_ptr<LocalStore> store_;
    std::shared_ptr<DeviceApi> api_;
    std::optional<SavedPlaylist> playlist_;
    std::optional<Device> device_;
    // The programme as last stored (or as opened), against which changes are
    // told.
    std::optional<SavedPlaylist> stored_;

    QString localId_;
    bool loop_ = true;
    QList<PlaylistItem> items_;
    ProgramOverlay overlay_;
    QString theme_;
    QHash<QString, bool> trimVideo_;
    QSet<QString> expandedBatches_;
    bool saving_ = false;
    bool sending_ = false;
    bool isRound_ = false;

    AppBar* appBar_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    IconButton* saveButton_ = nullptr;
    SwitchRow* loopSwitch_ = nullptr;
    QWidget* overlayBox_ = nullptr;
    ListRow* overlayRow_ = nullptr;
    ListRow* formatRow_ = nullptr;
    ScreenTypeSchematic* formatSchematic_ = nullptr;
    QLabel* roundNote_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* emptyView_ = nullptr;
    ScrollingRowList* listView_ = nullptr;
    FloatingActionButton* addButton_ = nullptr;
    SendButton* sendButton_ = nullptr;
    CircularProgress* sendSpinner_ = nullptr;

    QList<Row> rows_;  // the rows of items_, in order
    // The rows' keys as the list has them.
    QList<QString> shownKeys_;
};
