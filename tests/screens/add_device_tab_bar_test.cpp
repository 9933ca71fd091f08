// The add-player screen's tab bar: one thin rule under the whole bar.

#include "screens/add_device_screen.h"
#include "support/test_platform.h"
#include "ui/theme.h"
#include "ui/ui_test_helpers.h"

#include <QImage>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(AddDeviceTabBar, TheGreyRuleRunsUnderTheTabsAcrossThePage)
{
    TestPlatform platform;
    {
        // The inner scope destroys the screen before the flush at the end, while the platform is
        // still there.
        AddDeviceScreen screen;
        screen.resize(900, 600);
        screen.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
        for (int tab : {0, 2}) {
            SCOPED_TRACE(tab);
            screen.tabs()->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            QTabBar* bar = screen.tabs()->tabBar();
            const QImage picture = screen.grab().toImage();
            const QColor rule = Theme::scheme().outlineVariant;
            const QRect first = bar->tabRect(0);
            const QRect last = bar->tabRect(bar->count() - 1);
            EXPECT_EQ(bar->width(), screen.tabs()->width()) << "the bar spans the page";
            // These x values are in the bar's own coordinates: two under the first and last tabs,
            // one 40 px past the last tab and one 5 px short of the screen's right edge. A rule
            // drawn just under the tabs would fail at the last two. The bar's height minus 1 gives
            // its bottom row of pixels.
            for (int x : {first.center().x() - 20, last.center().x(), last.right() + 40, screen.width() - 5}) {
                const QPoint foot = bar->mapTo(&screen, QPoint(x, bar->height() - 1));
                EXPECT_EQ(picture.pixelColor(foot), rule) << "x " << x;
            }
        }
    }
    uitest::flushDeletes();
}

}  // namespace
