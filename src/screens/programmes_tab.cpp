/*
 * Shows the stored programmes as cards, newest change first, and carries out what the operator
 * picks for one: edit, rename, duplicate, send, publish, export or delete. The actions are
 * coroutines that hold their own copy of the programme; those that change the store write there
 * first and touch the list afterwards, through placeProgramme or dropProgramme, which also serve
 * the notices from elsewhere. playlists_ and the row list match position by position, so a change
 * is made to playlists_ first and then told to the list. While the first load is pending, such a
 * change starts another load instead.
 */
#include "screens/programmes_tab.h"

#include "platform/file_selector.h"
#include "platform/plugin_registry.h"
#include "screens/meta_publish_sheet.h"
#include "screens/playlist_editor_screen.h"
#include "services/device_api.h"
#include "services/local_store.h"
#include "services/manifest_builder.h"
#include "services/meta_api.h"
#include "services/program_transfer.h"
#include "services/programme_notices.h"
#include "services/publishable_items.h"
#include "services/tiktok_api.h"
#include "ui/app_bar.h"
#include "ui/bottom_sheet.h"
#include "ui/busy_dialog.h"
#include "ui/card.h"
#include "ui/dialogs.h"
#include "ui/elided_label.h"
#include "ui/floating_action_button.h"
#include "ui/icon_button.h"
#include "ui/lazy_row_list.h"
#include "ui/list_row.h"
#include "ui/material_icons.h"
#include "ui/page_stack.h"
#include "ui/retire_widget.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/waiting_pane.h"
#include "utils/exception_text.h"
#include "utils/shown_text.h"
#include "widgets/device_tile.h"
#include "widgets/icon_badge.h"
#include "widgets/item_thumbnail.h"
#include "widgets/send_chain.h"
#include "widgets/send_checks.h"
#include "widgets/social_accounts_screen.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// At most this many thumbnails stand on a card's strip; a longer programme gets one more cell with
// the count of the rest.
constexpr int kStripLength = 8;
// Side of a cell and height of the strip, in pixels. A full strip is nine cells with eight gaps of
// 4: 9 * 32 + 8 * 4 = 320 wide.
constexpr int kStripCell = 32;
// Snack bar times in milliseconds. The longer one serves the message that offers publishing and
// the export message, which carries a whole path.
constexpr int kOfferMs = 8000;
constexpr int kMessageMs = 4000;
// The height of a card counted before it is made.
constexpr int kCardHeightGuess = 110;
// Without its dot, as the file type group and saveFile get it. exportPlaylist spells out ".vtprog"
// itself, so the two must change together.
const QString kExtension = QStringLiteral("vtprog");

// Gives a random UUID as 36 characters, without the braces QUuid adds by default. Used for
// programmes and for their items.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The one file type offered by both the export and the import panel, so that what one writes the
// other lists.
QList<FileTypeGroup> programmeFiles()
{
    return {FileTypeGroup{QStringLiteral("Programme Vorlane Tamblorin"), {kExtension}}};
}

QLabel* greyLine(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps Qt from guessing at rich text; the line break in the empty page's message
    // still counts.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::scheme().onSurfaceVariant);
    label->setPalette(palette);
    return label;
}

// The thumbnails of a programme's first items on one row that scrolls
// sideways, and "+n" for the items left out.
class PreviewStrip : public QScrollArea {
public:
    // Builds the cells for this number of items. The cells are not added or removed later:
    // setItems refuses a programme that needs a different set, and the card then makes a new
    // strip.
    PreviewStrip(const QList<PlaylistItem>& items, QWidget* parent) : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("previewStrip"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFixedHeight(kStripCell);
        setFocusPolicy(Qt::NoFocus);
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        // The template argument is needed because items.size() is wider than int. With 5 items
        // this gives 5, with 12 it gives 8.
        const int shown = std::min<int>(kStripLength, items.size());
        for (int i = 0; i < shown; ++i) {
            cells_.append(new ItemThumbnail(items.at(i), kStripCell, false, row));
            layout->addWidget(cells_.last());
        }
        // Exactly eight items fit without the extra cell; nine show eight thumbnails and "+1".
        if (items.size() > kStripLength) {
            more_ = new QLabel(row);
            more_->setObjectName(QStringLiteral("previewMore"));
            more_->setTextFormat(Qt::PlainText);
            more_->setAlignment(Qt::AlignCenter);
            more_->setFixedSize(kStripCell, kStripCell);
            more_->setStyleSheet(QStringLiteral("QLabel { background: rgba(128, 128, 128, 40); border-radius: 6px;"
                                                " color: #424242; font-size: 10pt; font-weight: 600; }"));
            layout->addWidget(more_);
        }
        setMore(items);
        // The row is stretched to the width of the view when it is narrower, and this takes up the
        // spare width so that a few cells stay together on the left.
        layout->addStretch(1);
        setWidget(row);
        setWidgetResizable(true);
        // Transparent over the card (the scroll area fills its widget's
        // background otherwise).
        viewport()->setAutoFillBackground(false);
        // setWidget turns the background filling on for the widget it is given, so this has to
        // come after that call.
        row->setAutoFillBackground(false);
    }

    // Shows other items in the same cells; false when they need other cells.
    bool setItems(const QList<PlaylistItem>& items)
    {
        // Both the number of thumbnails and the presence of the "+n" cell must match. From 9 to 12
        // items the cells are kept and "+1" becomes "+4"; from 8 to 9 the thumbnails would do but
        // the extra cell is lacking, so the answer is false and nothing has been changed.
        if (std::min<int>(kStripLength, items.size()) != cells_.size() || (items.size() > kStripLength) != bool(more_))
            return false;
        for (int i = 0; i < cells_.size(); ++i)
            cells_.at(i)->setItem(items.at(i), false);
        setMore(items);
        return true;
    }

private:
    void setMore(const QList<PlaylistItem>& items)
    {
        if (more_)
            more_->setText(QStringLiteral("+") + QString::number(items.size() - kStripLength));
    }

    // At most kStripLength thumbnails, in item order; they belong to the row widget.
    QList<ItemThumbnail*> cells_;
    // Null when the items all fit. setItems also reads it to tell whether the strip was built with
    // the extra cell.
    QLabel* more_ = nullptr;
};

// One programme's card. The list keeps it while its programme stays listed,
// and gives it to another programme once it scrolls far from the view; it
// shows the programme given in place, its strip made again only when the
// programme needs other cells. Between two programmes it is bound to none,
// and a click or a long press does nothing.
class ProgrammeCard : public Card {
public:
    // Builds the widgets empty and leaves their content to setPlaylist, so that a new card and one
    // taken over from another programme are filled by the same code.
    ProgrammeCard(const SavedPlaylist& playlist, std::function<void(const SavedPlaylist&)> onOpen,
                  std::function<void(const SavedPlaylist&)> onRename)
        : onOpen_(std::move(onOpen)), onRename_(std::move(onRename)), playlist_(playlist)
    {
        setObjectName(QStringLiteral("programmeCard"));
        setRadius(16);
        setClickable(true);
        // A click and the "more" button both open the actions, while a long press goes straight to
        // renaming. Each handler looks at playlist_ at that moment, so it acts on the programme
        // shown now and not on the one the card was made for.
        connect(this, &Card::clicked, this, [this] {
            if (playlist_)
                onOpen_(*playlist_);
        });
        connect(this, &Card::longPressed, this, [this] {
            if (playlist_)
                onRename_(*playlist_);
        });

        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 12, 12);
        row->setSpacing(16);
        view_.card = this;
        view_.badge = new IconBadge(QString(), QColor(), 48, nullptr, this);
        row->addWidget(view_.badge, 0, Qt::AlignTop);

        texts_ = new QVBoxLayout;
        texts_->setSpacing(2);
        // Cut to its width: a name may be as long as the operator likes.
        view_.title = new ElidedLabel(QString(), this);
        QFont bold = view_.title->font();
        bold.setBold(true);
        view_.title->setFont(bold);
        texts_->addWidget(view_.title);
        view_.subtitle = new QLabel(this);
        // Plain text here and in the strip, so that no content is read as markup.
        view_.subtitle->setTextFormat(Qt::PlainText);
        view_.subtitle->setWordWrap(true);
        QPalette muted = view_.subtitle->palette();
        muted.setColor(QPalette::WindowText, Theme::scheme().onSurfaceVariant);
        view_.subtitle->setPalette(muted);
        texts_->addWidget(view_.subtitle);
        // The strip stands 6 below the texts; no strip, no room.
        stripGap_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        texts_->addItem(stripGap_);
        row->addLayout(texts_, 1);

        view_.more = new IconButton(QStringLiteral("more_vert"), QStringLiteral("Plus d'actions"), this);
        row->addWidget(view_.more, 0, Qt::AlignVCenter);
        connect(view_.more, &QAbstractButton::clicked, this, [this] {
            if (playlist_)
                onOpen_(*playlist_);
        });
        // Last, because it writes to the title, the subtitle, the badge, the button and the
        // strip's gap, which must all exist by now.
        setPlaylist(playlist);
    }

    // The pointers belong to this card. The strip among them changes when setPlaylist makes
    // another one, so a copy of the view describes the card only as it is now.
    const ProgrammesTab::CardView& view() const { return view_; }

    // Binds the card to a programme, whether for the first time, after a change to the same one,
    // or after release.
    void setPlaylist(const SavedPlaylist& playlist)
    {
        playlist_ = playlist;
        const QString name = shownText(ProgrammesTab::displayName(playlist));
        setAccessibleName(name);
        // The button repeated on every card names the programme it acts on.
        view_.more->setAccessibleDescription(QStringLiteral("Programme « ") + name + QStringLiteral(" »"));
        view_.title->setText(name);
        view_.subtitle->setText(ProgrammesTab::summaryOf(playlist));

        const QString icon = playlist.roundScreen() ? QStringLiteral("radio_button_checked") : QStringLiteral("slideshow");
        // The colour comes from the id and not from the name, so a rename leaves it as it is.
        const QColor colour = colorFor(playlist.localId());
        view_.badge->setLook(icon, colour);

        // Null on the first call and after a programme without items. When the existing strip can
        // take the new items the gap below the texts is right already, hence the early return.
        auto* strip = static_cast<PreviewStrip*>(view_.strip);
        if (strip && strip->setItems(playlist.items()))
            return;
        retireWidget(strip);
        view_.strip = nullptr;
        if (!playlist.items().isEmpty()) {
            view_.strip = new PreviewStrip(playlist.items(), this);
            texts_->addWidget(view_.strip);
        }
        // The layout's own spacing of 2 already stands between the subtitle and the strip, so the
        // spacer adds 6 - 2 = 4 to reach 6. Without a strip it shrinks to 0.
        stripGap_->changeSize(0, view_.strip ? 6 - texts_->spacing() : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        // A spacer resized after it was added is not noticed by its layout until the layout is
        // invalidated.
        texts_->invalidate();
    }

    // Kept hidden for another programme: it forgets this one.
    void release()
    {
        // The empty value is what makes the click, long press and button handlers do nothing. The
        // strip is left in place: if the next programme needs the same cells, setPlaylist reuses
        // it instead of building one.
        playlist_.reset();
        setAccessibleName(QString());
        view_.more->setAccessibleDescription(QString());
        view_.title->setText(QString());
        view_.subtitle->setText(QString());
    }

private:
    std::function<void(const SavedPlaylist&)> onOpen_;
    std::function<void(const SavedPlaylist&)> onRename_;
    // Empty between release and the next setPlaylist. It is a copy, so the card does not depend on
    // positions in the tab's list.
    std::optional<SavedPlaylist> playlist_;
    QVBoxLayout* texts_;
    // Owned by texts_ since addItem; kept here only to be resized.
    QSpacerItem* stripGap_;
    ProgrammesTab::CardView view_;
};

// Stores the copy of a sent programme: the player, the version sent and the
// time; the programme's own round flag stays as it was.
QCoro::Task<void> recordSending(std::shared_ptr<LocalStore> store, SavedPlaylist playlist, Device device,
                                std::shared_ptr<std::optional<SavedPlaylist>> sent, SendPayload payload)
{
    // The copy is made before the wait, and the same value is then both stored and handed back, so
    // the list shows what the store holds.
    const SavedPlaylist copy = sentCopy(playlist, device.id, payload.version);
    // The result is filled in only once the store has taken the copy. If the write throws, it
    // stays empty and sendPlaylistTo places nothing in the list.
    co_await store->upsertPlaylist(copy);
    *sent = copy;
}

}  // namespace

// Builds the three pages of the body (waiting, empty, list) and then starts the first load. The
// notices are connected before that load begins, so a programme stored while it runs is not
// missed.
ProgrammesTab::ProgrammesTab(QWidget* parent)
    : QWidget(parent), store_(std::make_shared<LocalStore>()), api_(std::make_shared<DeviceApi>())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    appBar_ = new AppBar(QStringLiteral("Programmes"), this);
    importButton_ = new IconButton(QStringLiteral("file_open"), QStringLiteral("Importer un programme"), appBar_);
    socialButton_ = new IconButton(QStringLiteral("share"), QStringLiteral("Réseaux sociaux"), appBar_);
    appBar_->addAction(importButton_);
    appBar_->addAction(socialButton_);
    layout->addWidget(appBar_);

    body_ = new QStackedWidget(this);
    layout->addWidget(body_, 1);

    loadingPage_ = new WaitingPane(body_);
    body_->addWidget(loadingPage_);

    auto* emptyScroll = new QScrollArea(body_);
    emptyScroll->setWidgetResizable(true);
    emptyScroll->setFrameShape(QFrame::NoFrame);
    auto* emptyContent = new QWidget(emptyScroll);
    auto* emptyLayout = new QVBoxLayout(emptyContent);
    emptyLayout->setContentsMargins(24, 0, 24, 0);
    emptyLayout->addSpacing(120);
    emptyLayout->addWidget(greyLine(QStringLiteral("Aucun programme enregistré.\nAppuyez sur + pour en créer un, ou "
                                                   "importez un programme exporté depuis un autre appareil (icône en "
                                                   "haut)."),
                                    emptyContent));
    emptyLayout->addStretch(1);
    emptyScroll->setWidget(emptyContent);
    emptyPage_ = emptyScroll;
    body_->addWidget(emptyPage_);

    // The first function makes a card and the second rebinds an existing one. Both read playlists_
    // by row, which is why playlists_ must already hold the new state whenever the list is told of
    // a change.
    list_ = new ScrollingRowList(
        [this](int row) {
            return new ProgrammeCard(
                playlists_.at(row), [this](const SavedPlaylist& playlist) { openActions(playlist); },
                [this](const SavedPlaylist& playlist) { rename(playlist); });
        },
        [this](QWidget* card, int row) { static_cast<ProgrammeCard*>(card)->setPlaylist(playlists_.at(row)); }, body_);
    // Room below the last card for the floating button.
    list_->setRowMargins(QMargins(12, 8, 12, 90));
    list_->setRowSpacing(8);
    list_->setHeightGuess(kCardHeightGuess);
    // A card that scrolls away shows the next programme coming into view.
    list_->setRecycling(true);
    list_->setRelease([](QWidget* card) { static_cast<ProgrammeCard*>(card)->release(); });
    // The arrows, Page Up/Down, Home and End go from card to card.
    list_->column()->setRowNavigation(true);
    listPage_ = list_;
    body_->addWidget(listPage_);

    // A child of the tab that is put in no layout here, so the body keeps the full height and the
    // button lies over it.
    newButton_ = new FloatingActionButton(QStringLiteral("add"), QStringLiteral("Nouveau programme"), this);

    // The tasks returned by these handlers are dropped. A QCoro task starts at once and runs on
    // without its handle, so the work continues after the click handler returns.
    connect(importButton_, &QAbstractButton::clicked, this, [this] { importPlaylist(); });
    connect(socialButton_, &QAbstractButton::clicked, this, [this] { openSocialAccounts(); });
    connect(newButton_, &QAbstractButton::clicked, this, [this] { createNew(); });

    // A programme stored or removed elsewhere (a player's screens record
    // what they send) takes its place here as soon as the store holds it.
    connect(ProgrammeNotices::instance(), &ProgrammeNotices::stored, this, &ProgrammesTab::placeProgramme);
    connect(ProgrammeNotices::instance(), &ProgrammeNotices::removed, this, &ProgrammesTab::dropProgramme);

    // Puts a page on view before the store has answered; load then changes it when the result is
    // there.
    refresh();
    load();
}

ProgrammesTab::~ProgrammesTab() = default;

QWidget* ProgrammesTab::currentBody() const
{
    return body_->currentWidget();
}

QList<ProgrammesTab::CardView> ProgrammesTab::cardViews() const
{
    // Only rows that have a card at present are visited, so the result may be shorter than the
    // list of programmes.
    QList<CardView> views;
    for (int row : list_->madeRows())
        views.append(static_cast<ProgrammeCard*>(list_->rowWidget(row))->view());
    return views;
}

QString ProgrammesTab::displayName(const SavedPlaylist& playlist)
{
    // The placeholder is for display only: the programme's own name stays empty.
    return playlist.name().isEmpty() ? QStringLiteral("Programme sans nom") : playlist.name();
}

QString ProgrammesTab::summaryOf(const SavedPlaylist& playlist)
{
    // Gives for example "Écran rond · 12 élément(s) · modifié le …" for a round programme, and
    // starts with the count for others.
    QString text;
    if (playlist.roundScreen())
        text += QStringLiteral("Écran rond · ");
    text += QString::number(playlist.items().size()) + QStringLiteral(" élément(s) · modifié le ") +
            playlist.updatedAt().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    return text;
}

// ---- The list -----------------------------------------------------------------

QCoro::Task<void> ProgrammesTab::load()
{
    // The tab may be destroyed while a coroutine waits. The QPointer then reads null, and the
    // coroutines below check theirs after a wait before they touch a member again.
    QPointer<ProgrammesTab> self(this);
    // A reference of its own keeps the store alive until the read ends, even if the tab goes
    // first.
    const std::shared_ptr<LocalStore> store = store_;
    QList<SavedPlaylist> loadedList;
    std::exception_ptr failure;
    try {
        loadedList = co_await store->loadPlaylists();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared on failure as well, so that later changes are placed one by one instead of starting
    // a new read.
    loading_ = false;
    if (failure) {
        // The failure takes the list's place, instead of a spinner for ever.
        playlists_.clear();
        rebuildList();
        loadingPage_->setText(exceptionText(failure));
        // Set directly and not through refresh: loading_ is false and the list is empty, so
        // refresh would show the "no programme" page in place of the error.
        body_->setCurrentWidget(loadingPage_);
        emit loaded();
        co_return;
    }
    // Newest first, and programmes with equal times keep the order the store gave them.
    // placeProgramme searches by halves and relies on this order.
    std::stable_sort(loadedList.begin(), loadedList.end(), [](const SavedPlaylist& a, const SavedPlaylist& b) {
        return a.updatedAt() > b.updatedAt();
    });
    playlists_ = loadedList;
    // Clears the text of an earlier failure from the waiting page.
    loadingPage_->setText(std::nullopt);
    rebuildList();
    refresh();
    emit loaded();
}

// Chooses the page from loading_ and from whether there are programmes. It has to be called after
// each insertion or removal, since the first or last programme switches between the list and the
// empty page.
void ProgrammesTab::refresh()
{
    if (loading_)
        body_->setCurrentWidget(loadingPage_);
    else
        body_->setCurrentWidget(playlists_.isEmpty() ? emptyPage_ : listPage_);
}

// Returns -1 when no programme has this id.
int ProgrammesTab::indexOfProgramme(const QString& localId) const
{
    for (int i = 0; i < playlists_.size(); ++i) {
        if (playlists_.at(i).localId() == localId)
            return i;
    }
    return -1;
}

// Inserts a programme or updates the one with the same id, in the list only; the store is written
// by the caller or by whoever sent the notice. Placing the same programme twice does no harm: the
// second call finds it by id, and with the time unmoved it keeps its place.
void ProgrammesTab::placeProgramme(const SavedPlaylist& playlist)
{
    if (loading_) {
        // The list being read may have been read before this change.
        load();
        return;
    }
    const QDateTime changed = playlist.updatedAt();
    // The old entry is taken out first, so from here on positions count the list without it:
    // at(from) is the programme that followed it and at(from - 1) the one before.
    const int from = indexOfProgramme(playlist.localId());
    if (from >= 0)
        playlists_.removeAt(from);
    // Newest first; a programme changed at the same time as others comes
    // after them, and one whose time did not move keeps its place.
    int to = from;
    // The old place is kept when the neighbours still frame the new time. With times 10, 8, 5 and
    // the last changed to 9, the list is now 10, 8 and from is 2; at(1) is 8, less than 9, so the
    // programme has to move.
    const bool fits = from >= 0 && (from == 0 || playlists_.at(from - 1).updatedAt() >= changed)
        && (from == playlists_.size() || playlists_.at(from).updatedAt() <= changed);
    if (!fits) {
        // Finds the first programme older than the new time. In the example above that is 8 at
        // position 1, and the result is 10, 9, 8.
        to = int(std::partition_point(playlists_.cbegin(), playlists_.cend(),
                                      [&](const SavedPlaylist& other) { return other.updatedAt() >= changed; })
                 - playlists_.cbegin());
    }
    // Before the calls on list_, because the list asks for programmes by row while it makes or
    // updates cards.
    playlists_.insert(to, playlist);
    if (from < 0) {
        // The key must be the local id, the same as in rebuildList, since the list tells its rows
        // apart by it.
        list_->insertRows(to, {playlist.localId()});
    } else {
        // The target is the row's final position, as it was found with the programme taken out. In
        // the example row 2 moves to row 1, and row 1 is then redrawn for its new name, time and
        // items.
        if (from != to)
            list_->moveRows(from, 1, to);
        list_->changeRows(to, 1);
    }
    refresh();
}

void ProgrammesTab::dropProgramme(const QString& localId)
{
    if (loading_) {
        load();
        return;
    }
    // Runs from the end so that a removal does not shift the positions still to be visited. An id
    // that is not listed leaves the list as it is, so a second notice of the same removal changes
    // nothing.
    for (int i = int(playlists_.size()) - 1; i >= 0; --i) {
        if (playlists_.at(i).localId() == localId) {
            playlists_.removeAt(i);
            list_->removeRows(i, 1);
        }
    }
    refresh();
}

void ProgrammesTab::rebuildList()
{
    // Cards are made as they come into view; those in view now are kept and
    // show their programme's new state.
    QList<QString> keys;
    // Keys are the local ids in the order of playlists_, so row n of the list is programme n.
    keys.reserve(playlists_.size());
    for (const SavedPlaylist& playlist : std::as_const(playlists_))
        keys.append(playlist.localId());
    list_->setRows(keys);
}

// ---- Creating and editing -------------------------------------------------------

QCoro::Task<void> ProgrammesTab::createNew()
{
    // Looked up before the editor is made, so that without a stack no parentless page is left
    // behind.
    PageStack* stack = PageStack::of(this);
    if (!stack)
        co_return;
    // What the editor stores takes its place in the list at once.
    auto* editor = new PlaylistEditorScreen(std::nullopt, std::nullopt);
    // The result of the page is not used. The editor emits this signal each time it stores, which
    // can be more than once while it is open, and the list follows each time.
    connect(editor, &PlaylistEditorScreen::programmeStored, this, &ProgrammesTab::placeProgramme);
    co_await stack->pushForResult(editor);
}

// Takes the programme by value, like the other actions: the coroutine outlives the card's click,
// and the card may be bound to another programme in the meantime.
QCoro::Task<void> ProgrammesTab::openEditor(SavedPlaylist playlist)
{
    PageStack* stack = PageStack::of(this);
    if (!stack)
        co_return;
    auto* editor = new PlaylistEditorScreen(playlist, std::nullopt);
    connect(editor, &PlaylistEditorScreen::programmeStored, this, &ProgrammesTab::placeProgramme);
    co_await stack->pushForResult(editor);
}

QCoro::Task<void> ProgrammesTab::openActions(SavedPlaylist playlist)
{
    QPointer<ProgrammesTab> self(this);
    auto* sheet = new BottomSheet(this);
    sheet->setDragHandleVisible(true);
    // A small table, so that the order in the sheet, the texts and the action stand together. The
    // action travels through the sheet as an int and is turned back into an Action below.
    struct Row {
        const char* icon;
        QString title;
        QString subtitle;
        Action action;
    };
    const QList<Row> rows{
        {"edit", QStringLiteral("Modifier"), {}, Action::edit},
        {"drive_file_rename_outline", QStringLiteral("Renommer"), {}, Action::rename},
        {"content_copy", QStringLiteral("Dupliquer"), {}, Action::duplicate},
        {"send", QStringLiteral("Envoyer à un écran"), {}, Action::send},
        {"share", QStringLiteral("Publier sur les réseaux sociaux"),
         QStringLiteral("Facebook, Instagram ou TikTok : une photo ou une vidéo de ce programme"), Action::publish},
        {"upload_file", QStringLiteral("Exporter dans un fichier"),
         QStringLiteral("Pour le reprendre sur un autre PC ou téléphone"), Action::exportFile},
        {"delete", QStringLiteral("Supprimer"), {}, Action::remove},
    };
    for (const Row& row : rows) {
        ListRow* option = sheet->addOption(QString::fromLatin1(row.icon), row.title, row.subtitle, int(row.action));
        if (row.action == Action::remove)
            option->setDestructive(true);
    }
    const std::optional<QVariant> choice = co_await sheet->awaitResult();
    sheet->deleteLater();
    // No choice means the sheet was closed without picking a row.
    if (!self || !choice)
        co_return;
    switch (Action(choice->toInt())) {
    case Action::edit:
        co_await openEditor(playlist);
        break;
    case Action::rename:
        co_await rename(playlist);
        break;
    case Action::duplicate:
        co_await duplicate(playlist);
        break;
    case Action::send:
        co_await sendToDevice(playlist);
        break;
    case Action::publish:
        co_await publish(playlist);
        break;
    case Action::exportFile:
        co_await exportPlaylist(playlist);
        break;
    case Action::remove:
        co_await remove(playlist);
        break;
    }
}

QCoro::Task<void> ProgrammesTab::rename(SavedPlaylist playlist)
{
    // The field starts from the stored name and not from displayName, so an unnamed programme
    // offers an empty field instead of the placeholder.
    QPointer<ProgrammesTab> self(this);
    const std::optional<QString> typed = co_await askText(this, QStringLiteral("Renommer ce programme"),
                                                          playlist.name(), QStringLiteral("Annuler"),
                                                          QStringLiteral("Enregistrer"));
    if (!self || !typed)
        co_return;
    const QString name = typed->trimmed();
    // A blank or unchanged name ends here without a write, so the change time stays and the card
    // does not move up the list.
    if (name.isEmpty() || name == playlist.name())
        co_return;
    const std::shared_ptr<LocalStore> store = store_;
    const SavedPlaylist renamed = playlist.copyWith({.name = name, .updatedAt = QDateTime::currentDateTime()});
    // The failure is carried out of the handler because C++ allows no co_await inside a catch
    // block, and showing the error has to be awaited.
    std::exception_ptr failure;
    try {
        co_await store->upsertPlaylist(renamed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        co_await showError(QStringLiteral("Échec de l'enregistrement"), failure);
        co_return;
    }
    // The new change time usually takes the card to the top of the list.
    placeProgramme(renamed);
}

QCoro::Task<void> ProgrammesTab::duplicate(SavedPlaylist playlist)
{
    QPointer<ProgrammesTab> self(this);
    QList<PlaylistItem> items;
    items.reserve(playlist.items().size());
    // Items get new ids too, so that the two programmes share neither their own id nor those of
    // their items.
    for (const PlaylistItem& item : playlist.items())
        items.append(item.copyWith({.id = newId()}));
    // Both programmes refer to the same media files.
    const SavedPlaylist copy({.localId = newId(),
                              .name = playlist.name() + QStringLiteral(" (copie)"),
                              .loop = playlist.loop(),
                              .items = items,
                              .overlay = playlist.overlay(),
                              .updatedAt = QDateTime::currentDateTime(),
                              .roundScreen = playlist.roundScreen()});
    const std::shared_ptr<LocalStore> store = store_;
    std::exception_ptr failure;
    try {
        co_await store->upsertPlaylist(copy);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        co_await showError(QStringLiteral("Échec de l'enregistrement"), failure);
        co_return;
    }
    placeProgramme(copy);
    SnackBar::show(this, QStringLiteral("« ") + shownText(playlist.name()) + QStringLiteral(" » dupliqué."), kMessageMs);
}

QCoro::Task<void> ProgrammesTab::remove(SavedPlaylist playlist)
{
    QPointer<ProgrammesTab> self(this);
    const bool sure = co_await confirm(this, QStringLiteral("Supprimer ce programme ?"),
                                       QStringLiteral("« ") + shownText(playlist.name()) +
                                           QStringLiteral(" » sera supprimé de cette appli (les écrans qui le jouent "
                                                          "déjà ne sont pas affectés)."),
                                       QStringLiteral("Annuler"), QStringLiteral("Supprimer"));
    if (!self || !sure)
        co_return;
    const std::shared_ptr<LocalStore> store = store_;
    std::exception_ptr failure;
    try {
        // The store comes first: if the removal fails, the card stays and the error is shown.
        co_await store->removePlaylist(playlist.localId());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        co_await showError(QStringLiteral("Échec de la suppression"), failure);
        co_return;
    }
    dropProgramme(playlist.localId());
}

// ---- Sending --------------------------------------------------------------------

QCoro::Task<void> ProgrammesTab::sendToDevice(SavedPlaylist playlist)
{
    QPointer<ProgrammesTab> self(this);
    const std::shared_ptr<LocalStore> store = store_;
    QList<Device> devices;
    std::exception_ptr failure;
    try {
        // The players are read from the store at each sending, so one added since the tab was
        // opened is offered.
        devices = co_await store->loadDevices();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        co_await showError(QStringLiteral("Échec de l'envoi"), failure);
        co_return;
    }
    const std::optional<Device> chosen = co_await showDevicePickerSheet(this, devices);
    if (!self || !chosen)
        co_return;
    co_await sendPlaylistTo(playlist, *chosen);
}

// Runs the whole sending and then updates the list and tells the operator. SendChain calls back
// twice into this code: once to build what is sent and once to record it.
QCoro::Task<void> ProgrammesTab::sendPlaylistTo(SavedPlaylist playlist, Device device)
{
    QPointer<ProgrammesTab> self(this);
    const std::shared_ptr<LocalStore> store = store_;
    // The chain takes the api by reference, so this frame must own a share of it until the run is
    // over.
    const std::shared_ptr<DeviceApi> api = api_;

    const SendChainOptions options =
        SendChainOptions::forProgramme(QStringLiteral("Envoi à « ") + shownText(DeviceTile::shownName(device)) + QStringLiteral(" »…"), playlist);
    // Carries the stored copy from the record callback back to this coroutine. It is shared
    // because both sides hold it and the callback may be copied.
    auto sent = std::make_shared<std::optional<SavedPlaylist>>();
    SendChain::BuildPayload build = [playlist] { return SendPayload::of(ManifestBuilder::build(playlist)); };
    // A plain function that passes its captures by value to recordSending. They live in that
    // coroutine's frame, so the write does not depend on this function object still existing.
    SendChain::Record record = [store, playlist, device, sent](SendPayload payload) {
        return recordSending(store, playlist, device, sent, std::move(payload));
    };
    const SendOutcome outcome = co_await SendChain::run(this, *api, device, options, build, record);
    // Both conditions are needed: the chain must report the sending as done, and the stored copy
    // must have been handed over for the list to show.
    if (!self || outcome != SendOutcome::Sent || !*sent)
        co_return;
    const SavedPlaylist copy = **sent;
    // Placed before asking about publishing, so the card does not wait for the saved accounts to
    // be read.
    placeProgramme(copy);
    const bool offer = co_await offersPublishing(copy);
    if (!self)
        co_return;
    const QString text = QStringLiteral("Programme envoyé à « ") + shownText(DeviceTile::shownName(device)) + QStringLiteral(" ».");
    if (!offer) {
        SnackBar::show(this, text, kMessageMs);
        co_return;
    }
    // The snack bar closes by itself after its time, its action included.
    SnackBar::show(this, text, kOfferMs, QStringLiteral("Publier aussi sur les réseaux sociaux"), [self, copy] {
        if (self)
            self->publish(copy);
    });
}

// Tells whether the message after a sending should offer publishing. A connected page accepts
// whatever publishableItems returns, while TikTok counts only with upload rights and at least one
// video: a programme of photos with TikTok alone gives false.
QCoro::Task<bool> ProgrammesTab::offersPublishing(SavedPlaylist sent)
{
    const std::optional<MetaConnection> meta = co_await MetaApi::saved();
    const std::optional<TikTokConnection> tiktok = co_await TikTokApi::saved();
    const QList<PlaylistItem> publishable = publishableItems(sent);
    if (meta && meta->page && !publishable.isEmpty())
        co_return true;
    if (tiktok && tiktok->canUpload) {
        for (const PlaylistItem& item : publishable) {
            if (item.type() == PlaylistItemType::video)
                co_return true;
        }
    }
    co_return false;
}

QCoro::Task<void> ProgrammesTab::publish(SavedPlaylist playlist)
{
    co_await showMetaPublishSheet(this, playlist);
}

QCoro::Task<void> ProgrammesTab::openSocialAccounts()
{
    PageStack* stack = PageStack::of(this);
    if (!stack)
        co_return;
    co_await stack->pushForResult(new SocialAccountsScreen);
}

// ---- Export and import ------------------------------------------------------------

QCoro::Task<void> ProgrammesTab::exportPlaylist(SavedPlaylist playlist)
{
    QPointer<ProgrammesTab> self(this);
    const QString errorTitle = QStringLiteral("Échec de l'export");
    std::optional<ProgramExport> prepared;
    std::exception_ptr failure;
    try {
        // Done before the save panel opens, so a programme that cannot be prepared is reported
        // before the operator has chosen a file. No wait has happened yet, hence no check of self
        // below.
        prepared = ProgramTransfer::prepare(playlist);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await showError(errorTitle, failure);
        co_return;
    }
    // Shown in the save panel's title, the busy dialog and the message.
    const QString name = shownText(displayName(playlist));

    std::optional<QString> chosen;
    try {
        // Inside the try as well, so that trouble in reaching the selector is shown like a failure
        // of the panel itself.
        FileSelector& selector = PluginRegistry::instance().fileSelector();
        chosen = co_await selector.saveFile(ProgramTransfer::suggestedFileName(playlist), programmeFiles(), kExtension,
                                            QStringLiteral("Exporter « ") + name + QStringLiteral(" »"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        co_await showError(errorTitle, failure);
        co_return;
    }
    // Closing the panel without a choice ends the export without a message.
    if (!chosen || chosen->isEmpty())
        co_return;

    QString path = *chosen;
    // The comparison ignores case, so "Été.VTPROG" is kept, while "Été.v2" becomes
    // "Été.v2.vtprog".
    if (!path.toLower().endsWith(QStringLiteral(".vtprog"))) {
        path += QStringLiteral(".vtprog");
        // The save panel asked about the name chosen, not about this one.
        if (QFileInfo::exists(path)) {
            const bool replace = co_await confirm(
                this, QStringLiteral("Remplacer le fichier ?"),
                QStringLiteral("Le fichier « ") + QFileInfo(path).fileName() +
                    QStringLiteral(" » existe déjà. Voulez-vous le remplacer ?"),
                QStringLiteral("Annuler"), QStringLiteral("Remplacer"));
            if (!self || !replace)
                co_return;
        }
    }

    const QPointer<BusyDialog> busy = showBusy(QStringLiteral("Export de « ") + name + QStringLiteral(" »…"));
    try {
        // Uses what prepare gathered earlier; the file is written only now that its final path is
        // settled.
        co_await prepared->writeTo(path);
    } catch (...) {
        failure = std::current_exception();
    }
    hideBusy(busy);
    if (!self)
        co_return;
    if (failure) {
        co_await showError(errorTitle, failure);
        co_return;
    }
    // Counts the media files in the export. Those not found on this computer are counted apart and
    // mentioned only when there are some.
    QString text = QStringLiteral("« ") + name + QStringLiteral(" » exporté (") +
                   QString::number(prepared->files.size()) + QStringLiteral(" photo(s)/vidéo(s)) : ") + path;
    if (prepared->missingCount >= 1)
        text += QStringLiteral(" — ") + QString::number(prepared->missingCount) +
                QStringLiteral(" photo(s)/vidéo(s) introuvable(s) sur cet appareil, non incluse(s)");
    SnackBar::show(this, text, kOfferMs);
}

QCoro::Task<void> ProgrammesTab::importPlaylist()
{
    QPointer<ProgrammesTab> self(this);
    const QString errorTitle = QStringLiteral("Échec de l'import");
    std::exception_ptr failure;
    std::optional<QString> chosen;
    try {
        FileSelector& selector = PluginRegistry::instance().fileSelector();
        chosen = co_await selector.openFile(programmeFiles(), QStringLiteral("Importer un programme"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        co_await showError(errorTitle, failure);
        co_return;
    }
    if (!chosen || chosen->isEmpty())
        co_return;

    const QPointer<BusyDialog> busy = showBusy(QStringLiteral("Import du programme…"));
    QSet<QString> names;
    // The names as they are listed now, given to the import along with the file. They are
    // collected before the wait, so playlists_ is not read while it could be changing.
    for (const SavedPlaylist& listed : std::as_const(playlists_))
        names.insert(listed.name());
    const std::shared_ptr<LocalStore> store = store_;
    std::optional<ProgramImport> imported;
    try {
        // Two steps can fail here and both end in the outer handler. If importFile throws,
        // imported stays empty; if the store refuses the programme, the media files already copied
        // are deleted first and the error is thrown on.
        imported = co_await ProgramTransfer::importFile(*chosen, names);
        try {
            co_await store->upsertPlaylist(imported->program);
        } catch (...) {
            // Nothing refers to the copies any more.
            for (const QString& copy : std::as_const(imported->copiedFiles))
                QFile::remove(copy);
            throw;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    hideBusy(busy);
    if (!self)
        co_return;
    if (failure) {
        co_await showError(errorTitle, failure);
        co_return;
    }
    // From here imported is certain to hold a value, since a failure has returned above.
    placeProgramme(imported->program);
    SnackBar::show(this,
                   QStringLiteral("« ") + shownText(imported->program.name()) + QStringLiteral(" » importé : ") +
                       QString::number(imported->itemCount) + QStringLiteral(" élément(s), ") +
                       QString::number(imported->fileCount) + QStringLiteral(" photo(s)/vidéo(s)."),
                   kMessageMs);
}

// ---- Busy and error dialogs -------------------------------------------------------

QPointer<BusyDialog> ProgrammesTab::showBusy(const QString& text)
{
    // The tab is given to the dialog, and callers get a QPointer because the dialog may be
    // destroyed while they wait for their work.
    auto* dialog = new BusyDialog(this, text);
    dialog->open();
    return dialog;
}

void ProgrammesTab::hideBusy(QPointer<BusyDialog> busy)
{
    // Null when the dialog has already gone during the wait; there is then nothing to close.
    if (!busy)
        return;
    busy->finish();
    // Deleted from the event loop and not on the spot, so that events still under way for the
    // dialog can end.
    busy->deleteLater();
}

// Takes its arguments by value because they must last until the operator closes the message. The
// exception is turned into readable text here, so callers pass it on as caught.
QCoro::Task<void> ProgrammesTab::showError(QString title, std::exception_ptr failure)
{
    co_await showMessage(this, title, exceptionText(failure), QStringLiteral("Fermer"));
}
