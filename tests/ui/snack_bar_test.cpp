#include "ui/icon_button.h"
#include "ui/navigation_bar.h"
#include "ui/page_stack.h"
#include "ui/snack_bar.h"
#include "ui/ui_test_helpers.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class SnackBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        stack = new PageStack(window.get());
        layout->addWidget(stack);
        stack->setRoot(new QWidget);
        window->resize(800, 600);
        window->show();
    }

    std::unique_ptr<QWidget> window;
    PageStack* stack = nullptr;
};

TEST_F(SnackBarTest, ShowsPlainTextAtTheBottomOfTheWindowAndOutlivesItsPage)
{
    QPointer<QWidget> page = new QWidget;
    auto* button = new QPushButton(page);
    stack->push(page);

    const QString text = QStringLiteral("Écran « <b>Salle</b> » enregistré.");
    QPointer<SnackBar> bar = SnackBar::show(button, text, 60000);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->parentWidget(), window.get());
    EXPECT_EQ(bar->text(), text);
    EXPECT_EQ(bar->findChild<QLabel*>()->textFormat(), Qt::PlainText);
    const QRect g = bar->geometry();
    EXPECT_GE(g.top(), window->height() / 2);
    EXPECT_LE(g.bottom(), window->height());
    EXPECT_GE(g.bottom(), window->height() - 30);
    EXPECT_NEAR(g.center().x(), window->width() / 2, 2);

    stack->pop();
    uitest::flushDeletes();
    EXPECT_TRUE(page.isNull());
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(SnackBar::current(window.get()), bar.data());

    window->resize(500, 400);
    QCoreApplication::processEvents();
    EXPECT_GE(bar->geometry().bottom(), 400 - 30);
    EXPECT_LE(bar->geometry().right(), 500);
}

TEST_F(SnackBarTest, ClosesAfterItsDuration)
{
    QPointer<SnackBar> bar = SnackBar::show(window.get(), "Bonjour", 80);
    QSignalSpy closed(bar.data(), &SnackBar::closed);
    EXPECT_EQ(bar->closeButton(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.isNull(); }, 2000));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(SnackBar::current(window.get()), nullptr);
}

TEST_F(SnackBarTest, NewSnackBarReplacesTheCurrentOne)
{
    QPointer<SnackBar> first = SnackBar::show(window.get(), "Premier", 60000);
    QSignalSpy firstClosed(first.data(), &SnackBar::closed);
    QPointer<SnackBar> second = SnackBar::show(window.get(), "Second", 60000);
    EXPECT_EQ(firstClosed.count(), 1);
    uitest::flushDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(SnackBar::current(window.get()), second.data());
}

TEST_F(SnackBarTest, ActionRunsOnceAndCloses)
{
    int runs = 0;
    QPointer<SnackBar> bar = SnackBar::show(window.get(), "Programme envoyé.", 0,
                                            "Publier aussi sur les réseaux sociaux", [&] { ++runs; });
    QSignalSpy closed(bar.data(), &SnackBar::closed);
    ASSERT_TRUE(bar->actionButton());
    ASSERT_TRUE(bar->closeButton());
    EXPECT_EQ(bar->closeButton()->accessibleName(), "Fermer");
    QTest::qWait(50);
    EXPECT_TRUE(bar) << "a duration of 0 keeps it until dismissed";
    QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(bar->isClosed());
}

TEST_F(SnackBarTest, CloseButtonDismissesWithoutTheAction)
{
    int runs = 0;
    QPointer<SnackBar> bar = SnackBar::show(window.get(), "Texte", 8000, "Action", [&] { ++runs; });
    QSignalSpy closed(bar.data(), &SnackBar::closed);
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    bar->dismiss();  // a second close changes nothing
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(SnackBarTest, StaysAboveAVisibleNavigationBar)
{
    // A root page with a bottom navigation bar, like the home screen.
    auto* home = stack->root();
    auto* layout = new QVBoxLayout(home);
    layout->addStretch(1);
    auto* nav = new NavigationBar(home);
    nav->addDestination("tv", "tv_outlined", "Écrans");
    layout->addWidget(nav);
    QCoreApplication::processEvents();
    const int navTop = nav->mapTo(window.get(), QPoint(0, 0)).y();

    QPointer<SnackBar> bar = SnackBar::show(nav, "Texte", 60000);
    EXPECT_LE(bar->geometry().bottom(), navTop);
    EXPECT_GE(bar->geometry().bottom(), navTop - 30);

    window->resize(700, 500);
    QCoreApplication::processEvents();
    const int movedNavTop = nav->mapTo(window.get(), QPoint(0, 0)).y();
    EXPECT_LE(bar->geometry().bottom(), movedNavTop);
    EXPECT_GE(bar->geometry().bottom(), movedNavTop - 30);
}

} // namespace
