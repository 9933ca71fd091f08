/*
 * Edits one programme: the page keeps the items and settings as working values, and a change of
 * the items is made on a copy, then handed to setItems, which redraws the page. The redraw groups
 * the items into rows, compares their keys with those shown before and tells the list what moved,
 * so that row widgets can be kept and refilled. Saving, sending and the dialogs are coroutines
 * that may outlive the page, hence the QPointer looked at after a wait. A sending stores the
 * programme first, and the last stored record is what unsaved changes are measured against.
 */
#include "screens/playlist_editor_screen.h"

#include "widgets/send_button.h"

#include "models/module_items.h"
#include "platform/file_picker.h"
#include "platform/plugin_registry.h"
#include "screens/item_editor_table.h"
#include "services/device_api.h"
#include "services/local_store.h"
#include "services/manifest_builder.h"
#include "services/media_store.h"
#include "ui/app_bar.h"
#include "ui/bottom_sheet.h"
#include "ui/circular_progress.h"
#include "ui/dialogs.h"
#include "ui/elided_label.h"
#include "ui/floating_action_button.h"
#include "ui/icon_button.h"
#include "ui/lazy_row_list.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/material_icons.h"
#include "ui/message_dialog.h"
#include "ui/page_stack.h"
#include "ui/retire_widget.h"
#include "ui/snack_bar.h"
#include "ui/switch_row.h"
#include "ui/theme.h"
#include "widgets/add_item_sheet.h"
#include "widgets/batch_duration_dialog.h"
#include "widgets/device_tile.h"
#include "widgets/photo_batch_tile.h"
#include "widgets/playlist_item_tile.h"
#include "widgets/screen_type_schematic.h"
#include "widgets/send_chain.h"
#include "widgets/send_checks.h"
#include "widgets/overlay_settings_sheet.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUuid>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace {

// A QColor made from a plain RGB number ignores the top byte, so these colours are opaque whatever
// that byte holds.
const QColor kNoteGround(0xFFEEF5FB);
const QColor kNoteInk(0xFF2C5D8A);
const QColor kCheckGreen(0xFF2E7D32);
// The screenType of a device that makes the programme round: read when the page opens, when the
// last device is looked up, and around a sending.
const QString kRoundType = QStringLiteral("round");
// The height counted for a row whose tile is not made yet (an item card).
constexpr int kRowHeightGuess = 150;

// A random UUID, used for programmes, items and photo batches alike. Batches depend on it being
// unique, since buildRows joins neighbours whose group ids are equal.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The bytes of what() are read as UTF-8, so accented letters in a message survive.
QString failureText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// Judged by the extension alone, in any letter case: "CLIP.MP4" is a video. A file with another
// extension, or none, counts as a photo in addMedia.
bool looksLikeVideo(const QString& path)
{
    static const QStringList extensions{QStringLiteral(".mp4"), QStringLiteral(".mov"), QStringLiteral(".m4v"),
                                        QStringLiteral(".webm"), QStringLiteral(".avi"), QStringLiteral(".mkv"),
                                        QStringLiteral(".3gp")};
    const QString lower = path.toLower();
    for (const QString& extension : extensions) {
        if (lower.endsWith(extension))
            return true;
    }
    return false;
}

// No duration is set, which is how the page recognises a video that is not trimmed: the
// constructor and onToggleTrimVideo both read a missing durationSec that way.
PlaylistItem videoItem(const QString& id, const QString& localPath)
{
    return PlaylistItem(PlaylistItem::Fields{
        .id = id,
        .type = PlaylistItemType::video,
        .fit = QStringLiteral("cover"),
        .transition = QStringLiteral("none"),
        .mute = false,
        .localFilePath = localPath,
    });
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    // The colour is read once, when the line is made.
    line->setStyleSheet(QStringLiteral("background: %1;").arg(Theme::scheme().outlineVariant.name()));
    return line;
}

QLabel* chevron(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Drawn at the parent's pixel ratio, so that the icon stays sharp on a dense screen.
    label->setPixmap(MaterialIcons::pixmap(QStringLiteral("chevron_right"), Theme::scheme().onSurfaceVariant, 24,
                                           parent->devicePixelRatioF()));
    return label;
}

QLabel* greyCentred(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::scheme().onSurfaceVariant);
    label->setPalette(palette);
    return label;
}

// Stores the programme; the failure's text when it could not be stored.
QCoro::Task<std::optional<QString>> storeProgramme(std::shared_ptr<LocalStore> store, SavedPlaylist record)
{
    // The failure is handed back as a value because co_await is not allowed inside a catch block:
    // the caller can then wait for its message dialog once the try is over. An exception that does
    // not derive from std::exception still reaches the caller.
    std::optional<QString> failure;
    try {
        co_await store->upsertPlaylist(record);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    co_return failure;
}

// The stored copy of a programme once sent: the player, the version sent,
// the time, and round when it was or when the player is. The editor, while
// it is open, tells what it stored.
QCoro::Task<void> recordSending(std::shared_ptr<LocalStore> store, SavedPlaylist playlist, Device device,
                                SendPayload payload, QPointer<PlaylistEditorScreen> editor)
{
    // Either source is enough: a rectangular programme sent to a round player is stored as round.
    // sendTo applies the same rule to the open page afterwards.
    const bool round = playlist.roundScreen() || device.screenType == kRoundType;
    const SavedPlaylist sent = sentCopy(playlist, device.id, payload.version, round);
    // The parameters are taken by value, so the coroutine's frame keeps the store and the
    // programme alive even if the editor closes during the write. When the write throws, the
    // signal below is not sent.
    co_await store->upsertPlaylist(sent);
    if (editor)
        emit editor->programmeStored(sent);
}

}  // namespace

// A snapshot of what a row shows. refreshRows compares the one kept by a row widget with a fresh
// one from rowState and refills the row when they differ, so a new value shown by a tile needs a
// field here, or the row would keep its old look.
struct PlaylistEditorScreen::RowState {
    int row = -1;
    // Index in items_ of the row's first item. It differs from the row number below a batch: with
    // a batch of 3 in row 0, row 1 starts at 3.
    int start = 0;
    QList<PlaylistItem> items;
    bool batch = false;
    bool round = false;
    bool expanded = false;
    // Set for a single item, never for a batch: the length of that video is limited.
    bool trim = false;
    bool first = false;
    bool last = false;
    // Set when there is no other row, so that there is no other place to move to.
    bool alone = false;

    // Compares the items too, so an edited duration or transition is enough to make a row differ.
    bool operator==(const RowState&) const = default;
};

// One row of the list: the row's tile and, at its right, the move buttons.
// Kept for another row once it scrolls away, it then shows that row, with
// another tile when the other row is of the other kind (a batch or one item).
class PlaylistEditorScreen::RowWidget : public QWidget {
public:
    // The handlers of the tiles share owner_, a pointer to a QPointer: it turns null when this
    // widget is destroyed, while the handlers that hold it may live on.
    explicit RowWidget(PlaylistEditorScreen* screen)
        : QWidget(nullptr), owner_(std::make_shared<QPointer<RowWidget>>(this))
    {
        layout_ = new QHBoxLayout(this);
        column_ = new QVBoxLayout;
        column_->setSpacing(0);
        up_ = new IconButton(QStringLiteral("arrow_upward"), QStringLiteral("Monter d’un cran"), this);
        move_ = new IconButton(QStringLiteral("swap_vert"), QStringLiteral("Déplacer"), this);
        down_ = new IconButton(QStringLiteral("arrow_downward"), QStringLiteral("Descendre d’un cran"), this);
        for (IconButton* button : {up_, move_, down_}) {
            button->setIconSize(QSize(18, 18));
            button->setFixedSize(28, 28);
            column_->addWidget(button);
        }
        // Holds the buttons at the top when the tile beside them is tall, as an expanded batch is.
        column_->addStretch(1);
        layout_->addLayout(column_);

        // A row kept aside (row -1) moves nothing.
        connect(up_, &QAbstractButton::clicked, screen, [this, screen] {
            if (row_ >= 0)
                screen->moveRow(row_, -1);
        });
        connect(down_, &QAbstractButton::clicked, screen, [this, screen] {
            if (row_ >= 0)
                screen->moveRow(row_, +1);
        });
        connect(move_, &QAbstractButton::clicked, screen, [this, screen] {
            if (row_ >= 0)
                screen->pickPosition(row_);
        });
    }

    // Puts `tile` in the row, in place of the one it had.
    void setTile(QWidget* tile, bool batch)
    {
        if (tile_) {
            // The old tile acts on nothing while it waits to be deleted.
            unbindTile();
            tile_->setEnabled(false);
            layout_->removeWidget(tile_);
            retireWidget(tile_);
        }
        // unbindTile above casts the old tile according to batch_, so the tile and the flag change
        // together and only after it has run.
        tile_ = tile;
        batch_ = batch;
        // A batch card keeps a margin of its own: item cards get the same,
        // so that every card lines up.
        layout_->setContentsMargins(batch ? 0 : 8, batch ? 0 : 4, 0, batch ? 0 : 4);
        layout_->setSpacing(batch ? 0 : 8);
        column_->setContentsMargins(0, batch ? 4 : 0, 0, 0);
        tile->setParent(this);
        // Index 0 puts the tile to the left of the buttons, and the stretch of 1 gives it the
        // width they leave.
        layout_->insertWidget(0, tile, 1);
        // A child added to a parent already on screen stays hidden until it is shown.
        tile->show();
    }

    bool isBatch() const { return batch_; }
    QWidget* tile() const { return tile_; }
    // The cast is unchecked and relies on setTile having been given the flag that matches the
    // tile. A batch row answers null here, and batchTile() answers null for an item row.
    PlaylistItemTile* itemTile() const { return batch_ ? nullptr : static_cast<PlaylistItemTile*>(tile_); }
    PhotoBatchTile* batchTile() const { return batch_ ? static_cast<PhotoBatchTile*>(tile_) : nullptr; }
    IconButton* up() const { return up_; }
    IconButton* move() const { return move_; }
    IconButton* down() const { return down_; }
    int row() const { return row_; }
    const RowState& state() const { return state_; }
    // What the tile's handlers hold to find the row they act on.
    const std::shared_ptr<QPointer<RowWidget>>& owner() const { return owner_; }

    // The row shown now; its buttons name it for assistive technology.
    void setState(const RowState& state, const QString& label)
    {
        // Call this after the tile is in place, as makeRow and updateRow do: the descriptions
        // below are also written on the buttons of the current batch card.
        state_ = state;
        row_ = state.row;
        // The first row cannot go up, the last cannot go down, and a lone row has nowhere to go.
        up_->setEnabled(!state.first);
        move_->setEnabled(!state.alone);
        down_->setEnabled(!state.last);
        // Rows count from 0 and are announced from 1: a batch of 3 photos in row 0 gives "Ligne 1
        // : 3 photos".
        const QString description = QStringLiteral("Ligne ") + QString::number(row_ + 1) + QStringLiteral(" : ") + label;
        for (QWidget* button : {static_cast<QWidget*>(up_), static_cast<QWidget*>(move_), static_cast<QWidget*>(down_)})
            button->setAccessibleDescription(description);
        if (PhotoBatchTile* batch = batchTile()) {
            batch->toggleButton()->setAccessibleDescription(description);
            batch->deleteButton()->setAccessibleDescription(description);
        }
    }

    // The row is kept aside for another one: it shows no row and acts on none.
    void release()
    {
        // An empty state has row -1, which no state from rowState has, so the comparison in
        // refreshRows cannot take a row kept aside for one that is up to date.
        state_ = RowState();
        // This is what the move buttons and the handlers from makeTile test before they act.
        row_ = -1;
        for (QWidget* button : {static_cast<QWidget*>(up_), static_cast<QWidget*>(move_), static_cast<QWidget*>(down_)})
            button->setAccessibleDescription(QString());
        unbindTile();
    }

private:
    // An item card is released itself; a batch card through its inner tiles, and its two buttons
    // lose their descriptions. Before the first setTile both accessors give null and nothing
    // happens.
    void unbindTile()
    {
        if (PlaylistItemTile* tile = itemTile())
            tile->release();
        if (PhotoBatchTile* batch = batchTile()) {
            for (PlaylistItemTile* tile : batch->tiles())
                tile->release();
            batch->toggleButton()->setAccessibleDescription(QString());
            batch->deleteButton()->setAccessibleDescription(QString());
        }
    }

    std::shared_ptr<QPointer<RowWidget>> owner_;
    QHBoxLayout* layout_;
    QVBoxLayout* column_;
    QWidget* tile_ = nullptr;
    bool batch_ = false;
    int row_ = -1;
    RowState state_;
    IconButton* up_;
    IconButton* move_;
    IconButton* down_;
};

// ---- Rows -------------------------------------------------------------------

QList<PlaylistEditorScreen::Row> PlaylistEditorScreen::buildRows(const QList<PlaylistItem>& items)
{
    // Walks the items once and joins neighbours that carry the same group id. Items with groups A,
    // A, none, A give three rows: a batch of 2 at 0, an item at 2 and an item at 3, because the
    // last A has no neighbour of its group.
    QList<Row> rows;
    int i = 0;
    const int n = int(items.size());
    while (i < n) {
        const std::optional<QString>& group = items.at(i).batchGroupId();
        int j = i + 1;
        // A missing or empty group id joins nothing, so two ungrouped photos side by side stay two
        // rows.
        if (group && !group->isEmpty()) {
            while (j < n && items.at(j).batchGroupId() == group)
                ++j;
        }
        // A group reduced to one item, after deletions for instance, is shown as an ordinary item
        // with no group id in its row.
        if (j - i > 1) {
            rows.append(Row{true, i, j - i, *group});
            i = j;
        } else {
            rows.append(Row{false, i, 1, QString()});
            ++i;
        }
    }
    return rows;
}

// The row must have been built from this same list, since row.start is used as an index into it
// without a check.
QString PlaylistEditorScreen::rowLabel(const QList<PlaylistItem>& items, const Row& row)
{
    if (row.isBatch)
        return QString::number(row.count) + QStringLiteral(" photos");
    return PlaylistItemTile::titleOf(items.at(row.start));
}

// The ticker is told apart from the rest and is named even when the logo and clock are off. An
// enabled overlay with a logo, no clock and no ticker reads "logo, pas d'heure, pas de bandeau".
QString PlaylistEditorScreen::overlaySubtitle(const ProgramOverlay& overlay)
{
    QStringList parts;
    if (overlay.enabled) {
        parts << (overlay.hasLogo() ? QStringLiteral("logo") : QStringLiteral("pas de logo"));
        parts << (overlay.showClock ? QStringLiteral("heure") : QStringLiteral("pas d'heure"));
    } else {
        parts << QStringLiteral("logo+heure désactivés");
    }
    parts << (overlay.hasNewsTicker() ? QStringLiteral("bandeau actu") : QStringLiteral("pas de bandeau"));
    return parts.join(QStringLiteral(", "));
}

// ---- Opening ----------------------------------------------------------------

PlaylistEditorScreen::PlaylistEditorScreen(std::optional<SavedPlaylist> playlist, std::optional<Device> device,
                                           QWidget* parent)
    : QWidget(parent), store_(std::make_shared<LocalStore>()), api_(std::make_shared<DeviceApi>()),
      playlist_(std::move(playlist)), device_(std::move(device))
{
    // A new programme gets its id here, once, so that the records built later by this page carry
    // the same one.
    localId_ = playlist_ ? playlist_->localId() : newId();
    loop_ = playlist_ ? playlist_->loop() : true;
    items_ = playlist_ ? playlist_->items() : QList<PlaylistItem>();
    overlay_ = playlist_ ? playlist_->overlay() : ProgramOverlay{};
    theme_ = playlist_ ? playlist_->theme() : QStringLiteral("noir");
    // A stored duration on a video means that it was trimmed. Only videos get an entry; lookups
    // give false for the other items.
    for (const PlaylistItem& item : std::as_const(items_)) {
        if (item.type() == PlaylistItemType::video)
            trimVideo_.insert(item.id(), item.durationSec().has_value());
    }
    // Either the programme or the player it was opened for can make the page round.
    isRound_ = (playlist_ && playlist_->roundScreen()) || (device_ && device_->screenType == kRoundType);

    const ColorScheme& s = Theme::scheme();
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The title bar: the name field and the save button.
    appBar_ = new AppBar(QString(), this);
    // The name field takes the place of the bar's own title.
    appBar_->titleLabel()->hide();
    nameField_ = new QLineEdit(playlist_ ? playlist_->name() : QString());
    nameField_->setFrame(false);
    nameField_->setPlaceholderText(QStringLiteral("Nom du programme"));
    nameField_->setAccessibleName(QStringLiteral("Nom du programme"));
    nameField_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont titleFont = nameField_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    nameField_->setFont(titleFont);
    QPalette namePalette = nameField_->palette();
    namePalette.setColor(QPalette::PlaceholderText,
                         s.onSurfaceVariant.isValid() ? s.onSurfaceVariant : s.onSurface);
    namePalette.setColor(QPalette::Base, s.surface);
    nameField_->setPalette(namePalette);
    appBar_->addAction(nameField_);
    saveButton_ = new IconButton(QStringLiteral("save"), QStringLiteral("Enregistrer"));
    appBar_->addAction(saveButton_);
    layout->addWidget(appBar_);

    // The settings rows.
    loopSwitch_ = new SwitchRow(QStringLiteral("Lecture en boucle"), QString(), this);
    loopSwitch_->setMinimumHeight(48);
    // Set before the toggled signal is connected further down: its handler calls refresh(), which
    // needs widgets that do not exist yet.
    loopSwitch_->setChecked(loop_);
    layout->addWidget(loopSwitch_);
    layout->addWidget(divider(this));

    overlayBox_ = new QWidget(this);
    auto* overlayLayout = new QVBoxLayout(overlayBox_);
    overlayLayout->setContentsMargins(0, 0, 0, 0);
    overlayLayout->setSpacing(0);
    overlayRow_ = new ListRow(QStringLiteral("layers"), QStringLiteral("Superposition (logo + horloge)"),
                              overlaySubtitle(overlay_), overlayBox_);
    overlayRow_->setTrailingWidget(chevron(overlayRow_));
    overlayLayout->addWidget(overlayRow_);
    overlayLayout->addWidget(divider(overlayBox_));
    layout->addWidget(overlayBox_);

    // The texts of this row are placeholders, since refresh() writes the real ones at the end of
    // the constructor.
    formatRow_ = new ListRow(QString(), QString(), QStringLiteral(" "), this);
    formatSchematic_ = new ScreenTypeSchematic(isRound_ ? ScreenType::round : ScreenType::landscape, 26);
    formatRow_->setLeadingWidget(formatSchematic_);
    formatRow_->setTrailingWidget(chevron(formatRow_));
    layout->addWidget(formatRow_);
    layout->addWidget(divider(this));

    roundNote_ = new QLabel(QStringLiteral("Écran rond : photos et vidéos remplissent le cercle et leurs angles ne se "
                                           "voient pas (gardez le sujet au centre). Les modules « Faits pour cet écran "
                                           "rond » (bouton +) tiennent dans le cercle."),
                            this);
    roundNote_->setTextFormat(Qt::PlainText);
    roundNote_->setWordWrap(true);
    roundNote_->setContentsMargins(16, 10, 16, 10);
    roundNote_->setAutoFillBackground(true);
    QPalette notePalette = roundNote_->palette();
    notePalette.setColor(QPalette::Window, kNoteGround);
    notePalette.setColor(QPalette::WindowText, kNoteInk);
    roundNote_->setPalette(notePalette);
    QFont noteFont = roundNote_->font();
    // 12.5 pixels given in points at 96 dots per inch: 12.5 × 72 / 96 = 9.375.
    noteFont.setPointSizeF(12.5 * 72.0 / 96.0);
    roundNote_->setFont(noteFont);
    layout->addWidget(roundNote_);

    // The list, or the text of an empty programme, under the add button.
    auto* bodyBox = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(bodyBox);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    // Holds both views; refresh() picks the one to show from whether there are items.
    body_ = new QStackedWidget(bodyBox);
    bodyLayout->addWidget(body_);

    auto* emptyScroll = new QScrollArea(body_);
    emptyScroll->setWidgetResizable(true);
    emptyScroll->setFrameShape(QFrame::NoFrame);
    auto* emptyContent = new QWidget(emptyScroll);
    auto* emptyLayout = new QVBoxLayout(emptyContent);
    emptyLayout->setContentsMargins(24, 0, 24, 0);
    emptyLayout->addSpacing(80);
    emptyLayout->addWidget(greyCentred(QStringLiteral("Ce programme est vide.\nAppuyez sur + pour ajouter des "
                                                      "photos/vidéos (plusieurs à la fois), un texte ou une horloge."),
                                       emptyContent));
    emptyLayout->addStretch(1);
    emptyScroll->setWidget(emptyContent);
    emptyView_ = emptyScroll;
    body_->addWidget(emptyView_);

    // The list asks for a new widget with the first function and for a reused or outdated one to
    // be filled with the second. The cast holds because makeRow, which makes the widgets, returns
    // a RowWidget.
    listView_ = new ScrollingRowList([this](int row) { return makeRow(row); },
                                [this](QWidget* widget, int row) { updateRow(static_cast<RowWidget*>(widget), row); },
                                body_);
    listView_->setObjectName(QStringLiteral("itemList"));
    listView_->setHeightGuess(kRowHeightGuess);
    listView_->setRowMargins(QMargins(4, 8, 8, 8));
    // A row that scrolls away is kept, unbound, for the next row coming into
    // view: scrolling then fills rows in place rather than making tiles.
    listView_->setRecycling(true);
    listView_->setRelease([](QWidget* widget) { static_cast<RowWidget*>(widget)->release(); });
    // The arrows, Page Up/Down, Home and End go from row to row.
    listView_->column()->setRowNavigation(true);
    body_->addWidget(listView_);
    layout->addWidget(bodyBox, 1);

    // A child of bodyBox that is not put in its layout, so that it floats over the list instead of
    // taking room from it.
    addButton_ = new FloatingActionButton(QStringLiteral("add"), QString(), bodyBox);
    addButton_->setTip(QStringLiteral("Ajouter un élément"));
    // The list ends above the add button, which then never covers a row.
    listView_->setBottomBand(addButton_->sizeHint().height() + 16);

    auto* sendBar = new QWidget(this);
    auto* sendLayout = new QVBoxLayout(sendBar);
    sendLayout->setContentsMargins(16, 8, 16, 16);
    sendButton_ = new SendButton(sendBar);
    sendSpinner_ = sendButton_->spinner();
    sendLayout->addWidget(sendButton_);
    layout->addWidget(sendBar);

    // A QCoro task starts at once and runs on after its Task object is dropped, so these handlers
    // start the work and return without waiting.
    connect(saveButton_, &QAbstractButton::clicked, this, [this] { saveLocally(); });
    connect(loopSwitch_, &QAbstractButton::toggled, this, [this](bool on) {
        loop_ = on;
        refresh();
    });
    connect(overlayRow_, &QAbstractButton::clicked, this, [this] { editOverlay(); });
    connect(formatRow_, &QAbstractButton::clicked, this, [this] { pickShape(); });
    connect(addButton_, &QAbstractButton::clicked, this, [this] { addItem(); });
    connect(sendButton_, &QAbstractButton::clicked, this, [this] { send(); });

    refresh();
    // The reference for hasUnsavedChanges. It is taken once the fields are filled, and before
    // detectRound, which writes into it. A new programme left untouched therefore counts as
    // unchanged.
    stored_ = buildSavedPlaylist();
    // The lookup is needed only when neither the programme nor a given device has settled the
    // shape.
    if (!isRound_ && !device_)
        detectRound();
}

PlaylistEditorScreen::~PlaylistEditorScreen() = default;

// Looks up the device the programme was last sent to and makes the page round if that device is. A
// programme never sent has nothing to look up.
QCoro::Task<void> PlaylistEditorScreen::detectRound()
{
    if (!playlist_ || !playlist_->lastSentToDeviceId())
        co_return;
    const QString lastId = *playlist_->lastSentToDeviceId();
    QPointer<PlaylistEditorScreen> self(this);
    const std::shared_ptr<LocalStore> store = store_;
    QList<Device> devices;
    try {
        devices = co_await store->loadDevices();
    } catch (...) {
        // The page simply stays rectangular.
        co_return;
    }
    if (!self)
        co_return;
    for (const Device& device : std::as_const(devices)) {
        if (device.id == lastId) {
            // The shape is tested again because the operator may have picked round during the
            // load. That choice is a real change, so the stored record must then stay as it was.
            if (device.screenType == kRoundType && !isRound_) {
                // Found, not chosen: not a change of the programme.
                isRound_ = true;
                stored_ = stored_->copyWith({.roundScreen = true});
                refresh();
            }
            break;
        }
    }
}

// ---- Drawing ----------------------------------------------------------------

void PlaylistEditorScreen::refresh()
{
    // Brings the widgets in line with the fields, so it has to be called after a field changes. It
    // may run repeatedly without harm to the working values.
    const bool busy = isBusy();
    saveButton_->setEnabled(!busy);
    // setChecked emits toggled, whose handler calls refresh() again. The comparison stops this: on
    // the second pass the switch and loop_ agree.
    if (loopSwitch_->isChecked() != loop_)
        loopSwitch_->setChecked(loop_);

    // A round programme only hides the overlay settings. overlay_ keeps its value, which shows
    // again when the shape goes back to rectangular.
    overlayBox_->setVisible(!isRound_);
    overlayRow_->setEnabled(!busy);
    overlayRow_->subtitleLabel()->setText(overlaySubtitle(overlay_));

    formatSchematic_->setType(isRound_ ? ScreenType::round : ScreenType::landscape);
    const QString formatTitle = isRound_ ? QStringLiteral("Format de l'écran : rond")
                                         : QStringLiteral("Format de l'écran : rectangulaire");
    // The title is held in three places, the visible label, the button's text and the name read by
    // assistive technology, and they have to change together.
    formatRow_->titleLabel()->setText(formatTitle);
    formatRow_->setText(formatTitle);
    formatRow_->setAccessibleName(formatTitle);
    formatRow_->subtitleLabel()->setText(isRound_
                                             ? QStringLiteral("Seuls les éléments faits pour un écran rond sont proposés")
                                             : QStringLiteral("Paysage, portrait, bandeau… Touchez pour un écran rond"));
    formatRow_->setEnabled(!busy);
    roundNote_->setVisible(isRound_);

    body_->setCurrentWidget(items_.isEmpty() ? emptyView_ : static_cast<QWidget*>(listView_));
    addButton_->setEnabled(!busy);
    sendButton_->setEnabled(!busy);
    sendButton_->setSending(sending_);
    // Runs for an empty programme too, while the list is hidden, so that the keys the list knows
    // do not fall behind.
    refreshRows();
}

void PlaylistEditorScreen::refreshRows()
{
    // Replaced before the list is told anything: makeRow and updateRow read rows_ when the list
    // calls them.
    rows_ = buildRows(items_);
    // One key per row, by which the list recognises it. The prefixes keep a group id apart from an
    // item id, and a batch keeps its key when photos are taken out of it as long as two remain.
    QList<QString> keys;
    keys.reserve(rows_.size());
    for (const Row& row : std::as_const(rows_))
        keys.append(row.isBatch ? QStringLiteral("group_") + row.groupId : QStringLiteral("item_") + items_.at(row.start).id());

    // The list learns what moved: the rows kept at both ends stay as they
    // are, those between are inserted, removed or moved as such.
    const QList<QString> old = std::exchange(shownKeys_, keys);
    const int oldCount = int(old.size());
    const int newCount = int(keys.size());
    // With no rows before, there is nothing to compare and the keys are given whole.
    if (oldCount == 0) {
        listView_->setRows(keys);
        return;
    }
    // head and tail count the unchanged rows at both ends, and what is left is the part that
    // changed. From A B C D to A C D, head is 1 and tail is 2, so one old row and no new one
    // remain: removeRows(1, 1).
    int head = 0;
    while (head < oldCount && head < newCount && old.at(head) == keys.at(head))
        ++head;
    int tail = 0;
    // Limited to the rows head has not counted, so that no row is counted twice. With two equal
    // lists head takes them whole, tail stays 0 and no move is told.
    while (tail < oldCount - head && tail < newCount - head && old.at(oldCount - 1 - tail) == keys.at(newCount - 1 - tail))
        ++tail;
    const int oldMiddle = oldCount - head - tail;
    const int newMiddle = newCount - head - tail;
    // Used to recognise one row that jumped over the others. From A B C D to A C D B, head is 1
    // and the changed run has 3 rows: B went from its start to its end while C D kept their order,
    // which gives moveRows(1, 1, 3). Two neighbours swapped match this first case too.
    const auto sameRun = [&](int oldFrom, int newFrom, int count) {
        for (int i = 0; i < count; ++i) {
            if (old.at(oldFrom + i) != keys.at(newFrom + i))
                return false;
        }
        return true;
    };
    if (oldMiddle == 0 && newMiddle > 0) {
        listView_->insertRows(head, keys.mid(head, newMiddle));
    } else if (newMiddle == 0 && oldMiddle > 0) {
        listView_->removeRows(head, oldMiddle);
    } else if (oldMiddle == newMiddle && oldMiddle >= 2 && old.at(head) == keys.at(head + newMiddle - 1)
               && sameRun(head + 1, head, oldMiddle - 1)) {
        // The first row of the run went to its end.
        listView_->moveRows(head, 1, head + newMiddle - 1);
    } else if (oldMiddle == newMiddle && oldMiddle >= 2 && old.at(head + oldMiddle - 1) == keys.at(head)
               && sameRun(head, head + 1, oldMiddle - 1)) {
        // The last row of the run went to its start.
        listView_->moveRows(head + oldMiddle - 1, 1, head);
    } else if (oldMiddle > 0 || newMiddle > 0) {
        // Anything else (rows of a batch joined or split) is told whole: the
        // list reads every key again, and keeps the rows made that stay.
        listView_->setRows(keys);
        return;
    }

    // The made rows that show something else now are brought up to date in
    // place; the others are made from rows_ when they come into view.
    QList<int> stale;
    // Done after the inserts, removals and moves, so that the list's row numbers match rows_. The
    // row number is part of the state, so removing row 0 makes the rows below it stale even though
    // their items are the same.
    for (int r : listView_->madeRows()) {
        const auto* widget = static_cast<const RowWidget*>(listView_->rowWidget(r));
        if (widget && widget->state() != rowState(r))
            stale.append(r);
    }
    // Neighbouring stale rows are told as one run: 2, 3, 4 and 7 become changeRows(2, 3) and
    // changeRows(7, 1).
    for (int i = 0; i < stale.size();) {
        const int first = stale.at(i);
        int count = 1;
        for (++i; i < stale.size() && stale.at(i) == first + count; ++i)
            ++count;
        listView_->changeRows(first, count);
    }
}

// Has to agree with what makeTile and updateRow hand to the tiles, since refreshRows trusts this
// state to tell whether a row is up to date.
PlaylistEditorScreen::RowState PlaylistEditorScreen::rowState(int r) const
{
    const Row& row = rows_.at(r);
    RowState state;
    state.row = r;
    state.start = row.start;
    state.items = items_.mid(row.start, row.count);
    state.batch = row.isBatch;
    state.round = isRound_;
    state.expanded = row.isBatch && expandedBatches_.contains(row.groupId);
    // An item without an entry, such as a photo, reads as not trimmed.
    state.trim = !row.isBatch && trimVideo_.value(items_.at(row.start).id(), false);
    state.first = r == 0;
    state.last = r == rows_.size() - 1;
    state.alone = rows_.size() < 2;
    return state;
}

// The handlers hold the row widget's shared owner rather than the number r, because the widget may
// show another row by the time something is pressed.
QWidget* PlaylistEditorScreen::makeTile(int r, const std::shared_ptr<QPointer<RowWidget>>& owner)
{
    const Row& row = rows_.at(r);
    // A row kept aside for another one acts on nothing.
    const auto bound = [owner] { return *owner && (*owner)->row() >= 0; };
    PlaylistItemTile::Handlers item;
    // The index in these handlers is a place in items_, not a row number; the two differ below a
    // batch.
    item.onEdit = [this, bound](int index) {
        if (bound())
            editItem(index);
    };
    item.onDelete = [this, bound](int index) {
        if (bound())
            deleteItem(index);
    };
    item.onDurationChanged = [this, bound](int index, std::optional<qint64> seconds) {
        if (bound())
            onDurationChanged(index, seconds);
    };
    item.onToggleTrimVideo = [this, bound](int index, bool on) {
        if (bound())
            onToggleTrimVideo(index, on);
    };
    item.onToggleKeepAspect = [this, bound](int index, bool keep) {
        if (bound())
            onToggleKeepAspect(index, keep);
    };
    item.onTransitionChanged = [this, bound](int index, const QString& transition) {
        if (bound())
            onTransitionChanged(index, transition);
    };
    if (!row.isBatch) {
        const PlaylistItem& shown = items_.at(row.start);
        return new PlaylistItemTile(shown, row.start, isRound_, trimVideo_.value(shown.id(), false), item);
    }
    PhotoBatchTile::Handlers handlers;
    handlers.item = item;
    // The buttons act on the batch the row shows when they are pressed, and
    // only while the tile is the row's.
    auto tile = std::make_shared<QPointer<QWidget>>();
    // The card is made from its handlers, so they cannot hold it yet: they share a pointer that is
    // filled once the card exists. A card that has since been replaced in its row no longer equals
    // the row's tile and its buttons do nothing.
    const auto current = [owner, tile, bound] { return bound() && *tile && (*owner)->tile() == *tile; };
    handlers.onToggleExpanded = [this, owner, current] {
        if (current())
            toggleExpanded(rows_.at((*owner)->row()).groupId);
    };
    handlers.onDeleteBatch = [this, owner, current] {
        if (!current())
            return;
        // The start and count are passed by value, so rows_ can be rebuilt during the deletion
        // without changing them.
        const Row& shown = rows_.at((*owner)->row());
        deleteGroup(shown.start, shown.count);
    };
    auto* batch = new PhotoBatchTile(items_.mid(row.start, row.count), row.start, isRound_,
                                     expandedBatches_.contains(row.groupId), handlers);
    *tile = batch;
    return batch;
}

QWidget* PlaylistEditorScreen::makeRow(int r)
{
    auto* widget = new RowWidget(this);
    // The tile goes in before the state, because setState writes descriptions on the tile's
    // buttons.
    widget->setTile(makeTile(r, widget->owner()), rows_.at(r).isBatch);
    widget->setState(rowState(r), rowLabel(items_, rows_.at(r)));
    return widget;
}

// Fills an existing widget for row r. A tile of the right kind is kept and given new values;
// otherwise it is replaced.
void PlaylistEditorScreen::updateRow(RowWidget* widget, int r)
{
    const Row& row = rows_.at(r);
    if (row.isBatch != widget->isBatch()) {
        // Another kind of row: another tile, in the same row widget.
        widget->setTile(makeTile(r, widget->owner()), row.isBatch);
    } else if (row.isBatch) {
        widget->batchTile()->setItems(items_.mid(row.start, row.count), row.start, isRound_,
                                      expandedBatches_.contains(row.groupId));
    } else {
        const PlaylistItem& item = items_.at(row.start);
        widget->itemTile()->setItem(item, row.start, isRound_, trimVideo_.value(item.id(), false));
    }
    // Recorded last in both cases, so that the next comparison in refreshRows finds this row up to
    // date.
    widget->setState(rowState(r), rowLabel(items_, row));
}

// Covers the rows that have a widget now, not the whole programme. In each view either the item
// tile or the batch tile is null, according to the kind of row.
QList<PlaylistEditorScreen::RowView> PlaylistEditorScreen::rowViews() const
{
    QList<RowView> views;
    for (int r : listView_->madeRows()) {
        auto* row = static_cast<RowWidget*>(listView_->rowWidget(r));
        views.append(RowView{row, row->itemTile(), row->batchTile(), row->up(), row->move(), row->down()});
    }
    return views;
}

// The way by which the handlers replace the list. Changes to trimVideo_ have to be made before
// this call, because the redraw reads them.
void PlaylistEditorScreen::setItems(QList<PlaylistItem> items)
{
    items_ = std::move(items);
    refresh();
}

// ---- The programme record, saving ---------------------------------------------

SavedPlaylist PlaylistEditorScreen::buildSavedPlaylist() const
{
    // A name that is empty or made of spaces is stored as "Programme sans nom"; the field itself
    // keeps what was typed.
    const QString name = nameField_->text().trimmed();
    return SavedPlaylist({
        .localId = localId_,
        .name = name.isEmpty() ? QStringLiteral("Programme sans nom") : name,
        .loop = loop_,
        .items = items_,
        .overlay = overlay_,
        .theme = theme_,
        .updatedAt = QDateTime::currentDateTime(),
        .lastSentToDeviceId = playlist_ ? playlist_->lastSentToDeviceId() : std::nullopt,
        .lastSentVersion = playlist_ ? playlist_->lastSentVersion() : std::nullopt,
        .roundScreen = isRound_,
    });
}

bool PlaylistEditorScreen::hasUnsavedChanges() const
{
    // Compared with sameContentAs because a record built now has a new updatedAt. Nothing counts
    // as unsaved before the first reference record exists.
    return stored_ && !buildSavedPlaylist().sameContentAs(*stored_);
}

QString PlaylistEditorScreen::unsavedChangesText() const
{
    return QStringLiteral("Les modifications du programme « ") + buildSavedPlaylist().name() +
           QStringLiteral(" » seront perdues.");
}

// The texts are taken by value, so that they live in the coroutine's frame while the dialog is
// open.
QCoro::Task<void> PlaylistEditorScreen::showFailure(QString title, QString text)
{
    co_await showMessage(this, title, text, QStringLiteral("Fermer"));
}

QCoro::Task<void> PlaylistEditorScreen::saveLocally()
{
    if (isBusy())
        co_return;
    QPointer<PlaylistEditorScreen> self(this);
    // A copy of the shared pointer keeps the store alive until the write ends, even if the page is
    // closed meanwhile.
    const std::shared_ptr<LocalStore> store = store_;
    // Set before the first wait and cleared after it, with a redraw each time so that the buttons
    // follow.
    saving_ = true;
    refresh();
    // Built once, then both written and kept as the reference. Something changed during the write
    // is not in it and so still counts as unsaved.
    const SavedPlaylist record = buildSavedPlaylist();
    const std::optional<QString> failure = co_await storeProgramme(store, record);
    if (!self)
        co_return;
    saving_ = false;
    refresh();
    if (failure) {
        co_await showFailure(QStringLiteral("Échec de l'enregistrement"), *failure);
    } else {
        // After a failure the old reference stays, and the page goes on reporting the changes as
        // unsaved.
        stored_ = record;
        emit programmeStored(record);
        SnackBar::show(this, QStringLiteral("Programme enregistré."));
    }
}

// ---- Sending ----------------------------------------------------------------

QCoro::Task<void> PlaylistEditorScreen::send()
{
    if (isBusy())
        co_return;
    if (items_.isEmpty()) {
        SnackBar::show(this, QStringLiteral("Ajoutez au moins un élément avant d'envoyer."));
        co_return;
    }
    QPointer<PlaylistEditorScreen> self(this);
    // The device is settled before the record is built, so the record holds the page as it is
    // after the choice. No device means the operator gave up or a failure has already been shown.
    const std::optional<Device> target = co_await resolveTargetDevice();
    if (!self || !target)
        co_return;
    // A sending always saves first.
    const SavedPlaylist record = buildSavedPlaylist();
    const std::shared_ptr<LocalStore> store = store_;
    const std::optional<QString> failure = co_await storeProgramme(store, record);
    if (!self)
        co_return;
    if (failure) {
        co_await showFailure(QStringLiteral("Échec de l'enregistrement"), *failure);
        co_return;
    }
    // The programme counts as saved from here on, whatever becomes of the sending.
    stored_ = record;
    emit programmeStored(record);
    co_await sendTo(record, *target);
}

// A page opened for one device sends to it without asking. Otherwise the known devices are loaded
// and the operator picks one; an empty answer covers a dismissed picker, a failed load and a
// closed page.
QCoro::Task<std::optional<Device>> PlaylistEditorScreen::resolveTargetDevice()
{
    if (device_)
        co_return device_;
    QPointer<PlaylistEditorScreen> self(this);
    const std::shared_ptr<LocalStore> store = store_;
    QList<Device> devices;
    std::optional<QString> failure;
    try {
        devices = co_await store->loadDevices();
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self)
        co_return std::nullopt;
    if (failure) {
        co_await showFailure(QStringLiteral("Échec de l'envoi"), *failure);
        co_return std::nullopt;
    }
    const std::optional<Device> chosen = co_await showDevicePickerSheet(this, devices);
    if (!self)
        co_return std::nullopt;
    co_return chosen;
}

QCoro::Task<void> PlaylistEditorScreen::sendTo(SavedPlaylist playlist, Device device)
{
    QPointer<PlaylistEditorScreen> self(this);
    const std::shared_ptr<LocalStore> store = store_;
    // run() below gets the object itself, not the shared pointer, so this copy keeps it alive
    // through the wait.
    const std::shared_ptr<DeviceApi> api = api_;

    const SendChainOptions options =
        SendChainOptions::forProgramme(QStringLiteral("Envoi à « ") + DeviceTile::shownName(device) + QStringLiteral(" »…"), playlist);
    // The payload is built from the copy of the programme that was stored, not from the page, so
    // what is sent matches what was saved.
    SendChain::BuildPayload build = [playlist] { return SendPayload::of(ManifestBuilder::build(playlist)); };
    // This lambda is not a coroutine itself: it passes its captures by value to recordSending,
    // whose frame then owns them for the length of the write.
    SendChain::Record record = [store, playlist, device, self](SendPayload payload) {
        return recordSending(store, playlist, device, std::move(payload), self);
    };
    SendChain::Started started = [self] {
        if (self) {
            self->sending_ = true;
            self->refresh();
        }
    };
    const SendOutcome outcome = co_await SendChain::run(this, *api, device, options, build, record, started);
    if (!self)
        co_return;
    // sending_ is raised by the started callback, not before the run. If the chain ended without
    // calling it, there is nothing to undo or redraw.
    if (sending_) {
        sending_ = false;
        refresh();
    }
    // After another outcome the page stays open with its content.
    if (outcome != SendOutcome::Sent)
        co_return;
    // recordSending stored the programme as round in this case, and the page follows.
    if (device.screenType == kRoundType && !isRound_) {
        isRound_ = true;
        refresh();
    }
    SnackBar::show(this, QStringLiteral("Programme envoyé à « ") + DeviceTile::shownName(device) + QStringLiteral(" »."));
    // A page that is not in a stack stays where it is.
    if (PageStack* stack = PageStack::of(this))
        stack->popPage(this);
}

// ---- Format and overlay -------------------------------------------------------

QCoro::Task<void> PlaylistEditorScreen::pickShape()
{
    if (isBusy())
        co_return;
    QPointer<PlaylistEditorScreen> self(this);
    // Another result than these two, as when the dialog is closed without a choice, changes
    // nothing.
    enum { kRectangular = 1, kRound = 2 };
    auto* dialog = new MessageDialog(this, QStringLiteral("Format de l'écran"));
    struct Option {
        ScreenType type;
        QString title;
        QString subtitle;
        int code;
        bool current;
    };
    const QList<Option> options{
        {ScreenType::landscape, QStringLiteral("Rectangulaire"), QStringLiteral("Paysage, portrait, bandeau, double face"),
         kRectangular, !isRound_},
        {ScreenType::round, QStringLiteral("Rond"), QStringLiteral("Seuls les éléments faits pour un écran rond sont proposés"),
         kRound, isRound_},
    };
    for (const Option& option : options) {
        auto* row = new ListRow(QString(), option.title, option.subtitle, dialog);
        row->setObjectName(option.code == kRound ? QStringLiteral("roundOption") : QStringLiteral("rectangularOption"));
        row->setLeadingWidget(new ScreenTypeSchematic(option.type, 36));
        if (option.current) {
            auto* check = new QLabel;
            check->setObjectName(QStringLiteral("currentFormat"));
            check->setPixmap(MaterialIcons::pixmap(QStringLiteral("check"), kCheckGreen, 24, devicePixelRatioF()));
            row->setTrailingWidget(check);
        }
        // Copied out of the loop so that the handler holds a number of its own and not a reference
        // to the list entry.
        const int code = option.code;
        connect(row, &QAbstractButton::clicked, dialog, [dialog, code] { dialog->done(code); });
        dialog->contentLayout()->addWidget(row);
    }
    const int code = co_await awaitDialog(dialog);
    dialog->deleteLater();
    if (!self || (code != kRectangular && code != kRound))
        co_return;
    const bool round = code == kRound;
    // Touching the shape already in use ends here, with no redraw and no message.
    if (round == isRound_)
        co_return;
    // Unlike in detectRound, the stored record is left alone, so a chosen shape counts as an
    // unsaved change.
    isRound_ = round;
    refresh();
    if (!round)
        co_return;
    // Items that do not suit a round screen are counted, not removed. The count picks between the
    // singular and the plural message, and at 0 nothing is said.
    int unfit = 0;
    for (const PlaylistItem& item : std::as_const(items_)) {
        if (!fitsRoundScreen(item))
            ++unfit;
    }
    if (unfit == 1) {
        SnackBar::show(this, QStringLiteral("1 élément n'est pas adapté à l'écran rond : il est signalé en orange."));
    } else if (unfit > 1) {
        SnackBar::show(this, QString::number(unfit) +
                                 QStringLiteral(" éléments ne sont pas adaptés à l'écran rond : ils sont signalés en "
                                                "orange."));
    }
}

QCoro::Task<void> PlaylistEditorScreen::editOverlay()
{
    if (isBusy())
        co_return;
    QPointer<PlaylistEditorScreen> self(this);
    const ProgramOverlay current = overlay_;
    const std::optional<ProgramOverlay> edited = co_await showOverlaySettingsSheet(this, current);
    // A dismissed sheet gives no value, and the overlay stays as it was.
    if (!self || !edited)
        co_return;
    overlay_ = *edited;
    refresh();
}

// ---- Adding and editing -------------------------------------------------------

QCoro::Task<void> PlaylistEditorScreen::addItem()
{
    if (isBusy())
        co_return;
    QPointer<PlaylistEditorScreen> self(this);
    const std::optional<AddItemChoice> choice = co_await showAddItemSheet(this, isRound_);
    if (!self || !choice)
        co_return;
    if (*choice == AddItemChoice::media) {
        co_await addMedia();
        co_return;
    }
    // Added at once, without an editor, as it needs nothing but an id.
    if (*choice == AddItemChoice::horoscope) {
        QList<PlaylistItem> items = items_;
        items.append(PlaylistItem::horoscope({.id = newId()}));
        setItems(items);
        co_return;
    }
    const std::optional<ItemEditorCall> call = ItemEditorTable::forChoice(*choice);
    // With no table entry for the choice, the opener is left empty. The test on it below therefore
    // covers both gaps, and call can be read after it.
    const ItemEditorTable::Opener open =
        call ? ItemEditorTable::opener(call->editor, call->rawType) : ItemEditorTable::Opener();
    if (!open)
        co_return;
    const std::optional<PlaylistItem> none;
    const QString rawType = call->rawType;
    QWidget* context = this;
    const std::optional<PlaylistItem> made = co_await open(context, none, rawType);
    if (!self || !made)
        co_return;
    // Copied after the editor has closed, so that changes made to the list while it was open are
    // kept.
    QList<PlaylistItem> items = items_;
    // The item gets its id here, replacing whatever the editor put in it.
    items.append(made->copyWith({.id = newId()}));
    setItems(items);
}

QCoro::Task<void> PlaylistEditorScreen::addMedia()
{
    QPointer<PlaylistEditorScreen> self(this);
    PickFilesOptions options;
    options.type = PickFileType::Media;
    options.allowMultiple = true;
    QList<PickedFile> picked;
    std::optional<QString> failure;
    try {
        picked = co_await PluginRegistry::instance().filePicker().pickFiles(options);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self)
        co_return;
    if (failure) {
        co_await showFailure(QStringLiteral("Échec de l'ajout"), *failure);
        co_return;
    }
    QStringList paths;
    // Entries without a local path are left out; if none has one, as when the picker was
    // cancelled, nothing more is asked.
    for (const PickedFile& file : std::as_const(picked)) {
        if (!file.path.isEmpty())
            paths.append(file.path);
    }
    if (paths.isEmpty())
        co_return;

    int photos = 0;
    for (const QString& path : std::as_const(paths)) {
        if (!looksLikeVideo(path))
            ++photos;
    }
    // The photos keep this duration when the question is dismissed. Videos do not use it, and with
    // videos alone the question is not asked.
    qint64 duration = BatchDurationDialog::kDefaultSeconds;
    if (photos > 0) {
        const std::optional<int> answer = co_await askBatchImageDuration(this);
        if (!self)
            co_return;
        if (answer)
            duration = *answer;
    }
    // Two photos or more share one group id. A batch row still needs them side by side: photo,
    // photo, video, photo gives a batch of 2, the video, then the last photo on its own, although
    // the three photos have the same id.
    const std::optional<QString> groupId = photos >= 2 ? std::optional<QString>(newId()) : std::nullopt;

    // Every file is copied before anything is added.
    QList<PlaylistItem> added;
    QStringList videoIds;
    for (const QString& path : std::as_const(paths)) {
        // The same id names the copied file and the item made from it.
        const QString id = newId();
        QString copy;
        try {
            copy = co_await MediaStore::persist(path, id);
        } catch (const std::exception& e) {
            failure = failureText(e);
        }
        // One failed copy ends the whole addition: with five files and the third failing, none of
        // them joins the programme.
        if (failure) {
            if (self)
                co_await self->showFailure(QStringLiteral("Échec de l'ajout"), *failure);
            co_return;
        }
        // The same test on the same path as in the count above, so the number of photos counted is
        // the number added.
        if (looksLikeVideo(path)) {
            added.append(videoItem(id, copy));
            videoIds.append(id);
        } else {
            added.append(PlaylistItem::image(
                {.id = id, .durationSec = duration, .localFilePath = copy, .batchGroupId = groupId}));
        }
    }
    if (!self)
        co_return;
    // Entered before setItems, whose redraw looks them up.
    for (const QString& id : std::as_const(videoIds))
        trimVideo_.insert(id, false);
    setItems(items_ + added);
}

QCoro::Task<void> PlaylistEditorScreen::editItem(int index)
{
    if (index < 0 || index >= items_.size())
        co_return;
    // A copy, because the list can change while the editor is open; its id is used afterwards to
    // find the item again.
    const PlaylistItem item = items_.at(index);
    const std::optional<ItemEditorCall> call = ItemEditorTable::forItem(item);
    // An item of a kind that has no editor opens nothing.
    if (!call)
        co_return;
    const ItemEditorTable::Opener open = ItemEditorTable::opener(call->editor, call->rawType);
    if (!open)
        co_return;
    QPointer<PlaylistEditorScreen> self(this);
    const std::optional<PlaylistItem> initial = item;
    const QString rawType = call->rawType;
    QWidget* context = this;
    const std::optional<PlaylistItem> edited = co_await open(context, initial, rawType);
    if (!self || !edited)
        co_return;
    // The item's place now (the list may have changed while the editor was open).
    int at = index;
    // Found again by id when it is no longer at its place: an item opened at 4 is at 3 if an
    // earlier one was deleted meanwhile. If the item itself is gone, the edit is dropped.
    if (at >= items_.size() || items_.at(at).id() != item.id()) {
        at = -1;
        for (int i = 0; i < items_.size(); ++i) {
            if (items_.at(i).id() == item.id()) {
                at = i;
                break;
            }
        }
        if (at < 0)
            co_return;
    }
    QList<PlaylistItem> items = items_;
    items[at] = *edited;
    setItems(items);
}

// ---- Item handlers ------------------------------------------------------------

void PlaylistEditorScreen::onTransitionChanged(int index, const QString& transition)
{
    if (index < 0 || index >= items_.size())
        return;
    QList<PlaylistItem> items = items_;
    items[index] = items.at(index).copyWith({.transition = transition});
    setItems(items);
}

// Writes the item's fit: "contain" when the aspect is kept, "cover" otherwise, which is also what
// videoItem starts with.
void PlaylistEditorScreen::onToggleKeepAspect(int index, bool keep)
{
    if (index < 0 || index >= items_.size())
        return;
    QList<PlaylistItem> items = items_;
    items[index] = items.at(index).copyWith({.fit = keep ? QStringLiteral("contain") : QStringLiteral("cover")});
    setItems(items);
}

void PlaylistEditorScreen::onDurationChanged(int index, std::optional<qint64> seconds)
{
    // A missing, zero or negative duration is ignored and the previous one stays. Removing a
    // duration goes through onToggleTrimVideo.
    if (index < 0 || index >= items_.size() || !seconds || *seconds <= 0)
        return;
    QList<PlaylistItem> items = items_;
    items[index] = items.at(index).copyWith({.durationSec = *seconds});
    setItems(items);
}

void PlaylistEditorScreen::onToggleTrimVideo(int index, bool on)
{
    if (index < 0 || index >= items_.size())
        return;
    QList<PlaylistItem> items = items_;
    const PlaylistItem& item = items.at(index);
    // The flag is set before setItems, so that the redraw shows the switch in its new position.
    trimVideo_.insert(item.id(), on);
    // Trimming starts from the duration the item has, or 10 seconds. Turning it off needs the
    // explicit clear flag and forgets the value: a video trimmed to 25 seconds, switched off and
    // on again, is back at 10.
    if (on)
        items[index] = item.copyWith({.durationSec = item.durationSec().value_or(10)});
    else
        items[index] = item.copyWith({.clearDurationSec = true});
    setItems(items);
}

void PlaylistEditorScreen::deleteItem(int index)
{
    if (index < 0 || index >= items_.size())
        return;
    QList<PlaylistItem> items = items_;
    // Done while the item is still in the copy, since its id is read from there.
    trimVideo_.remove(items.at(index).id());
    items.removeAt(index);
    setItems(items);
}

void PlaylistEditorScreen::deleteGroup(int start, int count)
{
    // The whole run has to lie inside the list: start 2 with count 3 needs at least 5 items,
    // otherwise nothing is removed.
    if (start < 0 || count <= 0 || start + count > items_.size())
        return;
    QList<PlaylistItem> items = items_;
    items.remove(start, count);
    setItems(items);
}

// groupId can be a reference into rows_, which refresh() replaces, so it must not be read after
// that call.
void PlaylistEditorScreen::toggleExpanded(const QString& groupId)
{
    if (expandedBatches_.contains(groupId))
        expandedBatches_.remove(groupId);
    else
        expandedBatches_.insert(groupId);
    // The keys do not change here. The row is redrawn because the expanded flag of its RowState
    // differs from the one its widget holds.
    refresh();
}

// ---- Moves --------------------------------------------------------------------

void PlaylistEditorScreen::moveRow(int row, int delta)
{
    // Swaps a row with its neighbour, moving a batch as a block. delta has to be 1 or -1: the
    // items are written back as one run, which is right only when the two rows touch.
    const QList<Row> rows = buildRows(items_);
    const int target = row + delta;
    if (row < 0 || row >= rows.size() || target < 0 || target >= rows.size() || delta == 0)
        return;
    const Row& upper = rows.at(qMin(row, target));
    const Row& lower = rows.at(qMax(row, target));
    QList<PlaylistItem> items = items_;
    // The lower row's items followed by the upper's, written from the upper's start. With a batch
    // in items 0 to 2 and x at 3, moving x up writes x at 0 and the batch at 1 to 3.
    const QList<PlaylistItem> swapped = items_.mid(lower.start, lower.count) + items_.mid(upper.start, upper.count);
    for (int i = 0; i < swapped.size(); ++i)
        items[upper.start + i] = swapped.at(i);
    setItems(items);
}

void PlaylistEditorScreen::moveRowTo(int from, int to)
{
    const QList<Row> rows = buildRows(items_);
    if (from < 0 || from >= rows.size() || to < 0 || to >= rows.size() || from == to)
        return;
    // The items are cut into one list per row, so that a batch travels whole, and joined again
    // after the move.
    QList<QList<PlaylistItem>> groups;
    for (const Row& row : rows)
        groups.append(items_.mid(row.start, row.count));
    const QList<PlaylistItem> moved = groups.takeAt(from);
    // `to` is the place the row has in the end, since the row is taken out first. With A B C D,
    // from 0 to 2 gives B C A D, and from 3 to 1 gives A D B C.
    groups.insert(to, moved);
    QList<PlaylistItem> items;
    for (const QList<PlaylistItem>& group : std::as_const(groups))
        items += group;
    setItems(items);
}

QCoro::Task<void> PlaylistEditorScreen::pickPosition(int row)
{
    const QList<Row> rows = buildRows(items_);
    if (row < 0 || row >= rows.size())
        co_return;
    QPointer<PlaylistEditorScreen> self(this);
    const ColorScheme& s = Theme::scheme();
    auto* sheet = new BottomSheet(this);
    sheet->setDragHandleVisible(true);
    sheet->setMaximumHeightFraction(0.8);
    sheet->addHeading(QStringLiteral("Déplacer « ") + rowLabel(items_, rows.at(row)) + QStringLiteral(" »"),
                      QStringLiteral("Touchez la place où le mettre."));
    for (int i = 0; i < rows.size(); ++i) {
        const QString label = rowLabel(items_, rows.at(i));
        auto* line = new ListRow(QString(), label, QString(), sheet->content());
        line->setObjectName(QStringLiteral("placeLine"));
        line->setMinimumHeight(44);
        // The row's own title is hidden in favour of the elided one put in the lead widget below.
        line->titleLabel()->hide();

        auto* lead = new QWidget;
        lead->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* leadLayout = new QHBoxLayout(lead);
        leadLayout->setContentsMargins(0, 0, 0, 0);
        leadLayout->setSpacing(12);
        auto* number = new QLabel(QString::number(i + 1), lead);
        number->setAlignment(Qt::AlignCenter);
        // A square of 26 with corners of radius 13 makes a disc.
        number->setFixedSize(26, 26);
        number->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 13px;"
                                             " font-weight: 600; }")
                                  .arg(s.secondaryContainer.name(), s.onSecondaryContainer.name()));
        leadLayout->addWidget(number);
        auto* title = new ElidedLabel(label, lead);
        // The Ignored policy lets the title be narrower than its text, so a long one is elided
        // rather than widening the sheet.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        leadLayout->addWidget(title, 1);
        line->setLeadingWidget(lead);

        // The arrow tells which way the row would travel. When moving row 2, rows 0 and 1 point
        // up, those from 3 on point down, and row 2 itself says "ici" and cannot be pressed.
        QString where = QStringLiteral("ici");
        if (i < row)
            where = QStringLiteral("mettre ici ↑");
        else if (i > row)
            where = QStringLiteral("mettre ici ↓");
        auto* trailing = new QLabel(where);
        trailing->setObjectName(QStringLiteral("placeHint"));
        trailing->setTextFormat(Qt::PlainText);
        trailing->setStyleSheet(QStringLiteral("color: %1;").arg(i == row ? s.onSurfaceVariant.name()
                                                                          : s.primary.name()));
        line->setTrailingWidget(trailing);
        line->setEnabled(i != row);
        // i is captured by value, so each line gives its own place as the result of the sheet.
        connect(line, &QAbstractButton::clicked, sheet, [sheet, i] { sheet->finishWith(QVariant(i)); });
        sheet->contentLayout()->addWidget(line);
    }
    const std::optional<QVariant> chosen = co_await sheet->awaitResult();
    sheet->deleteLater();
    if (!self || !chosen)
        co_return;
    // moveRowTo builds the rows again and checks both numbers against them, so a place that no
    // longer exists leaves the list unchanged.
    moveRowTo(row, chosen->toInt());
}
