/*
 * Lays out a long column of rows while keeping widgets only for those near the view. Everything
 * leads to layoutRows(): new keys, scrolling and resizing call it directly, while margin, spacing
 * and height-guess changes and child layout requests go through the zero-delay timer later_, which
 * folds several into one run. That method works out tops_ from measured or guessed heights, makes
 * and measures the wanted rows, repeats while heights change, then retires distant widgets and
 * places the rest. made_ and measured_ are keyed by row key, not index, so both survive
 * reordering; rowOf_ turns a key back into its current index.
 */
#include "ui/lazy_row_scroll_area.h"

#include "ui/retire_widget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {

// What rows may cost to make in one turn of the event loop; the rest are made
// in the turns that follow.
constexpr qint64 kMakingBudgetMs = 12;
// Passes of measuring and placing in one layout (heights settle in two).
constexpr int kPasses = 3;

}  // namespace

LazyRowScrollArea::LazyRowScrollArea(Make make, Update update, QWidget* parent)
    : QScrollArea(parent), make_(std::move(make)), update_(std::move(update)), content_(new QWidget),
      later_(new QTimer(this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layoutRows() sizes content_ itself, to the summed height of all rows, made or not, so the
    // scroll bar covers the whole list.
    setWidgetResizable(false);
    content_->installEventFilter(this);
    setWidget(content_);
    later_->setSingleShot(true);
    later_->setInterval(0);
    connect(later_, &QTimer::timeout, this, &LazyRowScrollArea::layoutRows);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Resizing content_ or setting the bar inside layoutRows() lands here synchronously. The
        // move is only noted then, and a further layout is started at the end if it still matters.
        if (layingOut_)
            scrolledMeanwhile_ = true;
        else
            layoutRows();
    });
}

LazyRowScrollArea::~LazyRowScrollArea() = default;

void LazyRowScrollArea::setRowMargins(const QMargins& margins)
{
    margins_ = margins;
    scheduleLayout();
}

void LazyRowScrollArea::setRowSpacing(int spacing)
{
    spacing_ = spacing;
    scheduleLayout();
}

void LazyRowScrollArea::setBottomBand(int height)
{
    // No layout is scheduled here: the new margin resizes the viewport, and resizeEvent() then
    // lays out.
    setViewportMargins(0, 0, 0, std::max(0, height));
}

void LazyRowScrollArea::setRecycling(bool on)
{
    recycling_ = on;
    if (!on) {
        for (QWidget* widget : std::as_const(spare_))
            retireWidget(widget);
        spare_.clear();
    }
}

void LazyRowScrollArea::setHeightGuess(int height)
{
    heightGuess_ = std::max(1, height);
    scheduleLayout();
}

void LazyRowScrollArea::setRows(const QList<QString>& keys)
{
    keys_ = keys;
    rowOf_.clear();
    rowOf_.reserve(keys_.size());
    for (int i = 0; i < keys_.size(); ++i) {
        // A key met again still gets a row of its own.
        if (rowOf_.contains(keys_.at(i)))
            keys_[i] += QLatin1Char('#') + QString::number(i);
        rowOf_.insert(keys_.at(i), i);
    }
    // Rows gone take their widgets and their heights with them.
    for (auto it = made_.begin(); it != made_.end();) {
        if (rowOf_.contains(it.key())) {
            ++it;
            continue;
        }
        retire(it->widget);
        it = made_.erase(it);
    }
    for (auto it = measured_.begin(); it != measured_.end();) {
        if (rowOf_.contains(it.key()))
            ++it;
        else
            it = measured_.erase(it);
    }
    // Updating comes before the layout, so that layoutRows() measures the new contents. Kept
    // widgets may also have moved to another index.
    for (auto it = made_.cbegin(); it != made_.cend(); ++it)
        update_(it->widget, rowOf_.value(it.key()));
    layoutRows();
}

QWidget* LazyRowScrollArea::rowWidget(int row) const
{
    if (row < 0 || row >= keys_.size())
        return nullptr;
    // value() gives a null widget for a row not made; operator[] would add an empty entry to
    // made_.
    return made_.value(keys_.at(row)).widget;
}

QList<int> LazyRowScrollArea::madeRows() const
{
    QList<int> rows;
    rows.reserve(made_.size());
    for (auto it = made_.cbegin(); it != made_.cend(); ++it)
        rows.append(rowOf_.value(it.key()));
    // Hash order is arbitrary, so the indexes need sorting.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void LazyRowScrollArea::makeAllRows()
{
    // Nothing clears this flag: later layouts also make every row, ignore the time budget and
    // retire none for distance.
    makeAll_ = true;
    layoutRows();
}

QWidget* LazyRowScrollArea::showRow(int row)
{
    if (row < 0 || row >= keys_.size())
        return nullptr;
    if (tops_.size() != keys_.size())
        layoutRows();
    // Aims at the middle of the row with half its height as margin. A row at 500 with height 100
    // gives point 550 and margin 51, so 499 to 601 is brought into view.
    ensureVisible(0, tops_.value(row) + heightOf(row) / 2, 0, heightOf(row) / 2 + 1);
    // In view now; made even when this turn's budget is spent.
    make(row);
    // make() only creates the widget; this run measures, places and shows it.
    layoutRows();
    return rowWidget(row);
}

bool LazyRowScrollArea::isMaking() const
{
    // True while any layout is pending, including one asked for by a setter or a changed size
    // hint.
    return later_->isActive();
}

void LazyRowScrollArea::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    layoutRows();
}

bool LazyRowScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // A row whose size hint changed (a tile unfolded, a text grew) asks its
    // parent for a layout.
    if (watched == content_ && event->type() == QEvent::LayoutRequest)
        scheduleLayout();
    return QScrollArea::eventFilter(watched, event);
}

void LazyRowScrollArea::scheduleLayout()
{
    if (!later_->isActive())
        later_->start();
}

// Uses the same width that layoutRows() gives the rows, so wrapped text is measured as it will be
// shown. Polishing first lets style and font take effect, and the minimum height is respected
// because setGeometry() would enforce it and overlap the next row.
int LazyRowScrollArea::measure(QWidget* widget) const
{
    const int width = std::max(1, viewport()->width() - margins_.left() - margins_.right());
    widget->ensurePolished();
    const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    return std::max({height, widget->minimumHeight(), 1});
}

int LazyRowScrollArea::heightOf(int row) const
{
    return measured_.value(keys_.at(row), heightGuess_);
}

QWidget* LazyRowScrollArea::make(int row)
{
    const QString& key = keys_.at(row);
    Made& made = made_[key];
    if (!made.widget && !spare_.isEmpty()) {
        // A spare is already a child of content_ but still shows its former row, hence the update.
        made.widget = spare_.takeLast();
        update_(made.widget, row);
    } else if (!made.widget) {
        made.widget = make_(row);
        made.widget->setParent(content_);
    }
    return made.widget;
}

// Hides or gives up the widget but leaves made_ alone; the caller must erase the entry. A focused
// widget can arrive here when setRows() drops its key, and it is not kept as a spare.
void LazyRowScrollArea::retire(QWidget* widget)
{
    // Kept for another row: at most what a few screenfuls hold.
    if (recycling_ && spare_.size() < 64 && !holdsFocus(widget)) {
        widget->hide();
        spare_.append(widget);
        return;
    }
    retireWidget(widget);
}

bool LazyRowScrollArea::holdsFocus(QWidget* widget) const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

void LazyRowScrollArea::layoutRows()
{
    if (layingOut_)
        return;
    layingOut_ = true;
    scrolledMeanwhile_ = false;
    later_->stop();
    QElapsedTimer clock;
    clock.start();
    const int n = int(keys_.size());
    const int width = std::max(1, viewport()->width() - margins_.left() - margins_.right());
    const int viewHeight = std::max(1, viewport()->height());
    bool unfinished = false;
    int madeNow = 0;
    int wantedTop = 0;
    int wantedBottom = 0;
    int top = 0;
    // Index of the last row starting at or above a position, by binary search over the ascending
    // tops_. With tops 0, 108, 216 and position 150 it gives 1; a position inside the top margin
    // gives -1, so callers clamp.
    const auto firstAt = [this](int at) {
        return int(std::upper_bound(tops_.cbegin(), tops_.cend(), at) - tops_.cbegin()) - 1;
    };

    // The row at the top of the view stays where it is on the screen when
    // the rows above it change height (measured, unfolded, added, removed);
    // a view at the top of the list stays there.
    QString anchor;
    int anchorOffset = 0;
    // tops_ still describes the previous layout here, while keys_ may already be new, so the
    // anchor is looked up in laidKeys_. With the bar at 150 and a row top at 108 the offset is 42;
    // if that top becomes 128, the bar goes to 170.
    if (verticalScrollBar()->value() > 0 && !laidKeys_.isEmpty() && laidKeys_.size() == tops_.size()) {
        const int at = std::max(0, firstAt(verticalScrollBar()->value()));
        anchor = laidKeys_.at(at);
        anchorOffset = verticalScrollBar()->value() - tops_.at(at);
    }

    for (int pass = 0; pass < kPasses; ++pass) {
        tops_.resize(n);
        int y = margins_.top();
        for (int i = 0; i < n; ++i) {
            tops_[i] = y;
            // Spacing goes between rows only. Three rows of 100 with spacing 8 and margins of 10
            // get tops 10, 118, 226 and a total of 336.
            y += heightOf(i) + (i + 1 < n ? spacing_ : 0);
        }
        const int total = y + margins_.bottom();
        if (content_->width() != viewport()->width() || content_->height() != total)
            content_->resize(viewport()->width(), total);

        if (const auto kept = rowOf_.constFind(anchor); !anchor.isEmpty() && kept != rowOf_.cend()) {
            const int wanted = std::clamp(tops_.at(*kept) + anchorOffset, 0, std::max(0, total - viewHeight));
            if (wanted != verticalScrollBar()->value())
                verticalScrollBar()->setValue(wanted);
            // Moves caused by the resize and by setValue() are already covered, since the position
            // is read again just below.
            scrolledMeanwhile_ = false;
        }

        // The rows in view first, then a screenful below, then one above.
        top = std::clamp(verticalScrollBar()->value(), 0, std::max(0, total - viewHeight));
        wantedTop = top - viewHeight;
        wantedBottom = top + 2 * viewHeight;
        QList<int> order;
        if (makeAll_) {
            for (int i = 0; i < n; ++i)
                order.append(i);
        } else if (n > 0) {
            const int first = std::max(0, firstAt(top));
            // Both loops stop at the first row outside the wanted range, so their cost follows the
            // rows near the view.
            for (int i = first; i < n && tops_.at(i) < wantedBottom; ++i)
                order.append(i);
            for (int i = first - 1; i >= 0 && tops_.at(i) + heightOf(i) > wantedTop; --i)
                order.append(i);
        }

        bool changed = false;
        unfinished = false;
        for (int row : std::as_const(order)) {
            const QString& key = keys_.at(row);
            auto found = made_.find(key);
            if (found == made_.end() || !found->widget) {
                const bool inView = tops_.at(row) < top + viewHeight && tops_.at(row) + heightOf(row) > top;
                // The rows in view first, as the budget allows (one at
                // least); the rest in the next turns.
                if (!makeAll_ && clock.elapsed() >= kMakingBudgetMs && (madeNow > 0 || !inView)) {
                    unfinished = true;
                    continue;
                }
                make(row);
                ++madeNow;
                found = made_.find(key);
            }
            const int height = measure(found->widget);
            if (height != heightOf(row)) {
                measured_.insert(key, height);
                changed = true;
            } else if (!measured_.contains(key)) {
                // The guess happened to be right. Recording it keeps this row's height fixed if
                // heightGuess_ changes later.
                measured_.insert(key, height);
            }
        }
        if (!changed)
            break;
    }

    // Rows far from the view go, unless they hold the focus.
    if (!makeAll_) {
        // Uses the same range as the making above, so a row just made is not retired at once.
        for (auto it = made_.begin(); it != made_.end();) {
            const int row = rowOf_.value(it.key(), -1);
            const bool near = row >= 0 && tops_.at(row) < wantedBottom && tops_.at(row) + heightOf(row) > wantedTop;
            if (near || holdsFocus(it->widget)) {
                ++it;
                continue;
            }
            retire(it->widget);
            it = made_.erase(it);
        }
    }
    for (auto it = made_.cbegin(); it != made_.cend(); ++it) {
        const int row = rowOf_.value(it.key());
        // Also covers a focused row kept outside the range. Geometry is set before showing, so a
        // reused widget does not appear at its old place.
        it->widget->setGeometry(margins_.left(), tops_.at(row), width, heightOf(row));
        if (it->widget->isHidden())
            it->widget->show();
    }
    laidKeys_ = keys_;
    layingOut_ = false;
    // The scroll bar may have moved while the content changed height.
    if (unfinished || scrolledMeanwhile_)
        later_->start();
}
