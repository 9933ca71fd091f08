// The column that makes its rows only while they are in view, with a plain
// source of buttons of varied heights.

#include "support/coro_test_helpers.h"
#include "ui/lazy_row_list.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace {

// Rows "row N" whose buttons are 20 to 60 pixels tall; `texts` says what each shows.
class Rows : public LazyRowList::Source {
public:
    explicit Rows(int count)
    {
        for (int i = 0; i < count; ++i)
            texts.append(QStringLiteral("row %1").arg(i));
    }
    int rowCount() const override { return int(texts.size()); }
    QString rowKey(int row) const override { return texts.at(row).section(u'|', 0, 0); }
    QString rowSignature(int row) const override { return texts.at(row); }
    int estimatedRowHeight(int, int) const override { return 30; }
    QWidget* buildRow(int row, QWidget* parent) override
    {
        ++made;
        auto* button = new QPushButton(texts.at(row), parent);
        button->setFixedHeight(20 + (row % 5) * 10);
        button->setProperty("focusKey", QStringLiteral("button"));
        return button;
    }
    bool updateRow(int row, QWidget* widget) override
    {
        if (!updates)
            return false;
        auto* button = static_cast<QPushButton*>(widget);
        button->setText(texts.at(row));
        button->setFixedHeight(20 + (row % 5) * 10);
        return true;
    }
    QStringList texts;
    int made = 0;
    bool updates = false;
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
        processEventsFor(20ms);
    }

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
