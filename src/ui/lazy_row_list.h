#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QMargins>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>

// A column of rows of any widgets, for lists that may hold thousands of
// entries: the rows are plain data in a source, and a row's widget is made
// only while the row is in view (or just beyond, so that the keyboard can
// reach it) in the scroll area that holds the column. The column takes the
// height of all its rows, each measured once made and estimated before.
//
// After reset() a made row keeps its widget while its key and its signature
// (a text of everything it shows) stay the same; the others are made again
// when they are in view. The row that holds the keyboard focus is never
// retired while it is still in the list, and a control with a "focusKey"
// property gets the focus back when its row is made anew. The Tab key goes
// through the made rows in their order, right after the column itself (or
// the control set with setTabAnchor()).
//
// Changes may also be told as such (insertRows(), removeRows(), moveRows(),
// changeRows()): they cost what they touch, the rows concerned and the rows
// made, whatever the length of the list. Across every change the row at the
// top of the view stays where it is, and the focused row keeps the focus.
//
// With recycling, a row widget that leaves the view is kept hidden and given
// to a row coming into view through the source's updateRow(), and a made row
// whose signature changed is brought up to date in place, so that it keeps
// the focus; when the focused row itself goes, its widget shows the row now
// at its place. A row widget that leaves its row, kept for reuse or retired,
// is released (the source's releaseRow()) and disabled until it shows a row
// again: its controls do nothing, and assistive technology does not see it.
// With row navigation, the arrow keys, Page Up/Down, Home and End move the
// focus from a row's control to the same control of another row, and the
// focused row is scrolled into view.
//
// Assistive technology sees the column as a list whose children are the made
// rows in their order; a row made beyond the view reports itself off screen
// (see lazy_row_accessible.h).
class LazyRowList : public QWidget {
    Q_OBJECT
public:
    // How far beyond the scroll area's view rows are made: the keyboard
    // reaches the next row before it comes into view, and a short scroll
    // finds it made.
    static constexpr int kOverscan = 240;

    class Source {
    public:
        virtual ~Source() = default;
        virtual int rowCount() const = 0;
        // Names the row across resets (unique in the list).
        virtual QString rowKey(int row) const = 0;
        // Everything the row's widget shows or depends on.
        virtual QString rowSignature(int row) const = 0;
        // The height the row will likely take at that width, before it is made.
        virtual int estimatedRowHeight(int row, int width) const = 0;
        // Makes the row's widget, a child of `parent`.
        virtual QWidget* buildRow(int row, QWidget* parent) = 0;
        // The height a made row takes, once measured (to estimate the others).
        virtual void rowMeasured(int row, int height) { Q_UNUSED(row) Q_UNUSED(height) }
        // Brings a made row's widget up to date with the row it now shows;
        // false when it cannot (the row is then made anew).
        virtual bool updateRow(int row, QWidget* widget)
        {
            Q_UNUSED(row) Q_UNUSED(widget)
            return false;
        }
        // A row widget leaves its row (kept hidden for reuse, or about to be
        // deleted): forget what binds it to that row.
        virtual void releaseRow(QWidget* widget) { Q_UNUSED(widget) }
    };

    explicit LazyRowList(Source* source, QWidget* parent = nullptr);
    ~LazyRowList() override;

    void setRecycling(bool on);
    void setRowNavigation(bool on);
    // With a budget, rows cost at most about that many milliseconds to make
    // in one turn of the event loop (one row at least, those in view first);
    // the others are made in the turns that follow.
    void setMakingBudget(int ms) { budgetMs_ = ms; }
    // Whether rows wanted are still waiting to be made.
    bool isMaking() const { return later_.isActive(); }
    // Room around the rows, and between two rows.
    void setRowMargins(const QMargins& margins);
    void setRowSpacing(int spacing);
    // Makes every row at once and keeps them (for tests and pictures of short
    // lists).
    void makeAllRows();
    // The control before the column in the keyboard order.
    void setTabAnchor(QWidget* before);

    // The source's rows changed: takes their keys again and updates what is made.
    void reset();
    // Changes told as such, once the source shows them (a source whose row
    // count does not agree is taken again whole, as by reset()):
    // rows first..first+count-1 are new (their keys and estimates are read);
    // the rows that were first..first+count-1 are gone;
    // the rows that were from..from+count-1 now start at row `to`, counted
    // after the move (0 <= to <= rowCount() - count);
    // the rows first..first+count-1 keep their keys but may show something
    // else (made ones are checked against their signatures, the others
    // estimated again; a key that changed makes it a whole reset()).
    // Made rows whose place changed are checked against their signatures too.
    void insertRows(int first, int count);
    void removeRows(int first, int count);
    void moveRows(int from, int count, int to);
    void changeRows(int first, int count);

    int rowCount() const { return int(keys_.size()); }
    // The row's rectangle in the column (estimated while it is not made).
    QRect rowRect(int row) const;
    // The row at `y` in the column's coordinates, or -1.
    int rowAt(int y) const;
    // The row of a key, or -1.
    int rowOfKey(const QString& key) const;
    // The row's widget, or null while the row is not made.
    QWidget* rowWidget(int row) const;
    // The made rows, in row order.
    QList<QWidget*> builtRows() const;
    // The row a made row widget shows, or -1 for another widget.
    int rowOfWidget(const QWidget* widget) const;
    // Scrolls the enclosing scroll area until the row is in view, and makes it.
    void ensureRowVisible(int row);
    // Whether the row is made and at least partly within the scroll area's view.
    bool isRowInView(int row) const;
    // Whether `widget` is a made row of a list that lies outside its view
    // (made ahead, in the margin beyond the view).
    static bool isOutOfView(const QWidget* widget);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // For a list that is its own source: setSource() before any reset().
    explicit LazyRowList(QWidget* parent) : LazyRowList(nullptr, parent) {}
    void setSource(Source* source) { source_ = source; }

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Built {
        QWidget* widget = nullptr;
        QString signature;
        int row = -1;
        // Whether it was last seen within the view (for assistive technology).
        bool inView = false;
    };

    void attachToScrollArea();
    // Notes the row at the top of the view and how far into it the view
    // starts, so that rows measured or changed above it do not move the view.
    void captureAnchor();
    void applyAnchor();
    // The part of the column to have made, in its own coordinates.
    std::pair<int, int> wantedRange() const;
    // The part of the column within the scroll area's view.
    std::pair<int, int> viewRange() const;
    // Places the rows from their heights, keeping the noted row in view where
    // it was.
    void relayout();
    // Makes the rows in range, retires those out of range, measures the new
    // ones, and repeats while the measures move rows into or out of range.
    void fill();
    int measure(QWidget* row) const;
    int rowWidth() const;
    // Measures the made rows again, and estimates the others, at a new width.
    void remeasure();
    void retire(const QString& key);
    QWidget* makeRow(int row);
    // A made row whose row or content may have changed: kept when its
    // signature is the same, else brought up to date, else noted in `stale`.
    void recheck(const QString& key, Built& built, QStringList& stale);
    // Retires the rows noted stale; the focused one gets its focus back once
    // made anew.
    void retireStale(const QStringList& stale, QWidget* focusRow, const QString& focusKey);
    // After a change: places the rows, makes those in view and gives the
    // focus back.
    void finishChange(QWidget* focusRow);
    bool navigate(QWidget* control, int key);
    // Scrolls until the row is in view (its top, when it is taller than the
    // view), and makes it.
    void scrollRowIntoView(int row);
    void watchKeys(QWidget* row);
    static QList<QWidget*> focusableControls(QWidget* row);
    void chainTabOrder();
    QWidget* focusedRow(QString* focusKey) const;
    // Tells assistive technology about made rows that came into or left the view.
    void updateViewStates();
    // A row widget leaves the list's rows: inert until reused or deleted.
    void park(QWidget* widget);
    void unpark(QWidget* widget);

    Source* source_;
    QPointer<QScrollArea> area_;
    QList<QString> keys_;
    // Key -> row, rebuilt when asked after a change.
    mutable QHash<QString, int> index_;
    mutable bool indexStale_ = false;
    QList<int> heights_;
    QList<int> tops_;
    int total_ = 0;
    QHash<QString, Built> built_;
    // Heights measured at the current width, by row key.
    QHash<QString, int> measured_;
    int measuredWidth_ = -1;
    // The control to give the focus back to once its row is made anew.
    QString restoreRow_;
    QString restoreKey_;
    int anchorRow_ = -1;
    int anchorDelta_ = 0;
    bool adjusting_ = false;
    bool filling_ = false;
    bool refillNeeded_ = false;
    bool tabOrderStale_ = false;
    bool recycling_ = false;
    bool makeAll_ = false;
    int budgetMs_ = 0;
    QTimer later_;
    // The turn of the event loop the making budget is counted in.
    bool turnOpen_ = false;
    QElapsedTimer turnClock_;
    int turnMade_ = 0;
    // A row to make now, beyond the budget (the one the keyboard goes to).
    int urgentRow_ = -1;
    int spacing_ = 0;
    bool navigation_ = false;
    QList<QWidget*> spare_;  // hidden, ready for another row
    QPointer<QWidget> tabAnchor_;
};

// A scroll area that is a lazy row list of its own: rows named by keys, their
// widgets made by `make` and brought up to date by `update` (on every
// setRows(), and when a kept widget is given to another row with recycling).
class ScrollingRowList : public QScrollArea, private LazyRowList::Source {
    Q_OBJECT
public:
    // Makes the widget of a row.
    using Make = std::function<QWidget*(int row)>;
    // Brings a made widget up to date with the row it now shows.
    using Update = std::function<void(QWidget* widget, int row)>;
    // A made widget leaves its row (kept hidden for another, or deleted).
    using Release = std::function<void(QWidget* widget)>;

    ScrollingRowList(Make make, Update update, QWidget* parent = nullptr);
    ~ScrollingRowList() override;

    // Room around the rows, and between two rows.
    void setRowMargins(const QMargins& margins) { column_->setRowMargins(margins); }
    void setRowSpacing(int spacing) { column_->setRowSpacing(spacing); }
    // A band at the bottom of the list where no row is drawn (room for a
    // floating button).
    void setBottomBand(int height);
    void setRecycling(bool on) { column_->setRecycling(on); }
    // The height counted for a row not made yet.
    void setHeightGuess(int height);

    // The rows, top to bottom, by key (a key given twice gives the second row
    // a key of its own).
    void setRows(const QList<QString>& keys);
    int rowCount() const override { return int(keys_.size()); }
    const QList<QString>& keys() const { return keys_; }
    // Changes told as such, without a whole setRows(): `keys` come in at row
    // `at`; `count` rows from `at` go; the rows from..from+count-1 go to start
    // at row `to` (counted after the move); the made rows among
    // first..first+count-1 are brought up to date by `update` again.
    void insertRows(int at, const QList<QString>& keys);
    void removeRows(int at, int count);
    void moveRows(int from, int count, int to);
    void changeRows(int first, int count);
    void setRelease(Release release) { release_ = std::move(release); }

    LazyRowList* column() const { return column_; }
    // The widget of a row when it is made, else null.
    QWidget* rowWidget(int row) const { return column_->rowWidget(row); }
    // The rows made, top to bottom.
    QList<int> madeRows() const;
    void makeAllRows() { column_->makeAllRows(); }
    // Scrolls so that the row is in view and makes it.
    QWidget* showRow(int row);
    // Whether the rows are still waiting for the column to take the view's
    // width.
    bool isMaking() const;

protected:
    bool viewportEvent(QEvent* event) override;

private:
    QString rowKey(int row) const override { return keys_.at(row); }
    QString rowSignature(int row) const override;
    int estimatedRowHeight(int row, int width) const override;
    QWidget* buildRow(int row, QWidget* parent) override;
    bool updateRow(int row, QWidget* widget) override;
    void releaseRow(QWidget* widget) override;
    // The key, or one of its own when another row has it already.
    QString uniqueKey(const QString& key, int row) const;

    Make make_;
    Update update_;
    Release release_;
    LazyRowList* column_;
    int heightGuess_ = 100;
    // Every setRows() brings the made rows up to date.
    int generation_ = 0;
    QList<QString> keys_;
    QSet<QString> keySet_;
    // Rows changed since the last setRows(), by key: their own count of changes.
    QHash<QString, int> changes_;
};
