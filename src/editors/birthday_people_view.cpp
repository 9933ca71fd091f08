#include "editors/birthday_people_view.h"

#include "editors/birthday_avatar.h"
#include "editors/birthday_people_model.h"
#include "platform/background_work.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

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
class BirthdayPeopleView::PersonRow : public ListRow {
public:
    explicit PersonRow(QWidget* parent) : ListRow(QString(), QString(), QString(), parent)
    {
        const ColorScheme& s = Theme::scheme();
        auto* leading = new QWidget(this);
        auto* layout = new QHBoxLayout(leading);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        avatar = new QLabel(leading);
        avatar->setFixedSize(2 * kAvatarRadius, 2 * kAvatarRadius);
        layout->addWidget(avatar);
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
        setLeadingWidget(leading);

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

    qsizetype position = -1;
    std::optional<QString> photoPath;
    bool photoShown = false;
    QLabel* avatar;
    QLabel* name;
    QLabel* team;
    QLabel* year;
    QLabel* date;
    IconButton* remove;
};

BirthdayPeopleView::BirthdayPeopleView(BirthdayPeopleModel* model, QScrollArea* scroller, QWidget* parent)
    : QWidget(parent), model_(model), scroller_(scroller), photos_(kPhotoCacheEntries)
{
    setAccessibleName(QStringLiteral("Personnes"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    placeholder_ = BirthdayAvatar::placeholder(kAvatarRadius);

    // Every row has the height of one made for a sample person.
    PersonRow* sample = takeRow();
    sample->name->setText(QStringLiteral("Ninon"));
    sample->team->setText(QStringLiteral(" · Atelier"));
    sample->date->setText(QStringLiteral("7 nov."));
    rowHeight_ = std::max(sample->sizeHint().height(), sample->minimumHeight());
    setAside(sample);
    setFixedHeight(0);

    connect(model_, &QAbstractItemModel::modelReset, this, &BirthdayPeopleView::onReset);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &BirthdayPeopleView::onReset);
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { onInserted(first, last); });
    connect(model_, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { onRemoved(first, last); });
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) { onChanged(from.row(), to.row()); });
    if (scroller_) {
        connect(scroller_->verticalScrollBar(), &QScrollBar::valueChanged, this, &BirthdayPeopleView::fillWindow);
        scroller_->viewport()->installEventFilter(this);
    }
    onReset();
}

BirthdayPeopleView::~BirthdayPeopleView() = default;

void BirthdayPeopleView::setFocusAnchor(QWidget* before)
{
    anchor_ = before;
    chainFocus();
}

QList<ListRow*> BirthdayPeopleView::rows() const
{
    QList<ListRow*> list;
    list.reserve(shown_.size());
    for (PersonRow* row : shown_)
        list.append(row);
    return list;
}

ListRow* BirthdayPeopleView::rowAt(qsizetype position) const
{
    return shown_.value(position, nullptr);
}

qsizetype BirthdayPeopleView::positionOf(const QWidget* row) const
{
    for (auto it = shown_.cbegin(); it != shown_.cend(); ++it) {
        if (it.value() == row)
            return it.key();
    }
    return -1;
}

IconButton* BirthdayPeopleView::removeButtonOf(ListRow* row)
{
    return row ? static_cast<PersonRow*>(row)->remove : nullptr;
}

ListRow* BirthdayPeopleView::showRow(qsizetype position)
{
    if (position < 0 || position >= model_->size())
        return nullptr;
    if (scroller_ && scroller_->widget() && scroller_->widget()->isAncestorOf(this)) {
        const QPoint top = mapTo(scroller_->widget(), QPoint(0, int(position) * rowHeight_));
        scroller_->ensureVisible(top.x(), top.y() + rowHeight_ / 2, 0, rowHeight_ / 2 + 8);
    }
    fillWindow();
    if (PersonRow* row = shown_.value(position, nullptr))
        return row;
    // Out of any view (the column is not shown): made all the same.
    PersonRow* row = takeRow();
    bind(row, position);
    shown_.insert(position, row);
    place(row);
    row->show();
    chainFocus();
    return row;
}

bool BirthdayPeopleView::eventFilter(QObject* watched, QEvent* event)
{
    if (scroller_ && watched == scroller_->viewport()) {
        if (event->type() == QEvent::Resize)
            fillWindow();
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        for (PersonRow* row : std::as_const(shown_)) {
            if (watched == row || watched == row->remove)
                return moveFocus(row, watched == row->remove, key);
        }
    }
    return false;
}

void BirthdayPeopleView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (PersonRow* row : std::as_const(shown_))
        place(row);
    fillWindow();
}

void BirthdayPeopleView::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    fillWindow();
}

void BirthdayPeopleView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fillWindow();
}

void BirthdayPeopleView::onReset()
{
    PersonRow* focused = focusedRow();
    for (PersonRow* row : std::as_const(shown_)) {
        if (row != focused)
            setAside(row);
    }
    shown_.clear();
    setFixedHeight(int(model_->size()) * rowHeight_);
    if (focused)
        keepFocus(focused, focused->position);
    fillWindow();
}

void BirthdayPeopleView::onInserted(int first, int last)
{
    const qsizetype count = last - first + 1;
    QMap<qsizetype, PersonRow*> moved;
    for (auto it = shown_.cbegin(); it != shown_.cend(); ++it) {
        PersonRow* row = it.value();
        if (it.key() >= first) {
            row->position = it.key() + count;
            place(row);
        }
        moved.insert(row->position, row);
    }
    shown_ = std::move(moved);
    setFixedHeight(int(model_->size()) * rowHeight_);
    fillWindow();
}

void BirthdayPeopleView::onRemoved(int first, int last)
{
    const qsizetype count = last - first + 1;
    PersonRow* focused = focusedRow();
    bool focusedGone = false;
    QMap<qsizetype, PersonRow*> kept;
    for (auto it = shown_.cbegin(); it != shown_.cend(); ++it) {
        PersonRow* row = it.value();
        if (it.key() > last) {
            row->position = it.key() - count;
            place(row);
        } else if (it.key() >= first) {
            if (row == focused)
                focusedGone = true;
            else
                setAside(row);
            continue;
        }
        kept.insert(row->position, row);
    }
    shown_ = std::move(kept);
    setFixedHeight(int(model_->size()) * rowHeight_);
    if (focusedGone)
        keepFocus(focused, first);
    fillWindow();
}

void BirthdayPeopleView::onChanged(int first, int last)
{
    for (auto it = shown_.lowerBound(first); it != shown_.end() && it.key() <= last; ++it)
        bind(it.value(), it.key());
}

void BirthdayPeopleView::keepFocus(PersonRow* focused, qsizetype position)
{
    if (model_->isEmpty()) {
        // Nothing left to hold the focus: it moves on past the list.
        setAside(focused);
        return;
    }
    position = std::clamp<qsizetype>(position, 0, model_->size() - 1);
    if (PersonRow* there = shown_.value(position, nullptr); there && there != focused)
        setAside(there);
    bind(focused, position);
    shown_.insert(position, focused);
    place(focused);
}

std::pair<qsizetype, qsizetype> BirthdayPeopleView::windowRange() const
{
    const qsizetype count = model_->size();
    if (count == 0 || !isVisible())
        return {0, -1};
    QRect seen;
    if (scroller_)
        seen = QRect(mapFrom(scroller_->viewport(), QPoint(0, 0)), scroller_->viewport()->size());
    else
        seen = QRect(QPoint(0, 0), window()->size());
    const int top = std::max(0, seen.top());
    const int bottom = std::min(height() - 1, seen.bottom());
    if (bottom < top)
        return {0, -1};
    const qsizetype first = std::max<qsizetype>(0, top / rowHeight_ - kOverscanRows);
    const qsizetype lastRow = std::min<qsizetype>(count - 1, bottom / rowHeight_ + kOverscanRows);
    return {first, lastRow};
}

void BirthdayPeopleView::fillWindow()
{
    const auto [first, last] = windowRange();
    PersonRow* focused = focusedRow();
    bool changed = false;
    for (auto it = shown_.begin(); it != shown_.end();) {
        if ((it.key() < first || it.key() > last) && it.value() != focused) {
            setAside(it.value());
            it = shown_.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    for (qsizetype position = first; position <= last; ++position) {
        if (shown_.contains(position))
            continue;
        PersonRow* row = takeRow();
        bind(row, position);
        shown_.insert(position, row);
        place(row);
        row->show();
        changed = true;
    }
    if (changed)
        chainFocus();
    requestPhotos();
}

BirthdayPeopleView::PersonRow* BirthdayPeopleView::takeRow()
{
    if (!spare_.isEmpty())
        return spare_.takeLast();
    auto* row = new PersonRow(this);
    ++made_;
    row->hide();
    row->installEventFilter(this);
    row->remove->installEventFilter(this);
    connect(row, &QAbstractButton::clicked, this, [this, row] {
        if (row->position >= 0)
            emit editRequested(row->position);
    });
    connect(row->remove, &QAbstractButton::clicked, this, [this, row] {
        if (row->position >= 0)
            emit removeRequested(row->position);
    });
    return row;
}

void BirthdayPeopleView::setAside(PersonRow* row)
{
    row->hide();
    row->position = -1;
    spare_.append(row);
}

void BirthdayPeopleView::bind(PersonRow* row, qsizetype position)
{
    const BirthdayEntry& person = model_->people()[position];
    row->position = position;
    row->name->setText(person.fullName());
    row->team->setText(person.team.isEmpty() ? QString() : QStringLiteral(" · ") + person.team);
    row->team->setVisible(!person.team.isEmpty());
    row->year->setText(person.year ? QStringLiteral(" · ") + QString::number(*person.year) : QString());
    row->year->setVisible(person.year.has_value());
    const QString date = model_->data(model_->index(int(position)), BirthdayPeopleModel::DateRole).toString();
    row->date->setText(date);
    row->setAccessibleName(BirthdayPeopleModel::describe(person));
    row->remove->setAccessibleDescription(person.fullName());
    row->photoPath = person.photoPath;
    row->avatar->setPixmap(avatarFor(position));
    row->photoShown = !person.photoPath || photos_.contains(*person.photoPath);
}

void BirthdayPeopleView::place(PersonRow* row)
{
    row->setGeometry(0, int(row->position) * rowHeight_, width(), rowHeight_);
}

void BirthdayPeopleView::chainFocus()
{
    if (!anchor_)
        return;
    QWidget* previous = anchor_;
    for (PersonRow* row : std::as_const(shown_)) {
        setTabOrder(previous, row);
        setTabOrder(row, row->remove);
        previous = row->remove;
    }
}

BirthdayPeopleView::PersonRow* BirthdayPeopleView::focusedRow() const
{
    // The window's focus, whether the window is active or not.
    const QWidget* focus = window()->focusWidget();
    if (!focus || !isAncestorOf(focus))
        return nullptr;
    for (PersonRow* row : shown_) {
        if (row == focus || row->isAncestorOf(focus))
            return row;
    }
    return nullptr;
}

bool BirthdayPeopleView::moveFocus(PersonRow* from, bool onRemove, int key)
{
    const qsizetype count = model_->size();
    const int page = std::max(1, (scroller_ ? scroller_->viewport()->height() : height()) / rowHeight_ - 1);
    qsizetype target = from->position;
    switch (key) {
    case Qt::Key_Up:
        target -= 1;
        break;
    case Qt::Key_Down:
        target += 1;
        break;
    case Qt::Key_PageUp:
        target -= page;
        break;
    case Qt::Key_PageDown:
        target += page;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = count - 1;
        break;
    default:
        return false;
    }
    target = std::clamp<qsizetype>(target, 0, count - 1);
    if (target != from->position) {
        auto* row = static_cast<PersonRow*>(showRow(target));
        if (row) {
            QWidget* control = onRemove ? static_cast<QWidget*>(row->remove) : row;
            control->setFocus(Qt::OtherFocusReason);
        }
    }
    return true;
}

QPixmap BirthdayPeopleView::avatarFor(qsizetype position)
{
    const BirthdayEntry& person = model_->people()[position];
    if (person.photoPath) {
        if (const QPixmap* photo = photos_.object(*person.photoPath))
            return *photo;
        return placeholder_;
    }
    const QString letter = BirthdayAvatar::letterOf(person.name);
    auto found = letters_.constFind(letter);
    if (found == letters_.cend()) {
        if (letters_.size() >= 256)  // first names in many scripts: kept bounded
            letters_.clear();
        found = letters_.insert(letter, BirthdayAvatar::pixmap(std::nullopt, person.name, kAvatarRadius));
    }
    return *found;
}

void BirthdayPeopleView::requestPhotos()
{
    for (PersonRow* row : std::as_const(shown_)) {
        if (loading_.size() >= kPhotoLoads)
            return;
        if (row->photoShown || !row->photoPath || loading_.contains(*row->photoPath))
            continue;
        if (photos_.contains(*row->photoPath)) {
            row->avatar->setPixmap(*photos_.object(*row->photoPath));
            row->photoShown = true;
            continue;
        }
        loading_.insert(*row->photoPath);
        loadPhoto(*row->photoPath);
    }
}

QCoro::Task<void> BirthdayPeopleView::loadPhoto(QString path)
{
    QPointer<BirthdayPeopleView> self(this);
    auto decoding = runInBackground([path] { return BirthdayAvatar::photo(path, kAvatarRadius); });
    const QImage picture = co_await std::move(decoding);
    if (!self)
        co_return;
    loading_.remove(path);
    ++decoded_;
    // A photo that cannot be read shows the letter, as without a photo.
    QPixmap shown;
    for (PersonRow* row : std::as_const(shown_)) {
        if (row->photoPath != path)
            continue;
        if (shown.isNull()) {
            shown = picture.isNull() ? BirthdayAvatar::pixmap(std::nullopt, row->name->text(), kAvatarRadius)
                                     : QPixmap::fromImage(picture);
        }
        row->avatar->setPixmap(shown);
        row->photoShown = true;
    }
    if (!shown.isNull())
        photos_.insert(path, new QPixmap(shown));
    else if (!picture.isNull())
        photos_.insert(path, new QPixmap(QPixmap::fromImage(picture)));
    requestPhotos();
}
