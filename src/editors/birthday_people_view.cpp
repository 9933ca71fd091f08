/*
 * Shows the birthday model's people as reusable row widgets and keeps the list in step with the
 * model. Model signals reach slots that first update ids_, the keys held in parallel with the
 * model's rows, then tell the base list which rows changed. The base list calls back through the
 * Source methods to count, key, build, refill and release rows, and bind() fills a widget from the
 * model. A row whose photo is not decoded yet starts a background load if fewer than kPhotoLoads
 * are running, and a finished load looks for the next ones.
 */
#include "editors/birthday_people_view.h"

#include "editors/birthday_avatar.h"
#include "editors/birthday_people_model.h"
#include "platform/background_work.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>

#include <algorithm>
#include <optional>

namespace {

// Plain text matters here: a name holding markup characters is shown as typed. A default QColor is
// invalid, so without a colour argument the label keeps the inherited one.
QLabel* singleLine(QWidget* parent, const QColor& color = {})
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    if (color.isValid())
        label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

}  // namespace

// One person: avatar, name in bold, department, year in a lighter grey, then
// the date and the remove button. Made once and bound to a person at a time.
// The avatar is painted by the row itself: a picture that only decorates, it
// is not exposed to assistive technology (the row's name says who it is).
class BirthdayPeopleView::PersonRow : public ListRow {
public:
    // Builds the widgets without any person: the texts stay empty until bind() fills them, so one
    // row can serve many people in turn.
    explicit PersonRow(QWidget* parent) : ListRow(QString(), QString(), QString(), parent)
    {
        const ColorScheme& s = Theme::scheme();
        // The names, department and year take the title's place.
        titleLabel()->hide();
        auto* leading = new QWidget(this);
        auto* layout = new QHBoxLayout(leading);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // An empty 32 by 32 square (twice the radius of 16) that holds the avatar's place in the
        // layout; paintEvent() draws into it. The layout owns it once added.
        avatarSlot = new QSpacerItem(2 * kAvatarRadius, 2 * kAvatarRadius, QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout->addItem(avatarSlot);
        layout->addSpacing(6);
        name = singleLine(leading);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        layout->addWidget(name);
        team = singleLine(leading);
        layout->addWidget(team);
        year = singleLine(leading, s.outline);
        layout->addWidget(year);
        layout->addStretch(1);
        setLeadingWidget(leading);
        // Gives the spare width to the leading part, so the date and button sit at the far edge;
        // the stretch inside that part keeps the labels packed beside the avatar. The cast relies
        // on ListRow using a box layout.
        static_cast<QBoxLayout*>(QWidget::layout())->setStretchFactor(leading, 1);
        this->leading = leading;

        auto* trailing = new QWidget(this);
        auto* end = new QHBoxLayout(trailing);
        end->setContentsMargins(0, 0, 0, 0);
        end->setSpacing(4);
        date = singleLine(trailing);
        end->addWidget(date);
        remove = new IconButton(QStringLiteral("close"), QStringLiteral("Retirer"), trailing);
        end->addWidget(remove);
        setTrailingWidget(trailing);
        // The compact rows of the editor's column.
        QWidget::layout()->setContentsMargins(0, 6, 0, 6);
    }

    // Repaints the avatar's square alone, as the texts do not depend on the picture.
    void setAvatar(const QPixmap& pixmap)
    {
        avatar = pixmap;
        update(avatarRect());
    }

    // The spacer's geometry is relative to `leading`, while painting uses the row's coordinates,
    // hence the shift: a slot at (0, 4) in a `leading` placed at (0, 6) is painted at (0, 10).
    QRect avatarRect() const
    {
        return avatarSlot->geometry().translated(leading->pos());
    }

    // False while the widget is kept for reuse; boundPosition() then gives -1 and its buttons do
    // nothing.
    bool bound = false;
    std::optional<QString> photoPath;
    // True when the avatar is final for now, so requestPhotos() passes the row over: it has no
    // photo, its photo or fallback letter is set, or it is bound to nobody.
    bool photoShown = false;
    QPixmap avatar;
    QSpacerItem* avatarSlot;
    QWidget* leading;
    QLabel* name;
    QLabel* team;
    QLabel* year;
    QLabel* date;
    IconButton* remove;

protected:
    // The base row is painted first, so the avatar lies on top of its background. A released row
    // has a null pixmap and stops there.
    void paintEvent(QPaintEvent* event) override
    {
        ListRow::paintEvent(event);
        if (avatar.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(avatarRect(), avatar);
    }
};

BirthdayPeopleView::BirthdayPeopleView(BirthdayPeopleModel* model, QWidget* parent)
    : LazyRowList(parent), model_(model), photos_(kPhotoCacheEntries)
{
    setSource(this);
    setRecycling(true);
    setRowNavigation(true);
    setAccessibleName(QStringLiteral("Personnes"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    placeholder_ = BirthdayAvatar::placeholder(kAvatarRadius);

    // Every row has the height of one made for a sample person.
    {
        // A parentless row on the stack, measured and destroyed with this block. Its result
        // becomes the fixed height in makePersonRow(), so the estimate given to the base list
        // agrees with the real rows.
        PersonRow sample(nullptr);
        sample.name->setText(QStringLiteral("Ninon"));
        sample.team->setText(QStringLiteral(" · Atelier"));
        sample.date->setText(QStringLiteral("7 nov."));
        rowHeight_ = std::max(sample.sizeHint().height(), sample.minimumHeight());
    }

    connect(model_, &QAbstractItemModel::modelReset, this, &BirthdayPeopleView::renumber);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &BirthdayPeopleView::renumber);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &BirthdayPeopleView::onRowsInserted);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &BirthdayPeopleView::onRowsRemoved);
    connect(model_, &QAbstractItemModel::rowsMoved, this, &BirthdayPeopleView::onRowsMoved);
    connect(model_, &QAbstractItemModel::dataChanged, this, &BirthdayPeopleView::onDataChanged);
    // Signals only report later changes, so people already in the model get their keys here.
    renumber();
}

BirthdayPeopleView::~BirthdayPeopleView() = default;

// Since nextId_ keeps counting, a key from the previous list does not come back and no old row is
// taken for a new person. With 3 people and nextId_ at 10, the keys are 10, 11 and 12.
void BirthdayPeopleView::renumber()
{
    // A new list: every person gets a key of its own.
    const int n = model_->rowCount();
    ids_.resize(n);
    for (int row = 0; row < n; ++row)
        ids_[row] = nextId_++;
    reset();
}

void BirthdayPeopleView::onRowsInserted(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    const int count = last - first + 1;
    // Makes room with placeholder zeros, then gives the new rows fresh keys; the keys after them
    // shift along unchanged. ids_ is updated before insertRows(), since rowCount() and rowKey()
    // read it.
    ids_.insert(first, count, 0);
    for (int row = first; row <= last; ++row)
        ids_[row] = nextId_++;
    insertRows(first, count);
}

void BirthdayPeopleView::onRowsRemoved(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    ids_.remove(first, last - first + 1);
    removeRows(first, last - first + 1);
}

// Moves the keys with their people, so a moved person keeps its identity. Moving row 2 down to
// position 5 arrives as start 2 and row 6, which gives to = 6 - 1 = 5; moving row 5 up to 2
// arrives as row 2 and needs no correction.
void BirthdayPeopleView::onRowsMoved(const QModelIndex& parent, int start, int end, const QModelIndex& destination,
                                     int row)
{
    if (parent.isValid() || destination.isValid())
        return;
    const int count = end - start + 1;
    // `row` counts the rows before the move; `to` after it.
    const int to = row > start ? row - count : row;
    if (count == 1) {
        ids_.move(start, to);
    } else {
        // A block is lifted out and put back at `to`, which already counts positions without it.
        const QList<quint64> moved = ids_.mid(start, count);
        ids_.remove(start, count);
        ids_.insert(to, count, 0);
        std::copy(moved.cbegin(), moved.cend(), ids_.begin() + to);
    }
    moveRows(start, count, to);
}

void BirthdayPeopleView::onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (topLeft.parent().isValid())
        return;
    // Both ends of the model's range are included, so a change of row 3 alone gives a count of 1.
    changeRows(topLeft.row(), bottomRight.row() - topLeft.row() + 1);
}

QList<ListRow*> BirthdayPeopleView::rows() const
{
    QList<ListRow*> list;
    // The cast holds because buildRow() makes nothing but PersonRow widgets.
    for (QWidget* row : builtRows())
        list.append(static_cast<PersonRow*>(row));
    return list;
}

ListRow* BirthdayPeopleView::personRow(qsizetype position) const
{
    return static_cast<PersonRow*>(rowWidget(int(position)));
}

IconButton* BirthdayPeopleView::removeButtonOf(ListRow* row)
{
    return row ? static_cast<PersonRow*>(row)->remove : nullptr;
}

QPixmap BirthdayPeopleView::avatarOf(ListRow* row)
{
    return row ? static_cast<PersonRow*>(row)->avatar : QPixmap();
}

ListRow* BirthdayPeopleView::showRow(qsizetype position)
{
    // Scrolls first, because personRow() finds a row only once it has been made.
    ensureRowVisible(int(position));
    return personRow(position);
}

int BirthdayPeopleView::rowCount() const
{
    return int(ids_.size());
}

// The key follows the person and not the position. Base 36 keeps it short: 35 gives "z" and 36
// gives "10".
QString BirthdayPeopleView::rowKey(int row) const
{
    return QString::number(ids_.at(row), 36);
}

// Joins what the row displays with its photo path, so a change to either gives another signature.
// The null character keeps the two parts from running together.
QString BirthdayPeopleView::rowSignature(int row) const
{
    const QModelIndex index = model_->index(row);
    return index.data(Qt::DisplayRole).toString() + QChar(0)
        + index.data(BirthdayPeopleModel::PhotoPathRole).toString();
}

// The same for every row and width, as the labels do not wrap and makePersonRow() fixes the
// height.
int BirthdayPeopleView::estimatedRowHeight(int, int) const
{
    return rowHeight_;
}

QWidget* BirthdayPeopleView::buildRow(int row, QWidget* parent)
{
    PersonRow* widget = makePersonRow(parent);
    bind(widget, row);
    return widget;
}

// Refills the widget in place, whoever it showed before; bind() sets every field that depends on
// the person.
bool BirthdayPeopleView::updateRow(int row, QWidget* widget)
{
    bind(static_cast<PersonRow*>(widget), row);
    return true;
}

void BirthdayPeopleView::releaseRow(QWidget* widget)
{
    // Kept for another person, or about to go: it shows nobody.
    auto* row = static_cast<PersonRow*>(widget);
    row->bound = false;
    row->photoPath.reset();
    // Marks the empty row as settled, so that requestPhotos() skips it.
    row->photoShown = true;
    row->setAvatar(QPixmap());
    for (QLabel* label : {row->name, row->team, row->year, row->date})
        label->clear();
    row->setAccessibleName(QString());
    row->remove->setAccessibleDescription(QString());
}

// Asks the base list for the current position instead of storing one, which would go stale when
// rows are inserted or removed above.
int BirthdayPeopleView::boundPosition(const PersonRow* row) const
{
    return row->bound ? rowOfWidget(row) : -1;
}

BirthdayPeopleView::PersonRow* BirthdayPeopleView::makePersonRow(QWidget* parent)
{
    auto* row = new PersonRow(parent);
    ++made_;
    row->setFixedHeight(rowHeight_);
    row->remove->setProperty("focusKey", QStringLiteral("remove"));
    // The row's person is looked up when the button acts: rows above it may
    // have come or gone since it was bound.
    connect(row, &QAbstractButton::clicked, this, [this, row] {
        if (const int position = boundPosition(row); position >= 0)
            emit editRequested(position);
    });
    connect(row->remove, &QAbstractButton::clicked, this, [this, row] {
        if (const int position = boundPosition(row); position >= 0)
            emit removeRequested(position);
    });
    return row;
}

// Fills every person-dependent part, since the widget may still carry someone else's. Empty
// departments and missing years hide their label.
void BirthdayPeopleView::bind(PersonRow* row, int position)
{
    const QModelIndex index = model_->index(position);
    const QString name = index.data(BirthdayPeopleModel::NameRole).toString();
    const QString fullName = index.data(BirthdayPeopleModel::FullNameRole).toString();
    const QString team = index.data(BirthdayPeopleModel::TeamRole).toString();
    const QVariant year = index.data(BirthdayPeopleModel::YearRole);
    const QVariant photoPath = index.data(BirthdayPeopleModel::PhotoPathRole);
    row->bound = true;
    ++bound_;
    row->name->setText(fullName);
    row->team->setText(team.isEmpty() ? QString() : QStringLiteral(" · ") + team);
    row->team->setVisible(!team.isEmpty());
    row->year->setText(year.isValid() ? QStringLiteral(" · ") + QString::number(year.toInt()) : QString());
    row->year->setVisible(year.isValid());
    row->date->setText(index.data(BirthdayPeopleModel::DateRole).toString());
    row->setAccessibleName(index.data(Qt::AccessibleTextRole).toString());
    // "Retirer" says whom it removes.
    row->remove->setAccessibleDescription(fullName);
    row->photoPath = photoPath.isValid() ? std::optional(photoPath.toString()) : std::nullopt;
    row->setAvatar(avatarFor(name, row->photoPath));
    // Without a photo the letter is already final; with one, the row is settled only if the cache
    // holds it, otherwise it shows the placeholder.
    row->photoShown = !row->photoPath || photos_.contains(*row->photoPath);
    // Its photo is decoded now that the row comes into view, as loads allow
    // (the others once a load ends).
    if (!row->photoShown && loading_.size() < kPhotoLoads && !loading_.contains(*row->photoPath)) {
        loading_.insert(*row->photoPath);
        loadPhoto(*row->photoPath);
    }
}

// Gives a picture at once, without decoding a photo: the cached photo, the placeholder while it is
// missing, or a letter shared by the people having the same one.
QPixmap BirthdayPeopleView::avatarFor(const QString& name, const std::optional<QString>& photoPath)
{
    if (photoPath) {
        // The cache owns this pixmap and may drop it on a later insert, so a copy is returned and
        // the pointer is not kept.
        if (const QPixmap* photo = photos_.object(*photoPath))
            return *photo;
        return placeholder_;
    }
    const QString letter = BirthdayAvatar::letterOf(name);
    auto found = letters_.constFind(letter);
    if (found == letters_.cend()) {
        if (letters_.size() >= 256)  // first names in many scripts: kept bounded
            letters_.clear();
        found = letters_.insert(letter, BirthdayAvatar::pixmap(std::nullopt, name, kAvatarRadius));
    }
    return *found;
}

// Fills free loading slots from the rows now built, so photos of rows scrolled away are not
// queued.
void BirthdayPeopleView::requestPhotos()
{
    for (QWidget* widget : builtRows()) {
        auto* row = static_cast<PersonRow*>(widget);
        if (loading_.size() >= kPhotoLoads)
            return;
        if (row->photoShown || !row->photoPath || loading_.contains(*row->photoPath))
            continue;
        // Another load may have cached this photo since the row was bound; it is then used without
        // a second decoding.
        if (photos_.contains(*row->photoPath)) {
            row->setAvatar(*photos_.object(*row->photoPath));
            row->photoShown = true;
            continue;
        }
        loading_.insert(*row->photoPath);
        loadPhoto(*row->photoPath);
    }
}

// Takes the path by value, as the coroutine outlives the caller's reference. The caller has
// already put it in loading_, which both limits the loads and prevents decoding one path twice at
// once.
QCoro::Task<void> BirthdayPeopleView::loadPhoto(QString path)
{
    QPointer<BirthdayPeopleView> self(this);
    auto decoding = runInBackground([path] { return BirthdayAvatar::photo(path, kAvatarRadius); });
    // The worker produces a QImage; the conversion to QPixmap waits until after this point, as
    // pixmaps belong to the window's thread. The view may be destroyed meanwhile, hence the check
    // of `self` before any member is used.
    const QImage picture = co_await std::move(decoding);
    if (!self)
        co_return;
    loading_.remove(path);
    ++decoded_;
    // A photo that cannot be read shows the letter, as without a photo.
    QPixmap shown;
    // Rows are searched again after the wait, because widgets may have been rebound. Several rows
    // with this path share one pixmap, made for the first match.
    for (QWidget* widget : builtRows()) {
        auto* row = static_cast<PersonRow*>(widget);
        if (row->photoPath != path)
            continue;
        if (shown.isNull()) {
            shown = picture.isNull() ? BirthdayAvatar::pixmap(std::nullopt, row->name->text(), kAvatarRadius)
                                     : QPixmap::fromImage(picture);
        }
        row->setAvatar(shown);
        row->photoShown = true;
    }
    // With no row left showing the path, a readable picture is still cached for later, while an
    // unreadable one is not. The cache takes ownership, and at the default cost of 1 it holds up
    // to kPhotoCacheEntries pixmaps.
    if (!shown.isNull())
        photos_.insert(path, new QPixmap(shown));
    else if (!picture.isNull())
        photos_.insert(path, new QPixmap(QPixmap::fromImage(picture)));
    // The slot was freed above, so a waiting row can start its load now.
    requestPhotos();
}
