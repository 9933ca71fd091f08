// The column that makes its rows only while they are in view, with a plain
// source of buttons of varied heights.

#include "support/coro_test_helpers.h"
#include "ui/card.h"
#include "ui/lazy_row_list.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace std::chrono_literals;

namespace {

// Rows "row N" whose buttons are 20 to 60 pixels tall (by N); `texts` says
// what each shows. It counts what the list asks of it.
class Rows : public LazyRowList::Source {
public:
    explicit Rows(int count)
    {
        for (int i = 0; i < count; ++i)
            texts.append(QStringLiteral("row %1").arg(i));
    }
    int rowCount() const override { return int(texts.size()); }
    QString rowKey(int row) const override
    {
        ++keysAsked;
        return texts.at(row).section(u'|', 0, 0);
    }
    QString rowSignature(int row) const override
    {
        ++signaturesAsked;
        return texts.at(row);
    }
    int estimatedRowHeight(int, int) const override
    {
        ++estimatesAsked;
        return 30;
    }
    QWidget* buildRow(int row, QWidget* parent) override
    {
        ++made;
        auto* button = new QPushButton(texts.at(row), parent);
        button->setFixedHeight(heightOf(row));
        button->setProperty("focusKey", QStringLiteral("button"));
        return button;
    }
    bool updateRow(int row, QWidget* widget) override
    {
        if (!updates)
            return false;
        auto* button = static_cast<QPushButton*>(widget);
        button->setText(texts.at(row));
        button->setFixedHeight(heightOf(row));
        return true;
    }
    void releaseRow(QWidget*) override { ++released; }
    int heightOf(int row) const { return 20 + (texts.at(row).section(u' ', 1, 1).section(u'|', 0, 0).toInt() % 5) * 10; }
    void resetCounts() { keysAsked = signaturesAsked = estimatesAsked = 0; }

    QStringList texts;
    int made = 0;
    int released = 0;
    bool updates = false;
    mutable int keysAsked = 0;
    mutable int signaturesAsked = 0;
    mutable int estimatesAsked = 0;
};

class LazyRowListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        area = new QScrollArea(&window);
        area->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->addWidget(new QPushButton(QStringLiteral("before"), content));
        list = new LazyRowList(&rows, content);
        column->addWidget(list);
        column->addStretch(1);
        area->setWidget(content);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(area);
        window.resize(300, 400);
        list->reset();
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_TRUE(waitUntil([&] { return list->width() > 0 && list->rowWidget(0) && !list->isMaking(); }));
    }

    int viewTop() const { return list->mapFrom(area->viewport(), QPoint(0, 0)).y(); }

    QStringList shown() const
    {
        QStringList texts;
        for (QWidget* row : list->builtRows())
            texts << static_cast<QPushButton*>(row)->text();
        return texts;
    }

    Rows rows{10000};
    QWidget window;
    QScrollArea* area = nullptr;
    LazyRowList* list = nullptr;
};

}  // namespace

TEST_F(LazyRowListTest, MakesTheRowsInViewMeasuresThemAndFollowsTheScroll)
{
    EXPECT_LT(rows.made, 40);
    EXPECT_EQ(shown().first(), QStringLiteral("row 0"));
    // Made rows take their own heights, one under the other.
    EXPECT_EQ(list->rowRect(1).top(), list->rowRect(0).bottom() + 1);
    EXPECT_EQ(list->rowRect(1).height(), 30);
    EXPECT_EQ(list->rowRect(2).height(), 40);

    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(bar->maximum());
    processEventsFor(20ms);
    EXPECT_EQ(shown().last(), QStringLiteral("row 9999"));
    EXPECT_FALSE(shown().contains(QStringLiteral("row 0")));
    EXPECT_LT(list->builtRows().size(), 40);
    EXPECT_EQ(list->rowAt(list->rowRect(9999).center().y()), 9999);
}

TEST_F(LazyRowListTest, AResetMakesAgainOnlyTheRowsThatChangedAndKeepsTheFocus)
{
    QWidget* first = list->rowWidget(0);
    QWidget* second = list->rowWidget(1);
    ASSERT_TRUE(first && second);
    second->setFocus();
    const int before = rows.made;

    rows.texts[1] = QStringLiteral("row 1|changed");
    list->reset();
    EXPECT_EQ(list->rowWidget(0), first);
    EXPECT_NE(list->rowWidget(1), second);
    EXPECT_EQ(rows.made, before + 1);
    EXPECT_EQ(QApplication::focusWidget(), list->rowWidget(1));  // the changed row has the focus back

    // A row taken out: the others keep their widgets and move up.
    rows.texts.removeAt(0);
    list->reset();
    EXPECT_EQ(list->rowWidget(0), QApplication::focusWidget());
    EXPECT_EQ(list->rowRect(0).top(), 0);

    // Tab goes from the widget before the column through the rows in order.
    QWidget* beforeButton = area->widget()->findChild<QPushButton*>();
    ASSERT_TRUE(beforeButton);
    beforeButton->setFocus();
    QTest::keyClick(beforeButton, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), list->rowWidget(0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), list->rowWidget(1));
}

TEST_F(LazyRowListTest, RecycledRowsShowTheirNewRowKeepTheFocusAndTheKeysGoFromRowToRow)
{
    rows.updates = true;
    list->setRecycling(true);
    list->setRowNavigation(true);
    const int before = rows.made;
    // Scrolling through the whole list reuses the widgets set aside.
    QScrollBar* bar = area->verticalScrollBar();
    for (int value = 0; value <= bar->maximum(); value += bar->maximum() / 20)
        bar->setValue(value);
    bar->setValue(0);
    processEventsFor(20ms);
    EXPECT_LT(rows.made - before, 40);
    EXPECT_EQ(shown().first(), QStringLiteral("row 0"));

    // A changed row is updated in place: same widget, same focus.
    QWidget* second = list->rowWidget(1);
    second->setFocus();
    rows.texts[1] = QStringLiteral("row 1|changed");
    list->reset();
    EXPECT_EQ(list->rowWidget(1), second);
    EXPECT_EQ(static_cast<QPushButton*>(second)->text(), QStringLiteral("row 1|changed"));
    EXPECT_EQ(QApplication::focusWidget(), second);

    // The focused row taken out: its widget shows the row now at its place.
    rows.texts.removeAt(1);
    list->reset();
    EXPECT_EQ(QApplication::focusWidget(), second);
    EXPECT_EQ(list->rowOfWidget(second), 1);
    EXPECT_EQ(static_cast<QPushButton*>(second)->text(), QStringLiteral("row 2"));

    const int last = list->rowCount() - 1;
    const struct {
        Qt::Key key;
        int from;
        std::function<bool(int)> lands;
    } cases[] = {
        {Qt::Key_Down, 1, [](int row) { return row == 2; }},
        {Qt::Key_Up, 1, [](int row) { return row == 0; }},
        {Qt::Key_Up, 0, [](int row) { return row == 0; }},
        {Qt::Key_End, 1, [&](int row) { return row == last; }},
        {Qt::Key_Home, last, [](int row) { return row == 0; }},
        {Qt::Key_PageDown, 0, [](int row) { return row > 1 && row < 20; }},
        {Qt::Key_PageUp, 500, [](int row) { return row < 499 && row > 480; }},
    };
    for (const auto& c : cases) {
        QWidget* from = nullptr;
        list->ensureRowVisible(c.from);
        // Rows are made a few per turn of the event loop.
        ASSERT_TRUE(waitUntil([&] { return (from = list->rowWidget(c.from)) != nullptr; })) << c.from;
        from->setFocus();
        QTest::keyClick(from, c.key);
        const int row = list->rowOfWidget(QApplication::focusWidget());
        EXPECT_TRUE(c.lands(row)) << "key " << c.key << " from " << c.from << " to " << row;
    }
    EXPECT_LT(rows.made - before, 60);
}

namespace {

// A change told to the list: what it does to the rows' texts, then the call.
struct Change {
    const char* name;
    // Given the row at the top of the view and the focused row.
    std::function<void(QStringList& texts, LazyRowList& list, int top, int focus)> apply;
    // How many rows the change touches (asked for their keys and estimates).
    int touched;
    // The focused row's key after the change; empty: the row now at its place.
    bool focusedRowStays = true;
    bool topRowStays = true;
};

QStringList fresh(int from, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("row %1").arg(from + i);
    return out;
}

void moveTexts(QStringList& texts, int from, int count, int to)
{
    const QStringList block = texts.mid(from, count);
    texts.remove(from, count);
    for (int i = 0; i < count; ++i)
        texts.insert(to + i, block.at(i));
}

const Change kChanges[] = {
    {"insert at the top",
     [](QStringList& t, LazyRowList& l, int, int) {
         for (const QString& text : fresh(20000, 3))
             t.prepend(text);
         l.insertRows(0, 3);
     },
     3},
    {"insert in view",
     [](QStringList& t, LazyRowList& l, int top, int) {
         const QStringList added = fresh(20010, 2);
         t.insert(top + 1, added.at(0));
         t.insert(top + 2, added.at(1));
         l.insertRows(top + 1, 2);
     },
     2},
    {"insert at the end",
     [](QStringList& t, LazyRowList& l, int, int) {
         t += fresh(20020, 4);
         l.insertRows(int(t.size()) - 4, 4);
     },
     4},
    {"remove above the view",
     [](QStringList& t, LazyRowList& l, int, int) {
         t.remove(10, 5);
         l.removeRows(10, 5);
     },
     0},
    {"remove the focused row",
     [](QStringList& t, LazyRowList& l, int, int focus) {
         t.remove(focus, 1);
         l.removeRows(focus, 1);
     },
     0, false},
    {"remove the row at the top of the view",
     [](QStringList& t, LazyRowList& l, int top, int) {
         t.remove(top, 1);
         l.removeRows(top, 1);
     },
     0, true, false},
    {"move rows up into the view",
     [](QStringList& t, LazyRowList& l, int top, int) {
         moveTexts(t, top + 6, 2, top + 1);
         l.moveRows(top + 6, 2, top + 1);
     },
     0},
    {"move rows from above down into the view",
     [](QStringList& t, LazyRowList& l, int top, int) {
         moveTexts(t, 2, 3, top + 5);
         l.moveRows(2, 3, top + 5);
     },
     0},
    {"move the focused row down",
     [](QStringList& t, LazyRowList& l, int, int focus) {
         moveTexts(t, focus, 1, focus + 2);
         l.moveRows(focus, 1, focus + 2);
     },
     0},
    {"change rows in view",
     [](QStringList& t, LazyRowList& l, int top, int) {
         for (int row = top + 1; row < top + 5; ++row)
             t[row] += QStringLiteral("|changed");
         l.changeRows(top + 1, 4);
     },
     4},
    {"change rows far away",
     [](QStringList& t, LazyRowList& l, int, int) {
         for (int row = 9000; row < 9003; ++row)
             t[row] += QStringLiteral("|changed");
         l.changeRows(9000, 3);
     },
     3},
};

}  // namespace

TEST_F(LazyRowListTest, ChangesToldAsSuchTouchOnlyTheirRowsAndKeepTheViewAndTheFocus)
{
    for (const bool recycling : {false, true}) {
        for (const Change& change : kChanges) {
            SCOPED_TRACE(std::string(change.name) + (recycling ? " (recycling)" : ""));
            rows.texts = Rows(10000).texts;
            rows.updates = recycling;
            list->setRecycling(recycling);
            list->reset();
            QScrollBar* bar = area->verticalScrollBar();
            bar->setValue(list->mapTo(area->widget(), list->rowRect(500).topLeft()).y() + 7);
            ASSERT_TRUE(waitUntil([&] { return !list->isMaking(); }));
            const int top = list->rowAt(viewTop());
            const int topOffset = viewTop() - list->rowRect(top).top();
            const QString topKey = rows.texts.at(top);
            const int focus = top + 3;
            QWidget* focusWidget = list->rowWidget(focus);
            ASSERT_TRUE(focusWidget);
            focusWidget->setFocus();
            const QString focusText = rows.texts.at(focus);

            rows.resetCounts();
            change.apply(rows.texts, *list, top, focus);
            // Only the rows touched and the rows made were asked about.
            EXPECT_LE(rows.keysAsked, change.touched);
            EXPECT_LE(rows.estimatesAsked, change.touched);
            EXPECT_LT(rows.signaturesAsked, 100);
            ASSERT_TRUE(waitUntil([&] { return !list->isMaking(); }));

            // The made rows show their rows, where a list built anew puts them.
            Rows copy(0);
            copy.texts = rows.texts;
            LazyRowList reference(&copy);
            reference.reset();
            ASSERT_EQ(list->rowCount(), reference.rowCount());
            for (int row = 0; row < rows.texts.size(); row += 97)
                EXPECT_EQ(list->rowOfKey(copy.rowKey(row)), reference.rowOfKey(copy.rowKey(row)));
            for (QWidget* made : list->builtRows()) {
                const int row = list->rowOfWidget(made);
                ASSERT_GE(row, 0);
                EXPECT_EQ(static_cast<QPushButton*>(made)->text(), rows.texts.at(row)) << row;
                EXPECT_EQ(list->rowOfKey(copy.rowKey(row)), row);
                EXPECT_EQ(made->geometry(), list->rowRect(row));
                if (row + 1 < list->rowCount())
                    EXPECT_EQ(list->rowRect(row + 1).top(), list->rowRect(row).bottom() + 1);
            }
            // The rows in view are all made.
            for (int row = list->rowAt(viewTop()); row <= list->rowAt(viewTop() + area->viewport()->height() - 1); ++row)
                EXPECT_TRUE(list->rowWidget(row)) << row;

            if (change.topRowStays) {
                const int now = list->rowOfKey(topKey);
                EXPECT_EQ(viewTop() - list->rowRect(now).top(), topOffset);
            } else {
                EXPECT_EQ(list->rowRect(list->rowAt(viewTop())).top(), viewTop());
                EXPECT_EQ(list->rowAt(viewTop()), top);  // the row now at its place
            }
            QWidget* focused = QApplication::focusWidget();
            if (change.focusedRowStays) {
                const int now = list->rowOfKey(focusText.section(u'|', 0, 0));
                EXPECT_EQ(focused, list->rowWidget(now));
                EXPECT_TRUE(list->isRowInView(now));
            } else if (recycling) {
                // Its widget shows the row now at its place.
                EXPECT_EQ(focused, focusWidget);
                EXPECT_EQ(list->rowOfWidget(focused), focus);
            } else {
                EXPECT_TRUE(!focused || !list->isAncestorOf(focused) || list->rowOfWidget(focused) >= 0);
            }
        }
    }
}

TEST_F(LazyRowListTest, RowsKeptForReuseAreInertAndHiddenFromAssistiveTechnology)
{
    rows.updates = true;
    list->setRecycling(true);
    int clicks = 0;
    QScrollBar* bar = area->verticalScrollBar();
    for (int step = 1; step <= 6; ++step) {
        bar->setValue(step * 900);
        ASSERT_TRUE(waitUntil([&] { return !list->isMaking(); }));
    }
    ASSERT_GT(rows.released, 0);
    const QList<QWidget*> made = list->builtRows();
    QList<QPushButton*> kept;
    for (QPushButton* button : list->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        if (!made.contains(button))
            kept.append(button);
    }
    ASSERT_FALSE(kept.isEmpty());
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::List);
    for (QPushButton* button : std::as_const(kept)) {
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(button->isHidden());
        button->click();
        QAccessibleInterface* spare = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(spare);
        if (QAccessibleActionInterface* actions = spare->actionInterface())
            actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(iface->indexOfChild(spare), -1);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 0);

    // The children are the made rows, drawn top to bottom.
    ASSERT_EQ(iface->childCount(), made.size());
    int lastY = INT_MIN;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        ASSERT_TRUE(child);
        EXPECT_EQ(child->object(), made.at(i));
        EXPECT_GT(child->rect().y(), lastY);
        lastY = child->rect().y();
        EXPECT_EQ(iface->indexOfChild(child), i);
    }
    // Reused, a row acts again.
    bar->setValue(0);
    ASSERT_TRUE(waitUntil([&] { return !list->isMaking() && list->rowWidget(0); }));
    auto* first = static_cast<QPushButton*>(list->rowWidget(0));
    EXPECT_TRUE(first->isEnabled());
    EXPECT_EQ(first->text(), QStringLiteral("row 0"));
}

namespace {

// A scrolling list of `count` rows made by `make`, shown in a window of its own.
struct Scrolling {
    explicit Scrolling(ScrollingRowList::Make make, int count, int height = 400)
    {
        list = new ScrollingRowList(std::move(make), [](QWidget*, int) {}, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(list);
        window.resize(300, height);
        QList<QString> keys;
        for (int i = 0; i < count; ++i)
            keys << QStringLiteral("k%1").arg(i);
        list->setRows(keys);
        window.show();
    }
    QWidget window;
    ScrollingRowList* list;
};

}  // namespace

TEST(LazyRowListAccessibility, RowsMadeBeyondTheViewAreOffScreenUntilTheyScrollIn)
{
    for (const bool cards : {false, true}) {
        SCOPED_TRACE(cards ? "cards" : "frames");
        Scrolling s(
            [cards](int row) -> QWidget* {
                QFrame* frame = cards ? new Card : new QFrame;
                if (auto* card = qobject_cast<Card*>(frame))
                    card->setClickable(true);
                frame->setAccessibleName(QStringLiteral("Ligne %1").arg(row));
                frame->setFixedHeight(50);
                return frame;
            },
            200);
        ASSERT_TRUE(waitUntil([&] { return !s.list->isMaking() && s.list->rowWidget(0); }));
        LazyRowList* column = s.list->column();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(column);
        ASSERT_TRUE(iface);
        const auto showing = [&] {
            QList<int> rows;
            for (int i = 0; i < iface->childCount(); ++i) {
                QAccessibleInterface* child = iface->child(i);
                if (!child->state().offscreen && !child->state().invisible)
                    rows << column->rowOfWidget(static_cast<QWidget*>(child->object()));
            }
            return rows;
        };
        const auto inView = [&] {
            QList<int> rows;
            for (int row : s.list->madeRows()) {
                if (column->isRowInView(row))
                    rows << row;
            }
            return rows;
        };
        // Made ahead beyond the view, but not showing.
        EXPECT_GT(s.list->madeRows().size(), inView().size());
        EXPECT_EQ(showing(), inView());
        EXPECT_EQ(showing().first(), 0);
        EXPECT_LE(showing().size(), 9);

        QScrollBar* bar = s.list->verticalScrollBar();
        bar->setValue(column->rowRect(100).top() + 20);
        ASSERT_TRUE(waitUntil([&] { return !s.list->isMaking(); }));
        const int top = column->rowAt(column->mapFrom(s.list->viewport(), QPoint(0, 0)).y());
        EXPECT_GT(top, 50);
        EXPECT_EQ(showing(), inView());
        EXPECT_EQ(showing().first(), top);
        if (cards)
            EXPECT_EQ(iface->child(0)->role(), QAccessible::Button);
    }
}

TEST(LazyRowListMaking, OneTurnMakesNoMoreRowsThanTheBudgetAllows)
{
    constexpr int kBudgetMs = 12;
    constexpr int kRowMs = 4;
    int made = 0;
    Scrolling s(
        [&made](int) -> QWidget* {
            ++made;
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < kRowMs) {
            }
            auto* row = new QFrame;
            row->setFixedHeight(30);
            return row;
        },
        0);
    s.list->column()->setMakingBudget(kBudgetMs);
    ASSERT_TRUE(waitUntil([&] { return s.list->viewport()->height() > 300 && s.list->column()->width() > 200; }));
    QList<QString> keys;
    for (int i = 0; i < 200; ++i)
        keys << QStringLiteral("k%1").arg(i);
    s.list->setRows(keys);  // one turn's making, right away
    EXPECT_GE(made, 1);
    EXPECT_LE(made, kBudgetMs / kRowMs + 1);
    // The rest come in the turns that follow, until the view and its margins are full.
    ASSERT_TRUE(waitUntil([&] { return !s.list->isMaking(); }, 30s));
    EXPECT_GT(made, kBudgetMs / kRowMs + 1);
    for (int row = 0; row < 400 / 30; ++row)
        EXPECT_TRUE(s.list->rowWidget(row)) << row;
}

TEST(LazyRowListKeys, TheFocusedRowIsAlwaysScrolledIntoView)
{
    for (const int rowHeight : {40, 700}) {
        SCOPED_TRACE(rowHeight);
        Scrolling s(
            [rowHeight](int row) -> QWidget* {
                auto* button = new QPushButton(QStringLiteral("Ligne %1").arg(row));
                button->setFixedHeight(rowHeight);
                return button;
            },
            300);
        s.list->column()->setRowNavigation(true);
        s.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&s.window));
        ASSERT_TRUE(waitUntil([&] { return !s.list->isMaking() && s.list->rowWidget(0); }));
        LazyRowList* column = s.list->column();
        s.list->rowWidget(0)->setFocus();
        const int last = 299;
        const struct {
            Qt::Key key;
            int lands;  // -1: beyond the row before, within a page
        } steps[] = {
            {Qt::Key_Down, 1}, {Qt::Key_Up, 0},         {Qt::Key_Up, 0},     {Qt::Key_End, last}, {Qt::Key_Down, last},
            {Qt::Key_PageUp, -1}, {Qt::Key_PageDown, -1}, {Qt::Key_Home, 0}, {Qt::Key_PageDown, -1},
        };
        int before = 0;
        for (const auto& step : steps) {
            // The view wanders off first: the key brings the focused row back.
            s.list->verticalScrollBar()->setValue(before > 150 ? 0 : s.list->verticalScrollBar()->maximum());
            QTest::keyClick(QApplication::focusWidget(), step.key);
            const int row = column->rowOfWidget(QApplication::focusWidget());
            if (step.lands >= 0)
                EXPECT_EQ(row, step.lands) << step.key;
            else
                EXPECT_NE(row, before) << step.key;
            ASSERT_GE(row, 0);
            EXPECT_TRUE(column->isRowInView(row)) << step.key << " row " << row;
            const QRect rect = column->rowRect(row);
            const int top = column->mapFrom(s.list->viewport(), QPoint(0, 0)).y();
            EXPECT_GE(rect.top(), top - 4) << "its top shows";
            before = row;
        }
    }
}
