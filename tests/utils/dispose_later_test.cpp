#include "utils/dispose_later.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(DisposeLater, DeletesOneSecondLater)
{
    QPointer<QLineEdit> field = new QLineEdit;
    QElapsedTimer clock;
    clock.start();
    disposeLater(field);
    ASSERT_TRUE(field);
    field->setText(QStringLiteral("encore utilisable"));  // still usable right after the call
    QTest::qWait(700);
    EXPECT_TRUE(field);
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.isNull(); }, 3000));
    EXPECT_GE(clock.elapsed(), 1000);
}

TEST(DisposeLater, ObjectDestroyedFirstIsLeftAlone)
{
    auto* parent = new QObject;
    auto* child = new QObject(parent);
    disposeLater(child);
    delete parent;  // destroys the child before the delay ends
    QTest::qWait(1300);  // a pending second deletion would be reported here by AddressSanitizer
    disposeLater(nullptr);
    SUCCEED();
}

}  // namespace
