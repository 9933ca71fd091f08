#include "ui/lazy_row_list.h"

#include "ui/lazy_row_accessible.h"
#include "ui/retire_widget.h"

#include <QAccessible>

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
    installLazyRowAccessibility();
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

void LazyRowList::watchKeys(QWidget* row)
{
    if (!navigation_)
        return;
    for (QWidget* control : focusableControls(row))
        control->installEventFilter(this);  // once: installing again moves it, not adds it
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

int LazyRowList::rowOfKey(const QString& key) const
{
    if (const auto found = built_.constFind(key); found != built_.cend())
        return found->row;
    if (indexStale_) {
        index_.clear();
        index_.reserve(keys_.size());
        for (int row = 0; row < keys_.size(); ++row)
            index_.insert(keys_.at(row), row);
        indexStale_ = false;
    }
    return index_.value(key, -1);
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
    rows.reserve(built_.size());
    for (const Built& b : built_)
        rows.append({b.row, b.widget});
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QWidget*> out;
    out.reserve(rows.size());
    for (const auto& [row, widget] : rows)
        out.append(widget);
    return out;
}

std::pair<int, int> LazyRowList::viewRange() const
{
    if (!area_)
        return {0, total_};
    const int top = mapFrom(area_->viewport(), QPoint(0, 0)).y();
    return {top, top + area_->viewport()->height()};
}

bool LazyRowList::isRowInView(int row) const
{
    if (!rowWidget(row))
        return false;
    const auto [top, bottom] = viewRange();
    return tops_.at(row) < bottom && tops_.at(row) + heights_.at(row) > top;
}

bool LazyRowList::isOutOfView(const QWidget* widget)
{
    const auto* list = widget ? qobject_cast<const LazyRowList*>(widget->parentWidget()) : nullptr;
    if (!list)
        return false;
    const int row = list->rowOfWidget(widget);
    return row >= 0 && !list->isRowInView(row);
}

void LazyRowList::updateViewStates()
{
    const auto [top, bottom] = viewRange();
    for (Built& b : built_) {
        const bool inView = tops_.at(b.row) < bottom && tops_.at(b.row) + heights_.at(b.row) > top;
        if (inView == b.inView)
            continue;
        b.inView = inView;
        if (QAccessible::isActive()) {
            QAccessible::State changed;
            changed.offscreen = true;
            QAccessibleStateChangeEvent event(b.widget, changed);
            QAccessible::updateAccessibility(&event);
        }
    }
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
    const QString anchorKey = anchorRow_ >= 0 ? keys_.at(anchorRow_) : QString();

    const int n = source_->rowCount();
    keys_.clear();
    index_.clear();
    keys_.reserve(n);
    index_.reserve(n);
    for (int row = 0; row < n; ++row) {
        keys_.append(source_->rowKey(row));
        index_.insert(keys_.constLast(), row);
    }
    indexStale_ = false;
    anchorRow_ = anchorKey.isEmpty() ? -1 : index_.value(anchorKey, -1);

    if (recycling_ && focusRow && !focusOldKey.isEmpty() && !index_.contains(focusOldKey) && n > 0) {
        const QString target = keys_.at(std::clamp(focusOldRow, 0, n - 1));
        if (built_.contains(target))
            retire(target);
        Built kept = built_.take(focusOldKey);
        kept.signature.clear();  // brought up to date below
        built_.insert(target, kept);
        measured_.remove(focusOldKey);
    }

    QStringList stale;
    for (auto it = built_.begin(); it != built_.end(); ++it) {
        const int row = index_.value(it.key(), -1);
        if (row < 0) {
            stale.append(it.key());
            continue;
        }
        it->row = row;
        recheck(it.key(), *it, stale);
    }
    retireStale(stale, focusRow, focusKey);
    tabOrderStale_ = true;

    const int width = rowWidth();
    heights_.resize(n);
    for (int row = 0; row < n; ++row) {
        const auto found = measured_.constFind(keys_.at(row));
        heights_[row] = found != measured_.cend() ? *found : source_->estimatedRowHeight(row, width);
    }
    finishChange(focusRow);
}

void LazyRowList::recheck(const QString& key, Built& built, QStringList& stale)
{
    const QString signature = source_->rowSignature(built.row);
    if (signature == built.signature)
        return;
    if (source_->updateRow(built.row, built.widget)) {
        built.signature = signature;
        watchKeys(built.widget);
        const int height = measure(built.widget);
        measured_.insert(key, height);
        if (built.row < heights_.size())
            heights_[built.row] = height;
        tabOrderStale_ = true;
    } else {
        stale.append(key);
    }
}

void LazyRowList::retireStale(const QStringList& stale, QWidget* focusRow, const QString& focusKey)
{
    for (const QString& key : stale) {
        const auto found = built_.constFind(key);
        if (found == built_.cend())
            continue;
        const int row = found->row;
        const bool stays = row >= 0 && row < keys_.size() && keys_.at(row) == key;
        if (found->widget == focusRow && stays && !focusKey.isEmpty()) {
            restoreRow_ = key;
            restoreKey_ = focusKey;
        }
        measured_.remove(key);
        retire(key);
        if (stays && row < heights_.size())
            heights_[row] = source_->estimatedRowHeight(row, rowWidth());
    }
}

void LazyRowList::finishChange(QWidget* focusRow)
{
    tabOrderStale_ = true;
    relayout();
    fill();

    if (!restoreRow_.isEmpty()) {
        const int row = rowOfKey(restoreRow_);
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
    const int n = int(keys_.size());
    if (count <= 0)
        return;
    if (first < 0 || first > n || source_->rowCount() != n + count) {
        reset();
        return;
    }
    QString focusKey;
    QWidget* focusRow = focusedRow(&focusKey);
    captureAnchor();
    const int width = rowWidth();
    keys_.insert(first, count, QString());
    heights_.insert(first, count, 0);
    for (int row = first; row < first + count; ++row) {
        keys_[row] = source_->rowKey(row);
        heights_[row] = source_->estimatedRowHeight(row, width);
    }
    indexStale_ = true;
    if (anchorRow_ >= first)
        anchorRow_ += count;
    QStringList stale;
    for (auto it = built_.begin(); it != built_.end(); ++it) {
        if (it->row >= first) {
            it->row += count;
            recheck(it.key(), *it, stale);  // shown at another place
        }
    }
    retireStale(stale, focusRow, focusKey);
    finishChange(focusRow);
}

void LazyRowList::removeRows(int first, int count)
{
    const int n = int(keys_.size());
    if (count <= 0)
        return;
    if (first < 0 || first + count > n || source_->rowCount() != n - count) {
        reset();
        return;
    }
    QString focusKey;
    QWidget* focusRow = focusedRow(&focusKey);
    captureAnchor();
    const int end = first + count;
    if (anchorRow_ >= end)
        anchorRow_ -= count;
    else if (anchorRow_ >= first) {
        anchorRow_ = first < n - count ? first : -1;  // the row now at its place
        anchorDelta_ = 0;
    }

    // The rows gone: their widgets retire, but the focused one, which shows
    // the row now at its place.
    QString keptKey;
    QStringList gone;
    for (auto it = built_.cbegin(); it != built_.cend(); ++it) {
        if (it->row < first || it->row >= end)
            continue;
        if (recycling_ && it->widget == focusRow && n - count > 0)
            keptKey = it.key();
        else
            gone.append(it.key());
    }
    for (const QString& key : std::as_const(gone))
        retire(key);
    for (int row = first; row < end; ++row) {
        if (keys_.at(row) != keptKey)
            measured_.remove(keys_.at(row));
    }
    Built kept;
    if (!keptKey.isEmpty())
        kept = built_.take(keptKey);
    measured_.remove(keptKey);
    keys_.remove(first, count);
    heights_.remove(first, count);
    indexStale_ = true;

    QStringList stale;
    for (auto it = built_.begin(); it != built_.end(); ++it) {
        if (it->row >= end) {
            it->row -= count;
            recheck(it.key(), *it, stale);  // shown at another place
        }
    }
    if (!keptKey.isEmpty()) {
        const int target = std::min(first, int(keys_.size()) - 1);
        const QString& targetKey = keys_.at(target);
        if (built_.contains(targetKey))
            retire(targetKey);
        stale.removeAll(targetKey);
        kept.row = target;
        kept.signature.clear();
        auto it = built_.insert(targetKey, kept);
        recheck(targetKey, *it, stale);
    }
    retireStale(stale, focusRow, focusKey);
    finishChange(focusRow);
}

void LazyRowList::moveRows(int from, int count, int to)
{
    const int n = int(keys_.size());
    if (count <= 0 || from == to)
        return;
    if (from < 0 || from + count > n || to < 0 || to > n - count || source_->rowCount() != n) {
        reset();
        return;
    }
    QString focusKey;
    QWidget* focusRow = focusedRow(&focusKey);
    captureAnchor();
    const auto moved = [&](int row) {
        if (row < 0)
            return row;
        if (row >= from && row < from + count)
            return row - from + to;
        const int without = row >= from + count ? row - count : row;
        return without >= to ? without + count : without;
    };
    const int lo = std::min(from, to);
    const int hi = std::max(from, to) + count;
    const auto rotate = [&](auto& list) {
        if (to < from)
            std::rotate(list.begin() + to, list.begin() + from, list.begin() + from + count);
        else
            std::rotate(list.begin() + from, list.begin() + from + count, list.begin() + to + count);
    };
    rotate(keys_);
    rotate(heights_);
    indexStale_ = true;
    anchorRow_ = moved(anchorRow_);
    QStringList stale;
    for (auto it = built_.begin(); it != built_.end(); ++it) {
        if (it->row >= lo && it->row < hi) {
            it->row = moved(it->row);
            recheck(it.key(), *it, stale);  // shown at another place
        }
    }
    retireStale(stale, focusRow, focusKey);
    finishChange(focusRow);
}

void LazyRowList::changeRows(int first, int count)
{
    const int n = int(keys_.size());
    if (count <= 0)
        return;
    if (first < 0 || first + count > n || source_->rowCount() != n) {
        reset();
        return;
    }
    QList<QString> keys;
    keys.reserve(count);
    for (int row = first; row < first + count; ++row) {
        keys.append(source_->rowKey(row));
        if (keys.constLast() != keys_.at(row)) {
            reset();  // rows that are others now: a whole change
            return;
        }
    }
    QString focusKey;
    QWidget* focusRow = focusedRow(&focusKey);
    captureAnchor();
    const int width = rowWidth();
    QStringList stale;
    for (int row = first; row < first + count; ++row) {
        const QString& key = keys_.at(row);
        const auto found = built_.find(key);
        if (found != built_.end()) {
            recheck(key, *found, stale);
        } else {
            measured_.remove(key);
            heights_[row] = source_->estimatedRowHeight(row, width);
        }
    }
    retireStale(stale, focusRow, focusKey);
    finishChange(focusRow);
}

void LazyRowList::captureAnchor()
{
    anchorRow_ = -1;
    anchorDelta_ = 0;
    if (!area_)
        return;
    const int top = mapFrom(area_->viewport(), QPoint(0, 0)).y();
    const int row = rowAt(top);
    if (top <= 0 || row < 0 || row >= keys_.size())
        return;
    anchorRow_ = row;
    anchorDelta_ = top - tops_.at(row);
}

void LazyRowList::applyAnchor()
{
    if (anchorRow_ < 0 || !area_)
        return;
    if (anchorRow_ >= tops_.size()) {
        anchorRow_ = -1;
        return;
    }
    const int top = mapFrom(area_->viewport(), QPoint(0, 0)).y();
    const int wanted = tops_.at(anchorRow_) + anchorDelta_;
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
    int* tops = tops_.data();
    const int* heights = heights_.constData();
    for (int row = 0; row < n; ++row) {
        tops[row] = y;
        y += heights[row] + spacing_;
    }
    if (n > 0)
        y -= spacing_;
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
    const auto [top, bottom] = viewRange();
    return {top - kOverscan, bottom + kOverscan};
}

int LazyRowList::measure(QWidget* row) const
{
    const int width = rowWidth();
    const int hinted = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
    return std::clamp(std::max(hinted, row->minimumSizeHint().height()), row->minimumHeight(), row->maximumHeight());
}

namespace {
// Set on a row widget that was disabled by its own source before it was parked.
constexpr const char* kDisabledByRow = "lazyRowDisabledByRow";
}  // namespace

void LazyRowList::park(QWidget* widget)
{
    // Its controls do nothing (a click, an accessible press), and it is no
    // longer among the list's rows for assistive technology. Controls disabled
    // by the row itself stay so when it is reused.
    widget->setProperty(kDisabledByRow, widget->testAttribute(Qt::WA_ForceDisabled));
    widget->setEnabled(false);
}

void LazyRowList::unpark(QWidget* widget)
{
    if (!widget->property(kDisabledByRow).toBool())
        widget->setEnabled(true);
}

void LazyRowList::retire(const QString& key)
{
    const auto found = built_.find(key);
    if (found == built_.end())
        return;
    QWidget* widget = found->widget;
    built_.erase(found);
    tabOrderStale_ = true;
    source_->releaseRow(widget);
    const QWidget* focus = window()->focusWidget();
    const bool holdsFocus = focus && (focus == widget || widget->isAncestorOf(focus));
    if (recycling_ && spare_.size() < kSpareRows && !holdsFocus) {
        widget->hide();
        park(widget);
        spare_.append(widget);
    } else {
        retireWidget(widget);
        park(widget);
    }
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
    if (!turnOpen_) {
        // The budget holds for a turn of the event loop, however many times
        // the rows are filled in it.
        turnOpen_ = true;
        turnClock_.start();
        turnMade_ = 0;
        QMetaObject::invokeMethod(this, [this] { turnOpen_ = false; }, Qt::QueuedConnection);
    }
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
            const auto [viewTop, viewBottom] = viewRange();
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
            if (budgetMs_ > 0 && !makeAll_ && turnMade_ > 0 && turnClock_.elapsed() >= budgetMs_ && row != urgentRow_) {
                unfinished = true;
                continue;
            }
            ++turnMade_;
            QWidget* widget = makeRow(row);
            widget->setGeometry(contentsMargins().left(), tops_.at(row), width, heights_.at(row));
            widget->show();
            const auto [viewTop, viewBottom] = viewRange();
            const bool inView = tops_.at(row) < viewBottom && tops_.at(row) + heights_.at(row) > viewTop;
            built_.insert(key, Built{widget, source_->rowSignature(row), row, inView});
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
    updateViewStates();
    filling_ = false;
    if (unfinished)
        later_.start();
}

QWidget* LazyRowList::makeRow(int row)
{
    while (!spare_.isEmpty()) {
        QWidget* widget = spare_.takeLast();
        unpark(widget);
        if (source_->updateRow(row, widget)) {
            watchKeys(widget);
            return widget;
        }
        park(widget);
        retireWidget(widget);
    }
    QWidget* widget = source_->buildRow(row, this);
    watchKeys(widget);
    exposeLazyRow(widget);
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

namespace {

bool isNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

// Controls that use these keys themselves (a text's cursor, a value's steps):
// they keep them, and pass on those they leave.
bool usesNavigationKeys(const QWidget* control)
{
    return control->inherits("QLineEdit") || control->inherits("QAbstractSpinBox") || control->inherits("QComboBox")
        || control->inherits("QAbstractSlider") || control->inherits("QTextEdit") || control->inherits("QPlainTextEdit")
        || control->inherits("QAbstractItemView");
}

}  // namespace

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
    const QString focusKey = control->property("focusKey").toString();
    const int place = int(focusableControls(from).indexOf(control));
    // At an end of the list the focus stays, and its row comes into view.
    scrollRowIntoView(target);
    QWidget* to = rowWidget(target);
    if (!to || target == row) {
        if (area_ && control->isVisible() && control != from)
            area_->ensureWidgetVisible(control, 0, 8);
        return true;
    }
    const QList<QWidget*> controls = focusableControls(to);
    QWidget* next = controls.value(std::max(place, 0), to);
    for (QWidget* c : controls) {
        if (!focusKey.isEmpty() && c->property("focusKey").toString() == focusKey)
            next = c;
    }
    next->setFocus(Qt::OtherFocusReason);
    if (area_ && next != to)
        area_->ensureWidgetVisible(next, 0, 8);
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
    urgentRow_ = row;
    fill();
    urgentRow_ = -1;
}

void LazyRowList::scrollRowIntoView(int row)
{
    if (row < 0 || row >= keys_.size())
        return;
    // Made, the row takes its measured height, which may move it: a few rounds.
    for (int round = 0; round < 4; ++round) {
        if (area_) {
            const auto [top, bottom] = viewRange();
            const QRect rect = rowRect(row);
            const int margin = 4;
            int delta = 0;
            if (rect.height() + 2 * margin > bottom - top || rect.top() - margin < top)
                delta = rect.top() - margin - top;  // its top at the view's top
            else if (rect.bottom() + 1 + margin > bottom)
                delta = rect.bottom() + 1 + margin - bottom;
            if (delta != 0) {
                QScrollBar* bar = area_->verticalScrollBar();
                bar->setValue(bar->value() + delta);
            }
        }
        urgentRow_ = row;
        fill();
        urgentRow_ = -1;
        if (!area_)
            break;
        const auto [top, bottom] = viewRange();
        const QRect rect = rowRect(row);
        const bool shown = rect.top() >= top - 4 && (rect.bottom() < bottom || rect.top() <= top + 4);
        if (rowWidget(row) && shown)
            break;
    }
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
            anchorRow_ = -1;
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
    if (area_ && watched == area_->viewport() && event->type() == QEvent::Resize) {
        fill();
    } else if (navigation_ && event->type() == QEvent::KeyPress && watched->isWidgetType()
               && isAncestorOf(static_cast<QWidget*>(watched))) {
        auto* control = static_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && isNavigationKey(key->key()) && !usesNavigationKeys(control))
            return navigate(control, key->key());
    }
    return QWidget::eventFilter(watched, event);
}

void LazyRowList::keyPressEvent(QKeyEvent* event)
{
    // A key a row's control left (one that uses some of them itself, or one
    // the row made later): the same moves, so that the key does not scroll
    // the view away from the focused row.
    QWidget* focused = window()->focusWidget();
    if (navigation_ && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && isNavigationKey(event->key()) && focused
        && isAncestorOf(focused) && navigate(focused, event->key())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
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
        for (int row = 0; row < keys_.size(); ++row)
            heights_[row] = source_->estimatedRowHeight(row, measuredWidth_);
        for (const Built& b : std::as_const(built_)) {
            b.widget->resize(measuredWidth_, b.widget->height());
            heights_[b.row] = measure(b.widget);
            measured_.insert(keys_.at(b.row), heights_.at(b.row));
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
    // A widget may hold its row's number: a row moved is brought up to date.
    return QString::number(generation_) + QLatin1Char('.') + QString::number(changes_.value(keys_.at(row)))
        + QLatin1Char('.') + QString::number(row);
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
