#pragma once

#include <QHash>
#include <QList>
#include <QMargins>
#include <QScrollArea>
#include <QString>

#include <functional>

class QTimer;

// A scrolling column of rows made of widgets, for lists that may hold
// thousands of rows: only the rows in view, and a screenful around them, exist
// as widgets. The others are counted by their height (measured once seen,
// guessed before), so opening, scrolling, changing and closing cost what the
// rows in view cost, whatever the length of the list.
//
// Rows are known by a key. setRows() keeps the widgets of the keys that stay
// (the owner updates them in place), so a field being typed in keeps its focus
// and its text; a row that holds the focus is also kept while it is scrolled
// out of view. Row widgets are made by the owner's `make`, a few
// milliseconds' worth per turn of the event loop, those in view first; they
// are taken away with retireWidget() once far from the view (or kept for
// other rows, see setRecycling()).
class LazyRowScrollArea : public QScrollArea {
    Q_OBJECT
public:
    // Makes the widget of a row (parented by the list).
    using Make = std::function<QWidget*(int row)>;
    // Brings a kept widget up to date with the row it now shows.
    using Update = std::function<void(QWidget* widget, int row)>;

    LazyRowScrollArea(Make make, Update update, QWidget* parent = nullptr);
    ~LazyRowScrollArea() override;

    // Room around the rows, and between two rows.
    void setRowMargins(const QMargins& margins);
    void setRowSpacing(int spacing);
    // A band at the bottom of the list where no row is drawn (room for a
    // floating button).
    void setBottomBand(int height);
    // With recycling, a row widget that goes far from the view is kept hidden
    // and given to a row coming into view through `update` (rows must then
    // all be of one kind); without, it is deleted and rows are made anew.
    void setRecycling(bool on);
    // The height counted for a row not made yet.
    void setHeightGuess(int height);

    // The rows, top to bottom, by key (a key given twice gives the second row
    // a key of its own).
    void setRows(const QList<QString>& keys);
    int rowCount() const { return int(keys_.size()); }
    const QList<QString>& keys() const { return keys_; }

    // The widget of a row when it is made, else null.
    QWidget* rowWidget(int row) const;
    // The rows made, top to bottom.
    QList<int> madeRows() const;
    // Makes every row at once (for tests and pictures of short lists).
    void makeAllRows();
    // Scrolls so that the row is in view and makes it.
    QWidget* showRow(int row);
    // Whether rows in view are still waiting to be made.
    bool isMaking() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Made {
        QWidget* widget = nullptr;
    };

    void scheduleLayout();
    void layoutRows();
    int measure(QWidget* widget) const;
    int heightOf(int row) const;
    QWidget* make(int row);
    bool holdsFocus(QWidget* widget) const;
    void retire(QWidget* widget);

    Make make_;
    Update update_;
    QWidget* content_;
    QTimer* later_;
    QMargins margins_;
    int spacing_ = 0;
    int heightGuess_ = 100;
    bool makeAll_ = false;
    bool recycling_ = false;
    QList<QWidget*> spare_;  // hidden, ready for another row
    bool layingOut_ = false;
    bool scrolledMeanwhile_ = false;

    QList<QString> keys_;
    QHash<QString, int> rowOf_;
    QHash<QString, Made> made_;      // by key
    QHash<QString, int> measured_;   // heights seen, by key
    QList<int> tops_;                // top of each row in the content
    QList<QString> laidKeys_;        // the rows tops_ was counted for
};
