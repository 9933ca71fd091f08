#include "ui/lazy_row_list.h"

#include "ui/retire_widget.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>

#include <algorithm>

namespace {

// Row widgets kept hidden for other rows: what a few screenfuls hold.
constexpr int kSpareRows = 64;

}  // namespace

LazyRowList::LazyRowList(Source* source, QWidget* parent) : QWidget(parent), source_(source)
{
    later_.setSingleShot(true);
    later_.setInterval(0);
    connect(&later_, &QTimer::timeout, this, &LazyRowList::fill);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(0);
}

LazyRowList::~LazyRowList() = default;

void LazyRowList::setRecycling(bool on)
{
    recycling_ = on;
    if (!on) {
        for (QWidget* widget : std::as_const(spare_))
            retireWidget(widget);
        spare_.clear();
    }
}

void LazyRowList::setRowNavigation(bool on)
{
    navigation_ = on;
    QList<QWidget*> rows = spare_;
    for (const Built& b : std::as_const(built_))
        rows.append(b.widget);
    for (QWidget* row : std::as_const(rows)) {
        for (QWidget* control : focusableControls(row)) {
            if (on)
                control->installEventFilter(this);
            else
                control->removeEventFilter(this);
        }
    }
}

void LazyRowList::setRowSpacing(int spacing)
{
    spacing_ = std::max(0, spacing);
    relayout();
    fill();
}

void LazyRowList::makeAllRows()
{
    makeAll_ = true;
    fill();
}

void LazyRowList::setTabAnchor(QWidget* before)
{
    tabAnchor_ = before;
    chainTabOrder();
}

int LazyRowList::rowOfWidget(const QWidget* widget) const
{
    for (const Built& b : built_) {
        if (b.widget == widget)
            return b.row;
    }
    return -1;
}

QSize LazyRowList::sizeHint() const
{
    return {0, total_};
}

QSize LazyRowList::minimumSizeHint() const
{
    return {0, total_};
}

QRect LazyRowList::rowRect(int row) const
{
    if (row < 0 || row >= tops_.size())
        return {};
    return {contentsMargins().left(), tops_.at(row), rowWidth(), heights_.at(row)};
}

int LazyRowList::rowAt(int y) const
{
    if (tops_.isEmpty() || y < 0 || y >= total_)
        return -1;
    const auto after = std::upper_bound(tops_.cbegin(), tops_.cend(), y);
    return std::max(0, int(after - tops_.cbegin()) - 1);
}

QWidget* LazyRowList::rowWidget(int row) const
{
    if (row < 0 || row >= keys_.size())
        return nullptr;
    const auto found = built_.constFind(keys_.at(row));
    return found == built_.cend() ? nullptr : found->widget;
}

QList<QWidget*> LazyRowList::builtRows() const
{
    QList<std::pair<int, QWidget*>> rows;
    for (const Built& b : built_)
        rows.append({b.row, b.widget});
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QWidget*> out;
    for (const auto& [row, widget] : rows)
        out.append(widget);
    return out;
}

QWidget* LazyRowList::focusedRow(QString* focusKey) const
{
    QWidget* focused = window()->focusWidget();
    if (!focused || !isAncestorOf(focused))
        return nullptr;
    if (focusKey)
        *focusKey = focused->property("focusKey").toString();
    QWidget* row = focused;
    while (row->parentWidget() != this)
        row = row->parentWidget();
    return row;
}

void LazyRowList::reset()
{
    QString focusKey;
    QWidget* focusRow = focusedRow(&focusKey);
    QString focusOldKey;
    int focusOldRow = -1;
    for (auto it = built_.cbegin(); focusRow && it != built_.cend(); ++it) {
        if (it->widget == focusRow) {
            focusOldKey = it.key();
            focusOldRow = it->row;
        }
    }
    captureAnchor();

    const int n = source_->rowCount();
    keys_.clear();
    index_.clear();
    keys_.reserve(n);
    index_.reserve(n);
    for (int row = 0; row < n; ++row) {
        keys_.append(source_->rowKey(row));
        index_.insert(keys_.constLast(), row);
    }

    if (recycling_ && focusRow && !focusOldKey.isEmpty() && !index_.contains(focusOldKey) && n > 0)
        keepFocusedWidget(focusRow, focusOldKey, focusOldRow);

    QList<QString> stale;
    for (auto it = built_.begin(); it != built_.end(); ++it) {
        const int row = index_.value(it.key(), -1);
        if (row >= 0 && source_->rowSignature(row) == it->signature) {
            it->row = row;
        } else if (row >= 0 && source_->updateRow(row, it->widget)) {
            it->row = row;
            it->signature = source_->rowSignature(row);
            measured_.insert(it.key(), measure(it->widget));
        } else {
            stale.append(it.key());
        }
    }
    for (const QString& key : std::as_const(stale)) {
        if (built_.value(key).widget == focusRow && index_.contains(key) && !focusKey.isEmpty()) {
            restoreRow_ = key;
            restoreKey_ = focusKey;
        }
        measured_.remove(key);
        retire(key);
    }
    tabOrderStale_ = true;

    const int width = rowWidth();
    heights_.resize(n);
    for (int row = 0; row < n; ++row) {
        const auto found = measured_.constFind(keys_.at(row));
        heights_[row] = found != measured_.cend() ? *found : source_->estimatedRowHeight(row, width);
    }
    relayout();
    fill();

    if (!restoreRow_.isEmpty()) {
        const int row = index_.value(restoreRow_, -1);
        if (row >= 0 && !rowWidget(row))
            ensureRowVisible(row);
        if (QWidget* widget = rowWidget(row)) {
            QList<QWidget*> controls{widget};
            controls += widget->findChildren<QWidget*>();
            for (QWidget* control : std::as_const(controls)) {
                if (control->property("focusKey").toString() == restoreKey_) {
                    control->setFocus();
                    break;
                }
            }
        }
        restoreRow_.clear();
        restoreKey_.clear();
    } else if (focusRow && area_ && rowOfWidget(focusRow) >= 0) {
        // The focused row stays: it stays in view. (When it went, the view
        // does not follow wherever the focus went.)
        if (QWidget* focused = window()->focusWidget())
            area_->ensureWidgetVisible(focused, 0, 8);
    }
}

void LazyRowList::insertRows(int first, int count)
{
    Q_UNUSED(first) Q_UNUSED(count)
    reset();
}

void LazyRowList::removeRows(int first, int count)
{
    Q_UNUSED(first) Q_UNUSED(count)
    reset();
}

void LazyRowList::moveRows(int from, int count, int to)
{
    Q_UNUSED(from) Q_UNUSED(count) Q_UNUSED(to)
    reset();
}

void LazyRowList::changeRows(int first, int count)
{
    Q_UNUSED(first) Q_UNUSED(count)
    reset();
}

bool LazyRowList::isRowInView(int row) const
{
    QWidget* widget = rowWidget(row);
    if (!widget || !area_)
        return widget != nullptr;
    const int viewTop = mapFrom(area_->viewport(), QPoint(0, 0)).y();
    const int viewBottom = viewTop + area_->viewport()->height();
    return tops_.at(row) < viewBottom && tops_.at(row) + heights_.at(row) > viewTop;
}

void LazyRowList::keepFocusedWidget(QWidget* focusRow, const QString& oldKey, int oldRow)
{
    const QString target = keys_.at(std::clamp(oldRow, 0, int(keys_.size()) - 1));
    if (built_.contains(target))
        retire(target);
    Built kept = built_.take(oldKey);
    kept.signature.clear();  // brought up to date below
    built_.insert(target, kept);
    measured_.remove(oldKey);
    Q_UNUSED(focusRow)
}

void LazyRowList::captureAnchor()
{
    anchorKey_.clear();
    anchorDelta_ = 0;
    if (!area_)
        return;
    const int top = mapFrom(area_->viewport(), QPoint(0, 0)).y();
    const int row = rowAt(top);
    if (top <= 0 || row < 0 || row >= keys_.size())
        return;
    anchorKey_ = keys_.at(row);
    anchorDelta_ = top - tops_.at(row);
}

void LazyRowList::applyAnchor()
{
    if (anchorKey_.isEmpty() || !area_)
        return;
    const int row = index_.value(anchorKey_, -1);
    if (row < 0) {
        anchorKey_.clear();
        return;
    }
    const int top = mapFrom(area_->viewport(), QPoint(0, 0)).y();
    const int wanted = tops_.at(row) + anchorDelta_;
    if (wanted == top)
        return;
    QScrollBar* bar = area_->verticalScrollBar();
    adjusting_ = true;
    bar->setValue(bar->value() + wanted - top);
    adjusting_ = false;
}

void LazyRowList::relayout()
{
    const int n = int(heights_.size());
    tops_.resize(n);
    const QMargins margins = contentsMargins();
    int y = margins.top();
    for (int row = 0; row < n; ++row) {
        tops_[row] = y;
        y += heights_.at(row) + (row + 1 < n ? spacing_ : 0);
    }
    y += margins.bottom();
    if (y != total_) {
        total_ = y;
        setFixedHeight(total_);
        updateGeometry();
    }
    const int width = rowWidth();
    for (const Built& b : std::as_const(built_))
        b.widget->setGeometry(margins.left(), tops_.at(b.row), width, heights_.at(b.row));
    applyAnchor();
}

std::pair<int, int> LazyRowList::wantedRange() const
{
    if (!area_ || makeAll_)
        return {0, total_};
    const QWidget* viewport = area_->viewport();
    const int top = mapFrom(viewport, QPoint(0, 0)).y();
    return {top - kOverscan, top + viewport->height() + kOverscan};
}

int LazyRowList::measure(QWidget* row) const
{
    const int width = rowWidth();
    const int hinted = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
    return std::clamp(std::max(hinted, row->minimumSizeHint().height()), row->minimumHeight(), row->maximumHeight());
}

void LazyRowList::retire(const QString& key)
{
    const auto found = built_.find(key);
    if (found == built_.end())
        return;
    QWidget* widget = found->widget;
    const QWidget* focus = window()->focusWidget();
    const bool holdsFocus = focus && (focus == widget || widget->isAncestorOf(focus));
    source_->releaseRow(widget);
    if (recycling_ && spare_.size() < kSpareRows && !holdsFocus) {
        widget->hide();
        spare_.append(widget);
    } else {
        retireWidget(widget);
    }
    built_.erase(found);
    tabOrderStale_ = true;
}

void LazyRowList::fill()
{
    if (filling_) {
        refillNeeded_ = true;
        return;
    }
    if (!isVisible() && !makeAll_)
        return;  // made once shown
    filling_ = true;
    later_.stop();
    QElapsedTimer clock;
    clock.start();
    int madeNow = 0;
    bool unfinished = false;
    const int width = rowWidth();
    for (int pass = 0; pass < 16; ++pass) {
        unfinished = false;
        refillNeeded_ = false;
        const auto [top, bottom] = wantedRange();
        int first = rowAt(std::max(top, 0));
        int last = rowAt(std::min(bottom, total_ - 1));
        if (first < 0)
            first = top < 0 ? 0 : int(keys_.size());
        if (last < 0)
            last = bottom >= total_ ? int(keys_.size()) - 1 : -1;

        QWidget* focusRow = focusedRow(nullptr);
        QList<QString> away;
        for (auto it = built_.cbegin(); it != built_.cend(); ++it) {
            if ((it->row < first || it->row > last) && it->widget != focusRow)
                away.append(it.key());
        }
        for (const QString& key : std::as_const(away))
            retire(key);

        // The rows in view first, then those around them.
        QList<int> order;
        for (int row = first; row <= last && row < keys_.size(); ++row)
            order.append(row);
        if (budgetMs_ > 0 && area_ && !makeAll_) {
            const int viewTop = mapFrom(area_->viewport(), QPoint(0, 0)).y();
            const int viewBottom = viewTop + area_->viewport()->height();
            std::stable_partition(order.begin(), order.end(), [&](int row) {
                return tops_.at(row) < viewBottom && tops_.at(row) + heights_.at(row) > viewTop;
            });
        }
        bool moved = false;
        for (int row : std::as_const(order)) {
            const QString& key = keys_.at(row);
            if (built_.contains(key))
                continue;
            // As the budget allows (one row at least); the rest in the next turns.
            if (budgetMs_ > 0 && !makeAll_ && madeNow > 0 && clock.elapsed() >= budgetMs_) {
                unfinished = true;
                continue;
            }
            ++madeNow;
            QWidget* widget = makeRow(row);
            widget->setGeometry(contentsMargins().left(), tops_.at(row), width, heights_.at(row));
            widget->show();
            built_.insert(key, Built{widget, source_->rowSignature(row), row});
            tabOrderStale_ = true;
            const int height = measure(widget);
            measured_.insert(key, height);
            source_->rowMeasured(row, height);
            if (height != heights_.at(row)) {
                heights_[row] = height;
                moved = true;
            }
        }
        if (moved) {
            captureAnchor();  // from the places before the new measures
            relayout();
        }
        if (!moved && !refillNeeded_)
            break;
    }
    if (tabOrderStale_)
        chainTabOrder();
    filling_ = false;
    if (unfinished)
        later_.start();
}

QWidget* LazyRowList::makeRow(int row)
{
    while (!spare_.isEmpty()) {
        QWidget* widget = spare_.takeLast();
        if (source_->updateRow(row, widget))
            return widget;
        retireWidget(widget);
    }
    QWidget* widget = source_->buildRow(row, this);
    if (navigation_) {
        for (QWidget* control : focusableControls(widget))
            control->installEventFilter(this);
    }
    return widget;
}

QList<QWidget*> LazyRowList::focusableControls(QWidget* row)
{
    QList<QWidget*> controls;
    if (row->focusPolicy() & Qt::TabFocus)
        controls.append(row);
    for (QWidget* child : row->findChildren<QWidget*>()) {
        if ((child->focusPolicy() & Qt::TabFocus) && child->window() == row->window())
            controls.append(child);
    }
    return controls;
}

bool LazyRowList::navigate(QWidget* control, int key)
{
    QWidget* from = control;
    while (from && from->parentWidget() != this)
        from = from->parentWidget();
    const int row = from ? rowOfWidget(from) : -1;
    if (row < 0)
        return false;
    const int last = int(keys_.size()) - 1;
    // A page: the view's height less the row's, one row at least.
    const auto paged = [&](int direction) {
        const int viewHeight = area_ ? area_->viewport()->height() : height();
        const QRect rect = rowRect(row);
        const int y = direction > 0 ? rect.top() + viewHeight - rect.height() : rect.bottom() - viewHeight + rect.height();
        int target = rowAt(std::clamp(y, 0, std::max(0, total_ - 1)));
        if (target < 0)
            target = direction > 0 ? last : 0;
        return direction > 0 ? std::max(target, row + 1) : std::min(target, row - 1);
    };
    int target = row;
    switch (key) {
    case Qt::Key_Up: target = row - 1; break;
    case Qt::Key_Down: target = row + 1; break;
    case Qt::Key_PageUp: target = paged(-1); break;
    case Qt::Key_PageDown: target = paged(1); break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = last; break;
    default: return false;
    }
    target = std::clamp(target, 0, last);
    if (target == row)
        return true;
    const QString focusKey = control->property("focusKey").toString();
    const int place = int(focusableControls(from).indexOf(control));
    ensureRowVisible(target);
    QWidget* to = rowWidget(target);
    if (!to)
        return true;
    const QList<QWidget*> controls = focusableControls(to);
    QWidget* next = controls.value(std::max(place, 0), to);
    for (QWidget* c : controls) {
        if (!focusKey.isEmpty() && c->property("focusKey").toString() == focusKey)
            next = c;
    }
    next->setFocus(Qt::OtherFocusReason);
    return true;
}

void LazyRowList::chainTabOrder()
{
    tabOrderStale_ = false;
    // The focusable widget before the column in the window's chain.
    QWidget* previous = tabAnchor_;
    for (QWidget* w = previousInFocusChain(); !previous && w && w != this; w = w->previousInFocusChain()) {
        if (!isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus) {
            previous = w;
            break;
        }
    }
    for (QWidget* row : builtRows()) {
        QList<QWidget*> controls{row};
        controls += row->findChildren<QWidget*>();
        for (QWidget* control : std::as_const(controls)) {
            // Not the controls of a row's popups, which are windows of their own.
            if (!(control->focusPolicy() & Qt::TabFocus) || control->window() != window())
                continue;
            if (previous)
                QWidget::setTabOrder(previous, control);
            previous = control;
        }
    }
}

void LazyRowList::ensureRowVisible(int row)
{
    if (row < 0 || row >= keys_.size())
        return;
    if (area_) {
        const QRect rect = rowRect(row);
        if (QWidget* content = area_->widget(); content && (content == this || content->isAncestorOf(this))) {
            const QPoint centre = mapTo(content, rect.center());
            area_->ensureVisible(centre.x(), centre.y(), 0, rect.height() / 2 + 4);
        }
    }
    fill();
}

void LazyRowList::attachToScrollArea()
{
    QScrollArea* area = nullptr;
    for (QWidget* p = parentWidget(); p && !area; p = p->parentWidget())
        area = qobject_cast<QScrollArea*>(p);
    if (area == area_)
        return;
    if (area_) {
        area_->verticalScrollBar()->disconnect(this);
        area_->viewport()->removeEventFilter(this);
    }
    area_ = area;
    if (!area_)
        return;
    connect(area_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!adjusting_)
            anchorKey_.clear();
        fill();
    });
    connect(area_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        applyAnchor();
        fill();
    });
    area_->viewport()->installEventFilter(this);
}

bool LazyRowList::eventFilter(QObject* watched, QEvent* event)
{
    if (area_ && watched == area_->viewport() && event->type() == QEvent::Resize)
        fill();
    else if (navigation_ && event->type() == QEvent::KeyPress && watched->isWidgetType()
             && isAncestorOf(static_cast<QWidget*>(watched)))
        return navigate(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event)->key());
    return QWidget::eventFilter(watched, event);
}

bool LazyRowList::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // A made row's size changed.
        bool moved = false;
        for (Built& b : built_) {
            const int height = measure(b.widget);
            measured_.insert(keys_.at(b.row), height);
            if (height != heights_.at(b.row)) {
                heights_[b.row] = height;
                moved = true;
            }
        }
        if (moved) {
            relayout();
            fill();
        }
    } else if (event->type() == QEvent::ParentChange) {
        attachToScrollArea();
    }
    return QWidget::event(event);
}

void LazyRowList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    remeasure();
    fill();
}

void LazyRowList::setRowMargins(const QMargins& margins)
{
    setContentsMargins(margins);
    remeasure();
    fill();
}

int LazyRowList::rowWidth() const
{
    return std::max(1, width() - contentsMargins().left() - contentsMargins().right());
}

void LazyRowList::remeasure()
{
    if (rowWidth() != measuredWidth_) {
        measuredWidth_ = rowWidth();
        measured_.clear();
        captureAnchor();
        for (int row = 0; row < keys_.size(); ++row) {
            const auto found = built_.constFind(keys_.at(row));
            if (found != built_.cend()) {
                found->widget->resize(measuredWidth_, found->widget->height());
                heights_[row] = measure(found->widget);
                measured_.insert(keys_.at(row), heights_.at(row));
            } else {
                heights_[row] = source_->estimatedRowHeight(row, measuredWidth_);
            }
        }
        relayout();
    }
}

void LazyRowList::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    fill();
}

void LazyRowList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    attachToScrollArea();
    fill();
}

ScrollingRowList::ScrollingRowList(Make make, Update update, QWidget* parent)
    : QScrollArea(parent), make_(std::move(make)), update_(std::move(update))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    // The column is the scrolled widget itself, as wide as the view.
    column_ = new LazyRowList(static_cast<LazyRowList::Source*>(this));
    column_->setMakingBudget(12);
    setWidget(column_);
}

bool ScrollingRowList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize)
        column_->resize(viewport()->width(), column_->height());
    return QScrollArea::viewportEvent(event);
}

ScrollingRowList::~ScrollingRowList() = default;

void ScrollingRowList::setBottomBand(int height)
{
    setViewportMargins(0, 0, 0, std::max(0, height));
}

void ScrollingRowList::setHeightGuess(int height)
{
    heightGuess_ = std::max(1, height);
}

QString ScrollingRowList::uniqueKey(const QString& key, int row) const
{
    // A key met again still gets a row of its own.
    QString unique = key;
    for (int n = 0; keySet_.contains(unique); ++n)
        unique = key + QLatin1Char('#') + QString::number(row) + (n ? QLatin1Char('.') + QString::number(n) : QString());
    return unique;
}

void ScrollingRowList::setRows(const QList<QString>& keys)
{
    keys_.clear();
    keys_.reserve(keys.size());
    keySet_.clear();
    keySet_.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        keys_.append(uniqueKey(keys.at(i), i));
        keySet_.insert(keys_.constLast());
    }
    ++generation_;
    changes_.clear();
    column_->reset();
}

void ScrollingRowList::insertRows(int at, const QList<QString>& keys)
{
    at = std::clamp(at, 0, int(keys_.size()));
    if (keys.isEmpty())
        return;
    QList<QString> unique;
    unique.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        unique.append(uniqueKey(keys.at(i), at + i));
        keySet_.insert(unique.constLast());
    }
    keys_.insert(at, unique.size(), QString());
    std::copy(unique.cbegin(), unique.cend(), keys_.begin() + at);
    column_->insertRows(at, int(unique.size()));
}

void ScrollingRowList::removeRows(int at, int count)
{
    at = std::clamp(at, 0, int(keys_.size()));
    count = std::clamp(count, 0, int(keys_.size()) - at);
    if (count == 0)
        return;
    for (int i = at; i < at + count; ++i) {
        keySet_.remove(keys_.at(i));
        changes_.remove(keys_.at(i));
    }
    keys_.remove(at, count);
    column_->removeRows(at, count);
}

void ScrollingRowList::moveRows(int from, int count, int to)
{
    const int n = int(keys_.size());
    if (from < 0 || count <= 0 || from + count > n || to < 0 || to > n - count || to == from)
        return;
    const QList<QString> moved = keys_.mid(from, count);
    keys_.remove(from, count);
    keys_.insert(to, count, QString());
    std::copy(moved.cbegin(), moved.cend(), keys_.begin() + to);
    column_->moveRows(from, count, to);
}

void ScrollingRowList::changeRows(int first, int count)
{
    first = std::clamp(first, 0, int(keys_.size()));
    count = std::clamp(count, 0, int(keys_.size()) - first);
    if (count == 0)
        return;
    for (int row = first; row < first + count; ++row)
        ++changes_[keys_.at(row)];
    column_->changeRows(first, count);
}

QList<int> ScrollingRowList::madeRows() const
{
    QList<int> rows;
    for (QWidget* widget : column_->builtRows())
        rows.append(column_->rowOfWidget(widget));
    return rows;
}

QWidget* ScrollingRowList::showRow(int row)
{
    if (row < 0 || row >= keys_.size())
        return nullptr;
    column_->ensureRowVisible(row);
    return rowWidget(row);
}

bool ScrollingRowList::isMaking() const
{
    return column_->isMaking() || (isVisible() && !keys_.isEmpty() && column_->width() != viewport()->width());
}

QString ScrollingRowList::rowSignature(int row) const
{
    return QString::number(generation_) + QLatin1Char('.') + QString::number(changes_.value(keys_.at(row)));
}

int ScrollingRowList::estimatedRowHeight(int, int) const
{
    return heightGuess_;
}

QWidget* ScrollingRowList::buildRow(int row, QWidget* parent)
{
    QWidget* widget = make_(row);
    widget->setParent(parent);
    return widget;
}

bool ScrollingRowList::updateRow(int row, QWidget* widget)
{
    update_(widget, row);
    return true;
}

void ScrollingRowList::releaseRow(QWidget* widget)
{
    if (release_)
        release_(widget);
}
