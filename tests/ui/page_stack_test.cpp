#include "ui/app_bar.h"
#include "ui/icon_button.h"
#include "ui/page_stack.h"
#include "ui/ui_test_helpers.h"

#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class PageStackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        stack = new PageStack(window.get());
        layout->addWidget(stack);
        home = new QWidget;
        homeField = new QLineEdit(home);
        stack->setRoot(home);
        window->resize(600, 400);
        window->show();
    }

    std::unique_ptr<QWidget> window;
    PageStack* stack = nullptr;
    QWidget* home = nullptr;
    QLineEdit* homeField = nullptr;
};

TEST_F(PageStackTest, PushedPageAwaitsTheResultItIsPoppedWith)
{
    homeField->setText("état conservé");
    QPointer<QWidget> page = new QWidget;
    auto* inner = new QPushButton("Valider", page);
    QObject::connect(inner, &QPushButton::clicked, inner,
                     [inner] { PageStack::of(inner)->popPage(PageStack::pageOf(inner), QVariant(42)); });

    uitest::when([&] { return page && page->isVisible(); }, [&] {
        EXPECT_EQ(stack->top(), page.data());
        EXPECT_EQ(stack->depth(), 2);
        EXPECT_FALSE(home->isVisible());
        QTest::mouseClick(inner, Qt::LeftButton);
    });
    const QVariant result = QCoro::waitFor(stack->pushForResult(page));

    EXPECT_EQ(result, QVariant(42));
    EXPECT_EQ(stack->top(), home);
    EXPECT_TRUE(home->isVisible());
    EXPECT_EQ(homeField->text(), "état conservé");
    uitest::flushDeletes();
    EXPECT_TRUE(page.isNull()) << "a popped page is deleted";
}

TEST_F(PageStackTest, BackArrowPopsWithoutResultUnlessThePageHandlesBack)
{
    QPointer<QWidget> page = new QWidget;
    auto* bar = new AppBar("Détail", page);
    new QVBoxLayout(page);
    page->layout()->addWidget(bar);
    bool handlerRan = false;

    uitest::when([&] { return bar->isVisible(); }, [&] {
        ASSERT_TRUE(bar->backButton()->isVisible()) << "pages above the root show the back arrow";
        EXPECT_EQ(bar->backButton()->accessibleName(), "Retour");
        stack->setBackHandler(page, [&] { handlerRan = true; });
        QTest::mouseClick(bar->backButton(), Qt::LeftButton);
        EXPECT_TRUE(handlerRan);
        EXPECT_EQ(stack->top(), page.data()) << "the handler decides; nothing popped yet";
        stack->setBackHandler(page, {});
        QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    });
    const QVariant result = QCoro::waitFor(stack->pushForResult(page));
    EXPECT_FALSE(result.isValid());
    EXPECT_EQ(stack->depth(), 1);
}

TEST_F(PageStackTest, RootIsNeverPoppedAndPoppingALowerPageClosesThoseAbove)
{
    stack->pop();
    stack->back();
    EXPECT_FALSE(stack->popPage(home));
    EXPECT_EQ(stack->top(), home);

    auto* first = new QWidget;
    auto* second = new QWidget;
    QVariant firstResult(QStringLiteral("unset"));
    bool firstDone = false;
    auto waitFirst = [&]() -> QCoro::Task<void> {
        firstResult = co_await stack->pushForResult(first);
        firstDone = true;
    };
    auto task = waitFirst();
    stack->push(second);
    EXPECT_EQ(stack->depth(), 3);
    EXPECT_TRUE(stack->popPage(first, QVariant(7)));
    EXPECT_EQ(stack->top(), home);
    EXPECT_TRUE(QTest::qWaitFor([&] { return firstDone; }));
    EXPECT_EQ(firstResult, QVariant(7));
}

TEST_F(PageStackTest, PageDeletedElsewhereReleasesItsAwaiter)
{
    QPointer<QWidget> page = new QWidget;
    QTimer::singleShot(20, page, [page] { delete page.data(); });
    const QVariant result = QCoro::waitFor(stack->pushForResult(page));
    EXPECT_FALSE(result.isValid());
    EXPECT_EQ(stack->top(), home);
    EXPECT_EQ(stack->depth(), 1);
}

TEST_F(PageStackTest, OfFindsTheStackFromWidgetsOutsideThePages)
{
    auto* overlay = new QWidget(window.get());  // a sheet or snack bar lives on the window itself
    EXPECT_EQ(PageStack::of(overlay), stack);
    EXPECT_EQ(PageStack::of(homeField), stack);
    EXPECT_EQ(PageStack::pageOf(homeField), home);
    EXPECT_EQ(PageStack::pageOf(overlay), nullptr);
}

} // namespace
