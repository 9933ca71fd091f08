/*
 * Lists the board's rubrics, each top one followed by its sub-folders and the orphans last, and
 * lets the operator add, edit, delete and reorder them. The board belongs to the editor screen,
 * and changes to it go through the screen's changed(). refresh() then turns the board into plain
 * lines, compares their keys with the former ones and tells the lazy list what moved; the list
 * asks Lines to build or rebind widgets as needed. A line's controls pass on a rubric id, which is
 * looked up in the board again when used, because indexes shift with each reorder.
 */
#include "editors/legal_board/legal_rubrics_tab.h"

#include "editors/legal_board/legal_board_editor_screen.h"
#include "editors/legal_board/legal_editor_texts.h"
#include "editors/legal_board/legal_icon_tile.h"
#include "editors/legal_board/legal_row_changes.h"
#include "editors/legal_board/legal_rubric_dialog.h"
#include "models/legal_duration.h"
#include "ui/card.h"
#include "ui/dialogs.h"
#include "ui/icon_button.h"
#include "ui/lazy_row_list.h"
#include "ui/material_button.h"
#include "ui/text_label.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The data under this type is the entry's place among the top rubrics, as decimal text. Drags from
// elsewhere lack the type and are ignored by the drop.
const char* const kEntryMime = "application/x-vorlane-legal-rubric-entry";

// The handle at the end of a top entry: dragged with the pointer, or moved
// one place up or down with the arrow keys (shortcuts of its own while it has
// the focus, taken before the list's other keys go from line to line). The
// entry's place is read when the drag starts: the handle outlives moves of
// its entry.
class DragHandle : public IconButton {
public:
    // `place` gives the entry's present place, or a negative number when there is nothing to drag;
    // `move` receives -1 for up and +1 for down.
    DragHandle(std::function<int()> place, std::function<void(int delta)> move, QWidget* parent)
        : IconButton(QStringLiteral("drag_indicator"), QStringLiteral("Déplacer (glisser, ou flèches haut et bas)"),
                     parent),
          place_(std::move(place)),
          move_(std::move(move))
    {
        setObjectName(QStringLiteral("handle"));
        setCursor(Qt::OpenHandCursor);
        setFixedSize(24, 32);
        // One key press is one step: with auto-repeat a held key would reorder the board again and
        // again. The handlers capture `delta` by value, so the two shortcuts share this code.
        for (const int delta : {-1, +1}) {
            auto* arrow = new QShortcut(QKeySequence(delta < 0 ? Qt::Key_Up : Qt::Key_Down), this);
            arrow->setContext(Qt::WidgetShortcut);
            arrow->setAutoRepeat(false);
            QObject::connect(arrow, &QShortcut::activated, this, [this, delta] {
                if (isEnabled())
                    move_(delta);
            });
        }
    }

protected:
    // Remembers where the press began; the distance that starts a drag is measured from there.
    void mousePressEvent(QMouseEvent* event) override
    {
        pressAt_ = event->position().toPoint();
        IconButton::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // A drag needs the left button held and the pointer far enough from the press, counted as
        // horizontal plus vertical distance. With a start distance of 10, moving by 4 and 5 (9) is
        // still a click, by 6 and 4 (10) a drag.
        if (!(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) {
            IconButton::mouseMoveEvent(event);
            return;
        }
        // The drag swallows the mouse release, so the button would otherwise go on looking
        // pressed.
        setDown(false);
        const int place = place_();
        if (place < 0)
            return;
        // The drag takes over the data and Qt disposes of the drag object. exec() returns when the
        // drag has ended; the handle isn't used after it, since the drop may have moved the entry
        // or given this line to another rubric.
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setData(kEntryMime, QByteArray::number(place));
        drag->setMimeData(mime);
        // The parent is the line's card, so the pointer carries a picture of the rubric and not of
        // the small handle.
        if (QWidget* line = parentWidget())
            drag->setPixmap(line->grab());
        drag->exec(Qt::MoveAction);
    }

private:
    std::function<int()> place_;
    std::function<void(int)> move_;
    QPoint pressAt_;
};

// The space above a line: 6 between entries (and orphans), 4 inside an entry.
constexpr int kEntryGap = 6;
constexpr int kInnerGap = 4;

// What a line's controls do, for the rubric they are bound to.
struct RubricActions {
    // These take an id instead of an index: the widget may stay on screen while the board is
    // reordered under it.
    std::function<void(const QString& id)> edit;
    std::function<void(const QString& id)> addSub;
    std::function<void(const QString& id)> remove;
    // The rubric's place among the top rubrics (-1: none).
    std::function<int(const QString& id)> place;
    // Moves a top rubric by one place, -1 up or +1 down; at either end nothing happens.
    std::function<void(const QString& id, int delta)> move;
};

// One line of the tab: the rubric's tile, name and summary, its buttons and,
// on a top rubric's line, the drag handle. A line made for one rubric shows
// another when it is given to another line; bound to none, its controls do
// nothing.
class RubricLine : public QWidget {
public:
    // Builds the controls once, without content; bind() fills them in. The connections made here
    // read id_ at the moment of a click, so a line given to another rubric needs no new ones.
    // `actions` has to outlive the line's use and stay at its address.
    RubricLine(const RubricActions* actions, QWidget* parent) : QWidget(parent), actions_(actions)
    {
        setObjectName(QStringLiteral("rubricLine"));
        place_ = new QHBoxLayout(this);
        card_ = new Card(this);
        card_->setObjectName(QStringLiteral("rubricRow"));
        card_->setClickable(true);
        auto* h = new QHBoxLayout(card_);
        h->setContentsMargins(10, 8, 6, 8);
        h->setSpacing(10);
        tile_ = new LegalIconTile(std::nullopt, std::nullopt, QStringLiteral("color"), QColor(0x2C5D8A), 40, QString(),
                                  card_);
        h->addWidget(tile_);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        name_ = legalRowLabel(QString(), TextRole::Semibold, card_);
        name_->setObjectName(QStringLiteral("name"));
        texts->addWidget(name_);
        summary_ = legalRowLabel(QString(), TextRole::Muted, card_);
        summary_->setObjectName(QStringLiteral("summary"));
        texts->addWidget(summary_);
        h->addLayout(texts, 1);
        add_ = new IconButton(QStringLiteral("create_new_folder"), QStringLiteral("Ajouter un sous-dossier"), card_);
        h->addWidget(add_);
        edit_ = new IconButton(QStringLiteral("edit"), QStringLiteral("Modifier"), card_);
        h->addWidget(edit_);
        remove_ = new IconButton(QStringLiteral("delete_outline"), QStringLiteral("Supprimer"), card_);
        h->addWidget(remove_);
        // An unbound line answers -1, at which the handle gives up the drag.
        handle_ = new DragHandle([this] { return id_.isEmpty() ? -1 : actions_->place(id_); },
                                 [this](int delta) {
                                     if (!id_.isEmpty())
                                         actions_->move(id_, delta);
                                 },
                                 card_);
        // Hidden on the other lines, where its room stays.
        QSizePolicy keep = handle_->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        handle_->setSizePolicy(keep);
        h->addWidget(handle_);
        place_->addWidget(card_);

        // Wraps an action so that it runs with the id bound at that time and does nothing without
        // one. It keeps a reference to the function inside *actions_, not a copy.
        const auto act = [this](const std::function<void(const QString&)>& action) {
            return [this, &action] {
                if (!id_.isEmpty())
                    action(id_);
            };
        };
        QObject::connect(add_, &QToolButton::clicked, this, act(actions_->addSub));
        QObject::connect(edit_, &QToolButton::clicked, this, act(actions_->edit));
        QObject::connect(remove_, &QToolButton::clicked, this, act(actions_->remove));
        // A click on the card itself does the same as the edit button.
        QObject::connect(card_, &Card::clicked, this, act(actions_->edit));
    }

    // `top`: the line of a top rubric (sub-folders are added and entries
    // dragged from there); `subFolder`: a sub-folder's line, indented.
    void bind(const LegalRubric& rubric, const LegalFileMap& files, bool top, bool subFolder, int gap,
              const QString& summary)
    {
        const QString& id = rubric.id;
        id_ = id;
        place_->setContentsMargins(subFolder ? 40 : 0, gap, 0, 0);
        card_->setProperty("rubricId", id);
        card_->setAccessibleName(rubric.name);
        card_->setProperty("focusKey", QStringLiteral("row:") + id);
        // Undoes what unbind() switched off, as the line may have been released before; the
        // buttons are enabled again in the loop below for the same reason.
        card_->setClickable(true);
        tile_->showRubric(rubric, files, subFolder ? 32 : 40);
        name_->setText(rubric.name);
        summary_->setText(summary);
        // The prefix tells the controls of one line apart, the id those of different lines:
        // "edit:" and "remove:" with the same id are two keys.
        const struct {
            QAbstractButton* button;
            const char* key;
        } buttons[] = {{add_, "add:"}, {edit_, "edit:"}, {remove_, "remove:"}, {handle_, "handle:"}};
        for (const auto& [button, key] : buttons) {
            button->setProperty("focusKey", QLatin1String(key) + id);
            // Which rubric the button acts on, beside what it does.
            button->setAccessibleDescription(rubric.name);
            button->setEnabled(true);
        }
        handle_->setProperty("rubricId", id);
        // Only a top rubric takes sub-folders and is dragged: elsewhere these
        // two are hidden and do nothing.
        for (QAbstractButton* button : {static_cast<QAbstractButton*>(add_), static_cast<QAbstractButton*>(handle_)}) {
            // Has to come after the loop above, which enables the four buttons without regard to
            // the kind of line. Focus is switched as well, so a line that was last a sub-folder's
            // becomes reachable by keyboard again when it shows a top rubric.
            button->setEnabled(top);
            button->setVisible(top);
            button->setFocusPolicy(top ? Qt::StrongFocus : Qt::NoFocus);
        }
    }

    // Clearing the id is what stops the actions; disabling the controls makes that visible. The
    // line can be bound again later.
    void unbind()
    {
        id_.clear();
        card_->setClickable(false);
        for (QAbstractButton* button : {static_cast<QAbstractButton*>(add_), static_cast<QAbstractButton*>(edit_),
                                        static_cast<QAbstractButton*>(remove_), static_cast<QAbstractButton*>(handle_)})
            button->setEnabled(false);
    }

private:
    const RubricActions* actions_;
    // The bound rubric, empty while the line shows none.
    QString id_;
    QHBoxLayout* place_;
    Card* card_;
    LegalIconTile* tile_;
    QLabel* name_;
    QLabel* summary_;
    IconButton* add_;
    IconButton* edit_;
    IconButton* remove_;
    DragHandle* handle_;
};

}  // namespace

// The lines of the tab, as plain data made again at each refresh; a line's
// widget is made by the column only while the line is in view.
class LegalRubricsTab::Lines : public LazyRowList::Source {
public:
    // An orphan names a parent that isn't a top rubric. The values also index typical_, so their
    // order has to match it.
    enum class Kind { Top, Sub, Orphan };
    struct Line {
        Kind kind = Kind::Top;
        // Holds good only for the board as it was at the last update(). When the rubrics change,
        // update() has to run before a row is read, or this points at another rubric or past the
        // end.
        int rubric = -1;    // its place in the board's rubrics
        QString key;        // the rubric's id (made unique)
        int gap = 0;        // the space above the line
        QString summary;
        // Lets a drop measure the whole entry, sub-folders included; it stays -1 on other lines.
        int entryEnd = -1;  // a top line: the last line of its entry
    };

    explicit Lines(LegalRubricsTab* tab) : tab_(tab)
    {
        // Looks the rubric up again and passes a fresh copy on, so an id that has left the board
        // does nothing. The task returned by the tab is dropped and runs on by itself.
        actions_.edit = [tab](const QString& id) {
            if (const std::optional<LegalRubric> r = tab->current(id))
                tab->editRubric(*r);
        };
        actions_.addSub = [tab](const QString& id) {
            if (tab->current(id))
                tab->editRubric(std::nullopt, id);
        };
        actions_.remove = [tab](const QString& id) {
            if (const std::optional<LegalRubric> r = tab->current(id))
                tab->deleteRubric(*r);
        };
        // Counts top rubrics, not rows: with the rows A, A's sub-folder and B, B is on row 2 but
        // its place is 1.
        actions_.place = [tab](const QString& id) {
            const QList<LegalRubric> tops = tab->editor_->board().topRubrics();
            for (int i = 0; i < tops.size(); ++i) {
                if (tops.at(i).id == id)
                    return i;
            }
            return -1;
        };
        actions_.move = [tab](const QString& id, int delta) { tab->moveBy(id, delta); };
    }

    // Remakes the lines from the board without telling the list; refresh() does that afterwards.
    // Documents and children are grouped in hashes first, so the board isn't searched again for
    // each line.
    void update()
    {
        const LegalBoardConfig& board = tab_->editor_->board();
        QHash<QString, int> own;
        for (const LegalDocument& d : board.documents)
            ++own[d.rubricId];
        // Holds the children of any named parent, even a missing one. Such groups are not reached
        // from a top rubric and end up as orphans below.
        QHash<QString, QList<int>> children;  // by parent id, in list order
        QHash<QString, int> topIndex;
        for (int i = 0; i < board.rubrics.size(); ++i) {
            const LegalRubric& r = board.rubrics.at(i);
            if (r.parentId)
                children[*r.parentId].append(i);
            else if (!topIndex.contains(r.id))
                topIndex.insert(r.id, i);
        }
        // A sub-folder counts its own documents; other lines add those of their direct children. A
        // top rubric with 2 documents and two sub-folders holding 3 and 1 shows 2 + 3 + 1 = 6 and
        // "2 sous-dossiers".
        const auto summary = [&](const LegalRubric& r, bool subFolder) {
            QStringList parts;
            if (subFolder)
                parts << QStringLiteral("Sous-dossier");
            parts << QStringLiteral("Durée par défaut : ") + LegalDuration::label(r.defaultDuration);
            int count = own.value(r.id);
            const QList<int> subs = children.value(r.id);
            if (!subFolder) {
                for (int child : subs)
                    count += own.value(board.rubrics.at(child).id);
            }
            parts << legalDocumentCount(count);
            if (!subFolder && !subs.isEmpty()) {
                const int m = int(subs.size());
                parts << QString::number(m) + (m >= 2 ? QStringLiteral(" sous-dossiers") : QStringLiteral(" sous-dossier"));
            }
            return parts.join(QStringLiteral(" · "));
        };

        lines_.clear();
        QHash<QString, int> seen;
        // The row comparison needs unique keys, so a repeated id gets a number: "a", then "a#1",
        // then "a#2". The first line of the list has no gap, whatever its kind asks for.
        const auto add = [&](Kind kind, int index, int gap) {
            const LegalRubric& r = board.rubrics.at(index);
            const int repeat = seen[r.id]++;
            lines_.append(Line{kind, index, repeat ? r.id + u'#' + QString::number(repeat) : r.id,
                               lines_.isEmpty() ? 0 : gap, summary(r, kind == Kind::Sub), -1});
        };
        for (int i = 0; i < board.rubrics.size(); ++i) {
            const LegalRubric& top = board.rubrics.at(i);
            if (top.parentId)
                continue;
            const qsizetype first = lines_.size();
            add(Kind::Top, i, kEntryGap);
            for (int child : children.value(top.id))
                add(Kind::Sub, child, kInnerGap);
            lines_[first].entryEnd = int(lines_.size()) - 1;
        }
        // Orphans: a parent that is missing or is itself a sub-folder.
        for (int i = 0; i < board.rubrics.size(); ++i) {
            const LegalRubric& r = board.rubrics.at(i);
            if (!r.parentId)
                continue;
            // A rubric whose parent is a top one was already added under it in the loop above; the
            // rest are added here, so none drops out of sight.
            const int parent = topIndex.value(*r.parentId, -1);
            if (parent >= 0)
                continue;
            add(Kind::Orphan, i, kEntryGap);
        }
    }

    const QList<Line>& lines() const { return lines_; }

    int rowCount() const override { return int(lines_.size()); }
    QList<QString> keys() const { return legalLineKeys(lines_); }
    QString rowKey(int row) const override { return lines_.at(row).key; }

    // Joins what bind() shows into one text, which changes when the look of the line does.
    // Something new shown on the line has to be added here too. The resolved picture path is used,
    // so a file name that now leads to another path counts as a change.
    QString rowSignature(int row) const override
    {
        const Line& line = lines_.at(row);
        const LegalBoardConfig& board = tab_->editor_->board();
        const LegalRubric& r = board.rubrics.at(line.rubric);
        const QString picture = LegalIconTile::picturePath(r, board.files);
        return QString::number(int(line.kind)) + u'|' + QString::number(line.gap) + u'|' + r.name + u'|' +
               line.summary + u'|' + r.picto.value_or(QString()) + u'|' + picture + u'|' + r.iconBg + u'|' + r.color;
    }

    // The gap is added apart from the typical height because it varies within a kind. A sub-folder
    // starts at 4 + 48 = 52.
    int estimatedRowHeight(int row, int) const override
    {
        const Line& line = lines_.at(row);
        return line.gap + typical_[int(line.kind)];
    }

    void rowMeasured(int row, int height) override
    {
        const Line& line = lines_.at(row);
        typical_[int(line.kind)] = height - line.gap;
    }

    // Leaves the content to updateRow(), so that new and reused lines are filled in by the same
    // code.
    QWidget* buildRow(int row, QWidget* parent) override
    {
        auto* line = new RubricLine(&actions_, parent);
        updateRow(row, line);
        return line;
    }

    // The cast holds because buildRow() makes nothing but RubricLine widgets.
    bool updateRow(int row, QWidget* widget) override
    {
        const Line& line = lines_.at(row);
        const LegalBoardConfig& board = tab_->editor_->board();
        static_cast<RubricLine*>(widget)->bind(board.rubrics.at(line.rubric), board.files, line.kind == Kind::Top,
                                               line.kind == Kind::Sub, line.gap, line.summary);
        return true;
    }

    // A released line is unbound so that it can't act for the rubric it last showed.
    void releaseRow(QWidget* widget) override { static_cast<RubricLine*>(widget)->unbind(); }

private:
    LegalRubricsTab* tab_;
    // The lines' widgets point to this object and into its functions, so it isn't replaced after
    // the constructor has filled it.
    RubricActions actions_;
    QList<Line> lines_;
    // First guesses in the order Top, Sub, Orphan, without the gap, used until a line of that kind
    // is measured.
    int typical_[3] = {56, 48, 56};
};

// Builds the widgets around an empty list: the first refresh() brings in the rubrics. The list
// works on a bare pointer to Lines, which the tab owns.
LegalRubricsTab::LegalRubricsTab(LegalBoardEditorScreen* editor) : editor_(editor), lines_(std::make_unique<Lines>(this))
{
    setObjectName(QStringLiteral("rubricsTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* scrolled = new QWidget;
    auto* listHost = new QVBoxLayout(scrolled);
    listHost->setContentsMargins(16, 12, 16, 12);
    list_ = new LazyRowList(lines_.get(), scrolled);
    list_->setObjectName(QStringLiteral("rubricList"));
    list_->setAccessibleName(QStringLiteral("Rubriques"));
    // Lines leaving the view are given to those coming in; the arrows, Page
    // Up/Down, Home and End go from line to line; the lines wanted in a turn
    // of the event loop are made within a budget, those in view first.
    list_->setRecycling(true);
    list_->setRowNavigation(true);
    list_->setMakingBudget(8);
    // A drop between entries reorders them.
    list_->setAcceptDrops(true);
    // Drag events go to the list, not to the tab, and are caught in eventFilter() from there.
    list_->installEventFilter(this);
    listHost->addWidget(list_);
    listHost->addStretch(1);
    area->setWidget(scrolled);
    layout->addWidget(area, 1);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("rubricsBar"));
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(16, 8, 16, 12);
    barLayout->addWidget(legalNote(QStringLiteral("Glissez pour changer l'ordre sur la borne. Le bouton dossier ajoute "
                                                  "un sous-dossier (ex. État civil › Décès)."),
                                   bar));
    newRubric_ = new MaterialButton(QStringLiteral("Nouvelle rubrique"), MaterialButton::Kind::Filled, bar);
    newRubric_->setIconName(QStringLiteral("add"));
    connect(newRubric_, &QPushButton::clicked, this, [this] { editRubric(std::nullopt); });
    barLayout->addWidget(newRubric_);
    layout->addWidget(bar);
}

// Defined here because the unique_ptr needs the full Lines type to delete it.
LegalRubricsTab::~LegalRubricsTab() = default;

// The rubric's card inside its line, or null when the line has no widget at the moment, such as
// one out of view. A repeated id leads to its first line, the one whose key is the plain id.
QWidget* LegalRubricsTab::rowOf(const QString& rubricId) const
{
    QWidget* line = list_->rowWidget(list_->rowOfKey(rubricId));
    return line ? line->findChild<QWidget*>(QStringLiteral("rubricRow")) : nullptr;
}

// Returns a copy: the pointer leads into the board, and the callers hold on to the rubric while a
// dialog is open and the board may change.
std::optional<LegalRubric> LegalRubricsTab::current(const QString& rubricId) const
{
    const LegalRubric* r = editor_->board().rubricById(rubricId);
    return r ? std::optional<LegalRubric>(*r) : std::nullopt;
}

// The order is fixed: the old keys are read before update() overwrites them, and the list is told
// only once the source shows the new lines.
void LegalRubricsTab::refresh()
{
    const QList<QString> before = lines_->keys();
    lines_->update();
    legalApplyRowChanges(list_, before, lines_->keys());
}

bool LegalRubricsTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != list_)
        return QWidget::eventFilter(watched, event);
    // Qt sends moves and the drop only after the enter event was accepted. QDragEnterEvent derives
    // from QDragMoveEvent, so one cast serves both.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (drag->mimeData()->hasFormat(kEntryMime))
            drag->acceptProposedAction();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        bool ok = false;
        // Without the entry type the data is empty, the conversion fails and the drop changes
        // nothing.
        const int from = drop->mimeData()->data(kEntryMime).toInt(&ok);
        if (!ok)
            return true;
        // The entries whose middle is above the drop come before it.
        const int y = drop->position().toPoint().y();
        // Becomes a place between entries, from 0 to the number of top rubrics, counted with the
        // dragged entry still in its old position. With middles at 30, 90 and 150, a drop at 100
        // gives 2.
        int to = 0;
        const QList<Lines::Line>& lines = lines_->lines();
        for (int i = 0; i < lines.size(); ++i) {
            const Lines::Line& line = lines.at(i);
            if (line.kind != Lines::Kind::Top)
                continue;
            // The entry is measured from below its gap to the end of its last sub-folder, so
            // dropping on a sub-folder compares with the middle of the whole entry.
            const int top = list_->rowRect(i).top() + line.gap;
            const int bottom = list_->rowRect(line.entryEnd).bottom();
            if ((top + bottom) / 2 < y)
                ++to;
        }
        drop->acceptProposedAction();
        reorderTop(from, to);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Turns a step into the insertion place reorderTop() expects, which counts the entry itself. From
// place 1, down passes 3, which becomes 2 once the entry is taken out; up passes 0. The first
// entry can't go up nor the last one down.
void LegalRubricsTab::moveBy(const QString& rubricId, int delta)
{
    const QList<LegalRubric> tops = editor_->board().topRubrics();
    for (int i = 0; i < tops.size(); ++i) {
        if (tops.at(i).id != rubricId)
            continue;
        if (delta < 0 && i > 0)
            reorderTop(i, i - 1);
        else if (delta > 0 && i + 1 < tops.size())
            reorderTop(i, i + 2);
        return;
    }
}

// Moves the top rubric at `from` to the insertion place `to` and writes the whole list anew: each
// top rubric followed by its children, then the orphans. The new list is complete before it
// replaces the old one, which is read until then.
void LegalRubricsTab::reorderTop(int from, int to)
{
    editor_->changed([from, to](LegalBoardConfig& board) {
        int target = to;
        // Taking the entry out shifts the later ones up by one. From 0 to 2 gives 1; a drop just
        // before or just after itself (`to` equal to `from` or `from` + 1) leaves it where it was.
        if (from < target)
            target -= 1;
        QList<LegalRubric> tops = board.topRubrics();
        // Runs parallel to `tops`: both lists get the same move below, which keeps sub-folders
        // with their parent.
        QList<QList<LegalRubric>> children;
        for (const LegalRubric& top : std::as_const(tops))
            children.append(board.childrenOf(top.id));
        // Neither a top rubric nor a child of one, these would be lost from the rewritten list if
        // they weren't gathered here. The test matches the one for orphan lines in
        // Lines::update().
        QList<LegalRubric> orphans;
        for (const LegalRubric& r : std::as_const(board.rubrics)) {
            if (!r.parentId)
                continue;
            const LegalRubric* parent = board.rubricById(r.parentId);
            if (!parent || parent->parentId)
                orphans.append(r);
        }
        // `from` may come from drag data, so it is checked here. Out of range it moves nothing,
        // though the list is still written in grouped order.
        if (from >= 0 && from < tops.size()) {
            target = std::clamp(target, 0, int(tops.size()) - 1);
            tops.move(from, target);
            children.move(from, target);
        }
        QList<LegalRubric> rewritten;
        for (int i = 0; i < tops.size(); ++i) {
            rewritten.append(tops.at(i));
            rewritten.append(children.at(i));
        }
        rewritten.append(orphans);
        board.rubrics = rewritten;
    });
}

// Edits `rubric`, or creates one when it is none, with `parentId` as the proposed place. The
// arguments are taken by value because the coroutine goes on after its caller has returned.
QCoro::Task<void> LegalRubricsTab::editRubric(std::optional<LegalRubric> rubric, std::optional<QString> parentId)
{
    QPointer<LegalRubricsTab> self(this);
    LegalBoardEditorScreen* editor = editor_;
    QPointer<LegalBoardEditorScreen> screen(editor);
    const LegalBoardConfig& board = editor->board();
    QList<LegalRubric> candidates;
    // Only top rubrics are offered as parents, which keeps the board at two levels, and a rubric
    // can't be placed inside itself.
    for (const LegalRubric& top : board.topRubrics()) {
        if (!rubric || top.id != rubric->id)
            candidates.append(top);
    }
    const bool hasChildren = rubric && !board.childrenOf(rubric->id).isEmpty();
    // An existing sub-folder starts from its own parent; `parentId` counts only where there is
    // none.
    const std::optional<QString> proposed = rubric && rubric->parentId ? rubric->parentId : parentId;
    const std::optional<LegalRubric> old = rubric;
    // Made before the co_await: no temporary holding a QPointer may live in
    // an awaited expression (g++ 12 destroys such temporaries twice).
    LegalRubricDialog::PickImage pick = [screen]() -> QCoro::Task<std::optional<QString>> {
        // The screen is checked when the picture is asked for, not when the dialog opens. Without
        // it the answer is a task that completes with none. This function only returns tasks and
        // isn't a coroutine, so a running task doesn't depend on its capture.
        LegalBoardEditorScreen* target = screen;
        if (!target)
            return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
        return target->pickImage(QStringLiteral("legal_icon"));
    };
    QCoro::Task<std::optional<LegalRubric>> dialog =
        LegalRubricDialog::show(editor, rubric, &board.files, std::move(pick), candidates, hasChildren, proposed);
    const std::optional<LegalRubric> result = co_await std::move(dialog);
    if (!self || !screen || !result)
        co_return;

    // Goes by id in the board as it is now, not by an index from before the wait: an id found
    // there is overwritten in place, another is appended at the end.
    editor->changed([&result](LegalBoardConfig& b) {
        if (LegalRubric* existing = b.rubricById(result->id))
            *existing = *result;
        else
            b.rubrics.append(*result);
    });
    // Ids are gathered instead of pointers, since the documents may change while the question
    // below is open. Documents of sub-folders are not included.
    QStringList collected;
    for (const LegalDocument& d : editor->board().documents) {
        if (d.rubricId == result->id)
            collected.append(d.id);
    }
    const QString code = result->defaultDuration;
    // The question is asked only when an existing rubric got another duration, one that isn't
    // "until", and has documents it could apply to.
    if (!old || old->defaultDuration == code || code == QLatin1String("until") || collected.isEmpty())
        co_return;
    const int n = int(collected.size());
    const QString label = LegalDuration::label(code);
    const bool yes = co_await confirm(
        editor, QStringLiteral("Appliquer la nouvelle durée ?"),
        QStringLiteral("« ") + result->name + QStringLiteral(" » contient ") + legalDocumentCount(n) +
            QStringLiteral(". Leur donner aussi la durée « ") + label +
            QStringLiteral(" », comptée à partir de leur date de publication ?\n\nSinon, la nouvelle durée ne vaudra "
                           "que pour les prochains documents."),
        QStringLiteral("Seulement les prochains"), QStringLiteral("Appliquer aux documents"));
    // From here on the tab isn't used, so the screen is the one object that still has to exist.
    if (!yes || !screen)
        co_return;
    // Goes through the documents now on the board, so one removed during the question is passed
    // over. "none" clears the last day; another code counts from the document's own publication
    // date, not from today.
    screen->changed([&collected, &code](LegalBoardConfig& b) {
        for (LegalDocument& d : b.documents) {
            if (!collected.contains(d.id))
                continue;
            if (code == QLatin1String("none"))
                d.lastDay.reset();
            else
                d.lastDay = LegalDuration::lastDay(d.publishedAt, code);
        }
    });
    screen->snack(QStringLiteral("Durée « ") + label + QStringLiteral(" » appliquée à ") + legalDocumentCount(n) +
                  QStringLiteral("."));
}

// Asks first, naming the documents that go and the sub-folders that stay, then removes the rubric.
// The board is read before the wait for the wording only; the removal looks at it afresh.
QCoro::Task<void> LegalRubricsTab::deleteRubric(LegalRubric rubric)
{
    QPointer<LegalBoardEditorScreen> screen(editor_);
    const LegalBoardConfig& board = editor_->board();
    const int n = board.documentCount(rubric.id);
    const int m = int(board.childrenOf(rubric.id).size());
    QString text = n >= 1 ? QStringLiteral("Ses ") + legalDocumentCount(n) +
                                QStringLiteral(" seront aussi retirés de la borne au prochain envoi.")
                          : QStringLiteral("La rubrique disparaîtra de la borne au prochain envoi.");
    if (m >= 1) {
        text += QStringLiteral("\n\nSes ") + QString::number(m) +
                (m >= 2 ? QStringLiteral(" sous-dossiers") : QStringLiteral(" sous-dossier")) +
                QStringLiteral(" (et leurs documents) remonteront à l'accueil de la borne.");
    }
    const bool yes = co_await confirm(editor_, QStringLiteral("Supprimer « ") + rubric.name + QStringLiteral(" » ?"),
                                      text, QStringLiteral("Annuler"), QStringLiteral("Supprimer"));
    if (!yes || !screen)
        co_return;
    const QString id = rubric.id;
    // The three steps are one change of the board. Sub-folders first lose their parent and become
    // top rubrics, otherwise they would be left as orphans. Their documents stay, because only
    // those filed directly under the removed id are taken out.
    screen->changed([&id](LegalBoardConfig& b) {
        for (LegalRubric& r : b.rubrics) {
            if (r.parentId == id)
                r.parentId.reset();
        }
        b.rubrics.removeIf([&id](const LegalRubric& r) { return r.id == id; });
        b.documents.removeIf([&id](const LegalDocument& d) { return d.rubricId == id; });
    });
}
