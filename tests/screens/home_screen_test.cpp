/*
 * Runs the real start-up once inside a shown window, then drives the home screen through mouse,
 * keyboard and accessibility and checks what the user would see. The fixture keeps the window and
 * the application widget in static members, because GoogleTest builds a new fixture object for
 * each test. The tests therefore share live state: those that switch tabs finish back on index 0,
 * which the root page test expects to find.
 */
#include "app_main.h"
#include "screens/devices_tab.h"
#include "screens/home_screen.h"
#include "screens/programmes_tab.h"
#include "ui/color_scheme.h"
#include "ui/navigation_bar.h"
#include "ui/page_stack.h"
#include "ui/theme.h"
#include "vorlane_tamblorin_app.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// One start-up for the whole executable, as in the application: the system
// palette is dark before appMain() runs.
class HomeScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // These colours must be in place before appMain(), so that the palette checks can only
        // pass if start-up replaces them.
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Base, QColor(0x10, 0x10, 0x10));
        dark.setColor(QPalette::Text, Qt::white);
        dark.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
        dark.setColor(QPalette::Highlight, QColor(0x80, 0x80, 0xff));
        QApplication::setPalette(dark);

        window = new QWidget;
        // The container is a child of the window, so deleting the window in TearDownTestSuite()
        // also deletes it and the widgets below it.
        auto* container = new QWidget(window);
        (new QVBoxLayout(window))->addWidget(container);
        appMain(container);
        window->resize(900, 700);
        window->show();
        // The application's event loop delivers the palette change to the
        // widgets made before start-up.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        QCoreApplication::processEvents();
        // The lookup has to follow appMain(), which puts the application widget under the window.
        // findChild() gives null if there is none, and home() dereferences the result, so the
        // first test asserts it.
        app = window->findChild<VorlaneTamblorinApp*>();
    }

    static void TearDownTestSuite()
    {
        delete window;
        window = nullptr;
    }

    HomeScreen* home() const { return app->homeScreen(); }

    static inline QWidget* window = nullptr;
    static inline VorlaneTamblorinApp* app = nullptr;
};

TEST_F(HomeScreenTest, StartsInFrenchWithTheLightSchemeOfTheSeedEvenOnADarkSystem)
{
    ASSERT_TRUE(app);
    const ColorScheme expected = ColorScheme::lightFromSeed(0xFF0B3D5C);
    EXPECT_EQ(Theme::scheme(), expected);
    EXPECT_EQ(window->windowTitle(), "Vorlane Tamblorin");
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");

    // One widget predates start-up and the other was made by it, so both must end with the same
    // colours. The cast gives the braced list a single element type, without which it would not
    // compile.
    for (const QWidget* w : {window, static_cast<QWidget*>(home())}) {
        const QPalette p = w->palette();
        EXPECT_EQ(p.color(QPalette::Window), expected.surface);
        EXPECT_EQ(p.color(QPalette::WindowText), expected.onSurface);
        EXPECT_EQ(p.color(QPalette::Base), expected.surfaceContainerLowest);
        EXPECT_EQ(p.color(QPalette::Text), expected.onSurface);
        EXPECT_EQ(p.color(QPalette::Button), expected.surfaceContainerLow);
        EXPECT_EQ(p.color(QPalette::Highlight), expected.primary);
        EXPECT_EQ(p.color(QPalette::HighlightedText), expected.onPrimary);
    }
    // A light scheme: light surface, dark text.
    EXPECT_GT(expected.surface.lightness(), 240);
    // QColor lightness runs from 0 to 255. These fixed bounds are independent of lightFromSeed(),
    // whereas the comparisons above would still pass if it returned a dark scheme.
    EXPECT_LT(expected.onSurface.lightness(), 40);

    EXPECT_EQ(QLocale().name(), "fr_FR");
    EXPECT_EQ(QLocale().toString(QDate(2024, 3, 5), "dddd d MMMM"), "mardi 5 mars");
    // translate() returns its source text when no translator knows it, so getting "Annuler"
    // instead of "Cancel" shows that a French catalogue is installed.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annuler");
}

TEST_F(HomeScreenTest, HomeIsTheRootPageWithPlayersTabFirst)
{
    PageStack* stack = app->pageStack();
    EXPECT_EQ(stack->root(), home());
    EXPECT_EQ(stack->top(), home());
    EXPECT_EQ(home()->currentIndex(), 0);
    EXPECT_EQ(home()->currentTab(), home()->devicesTab());
    EXPECT_TRUE(home()->devicesTab()->isVisible());

    NavigationBar* nav = home()->navigationBar();
    // Asserted rather than expected, since the lines below dereference buttons 0 and 1.
    ASSERT_EQ(nav->count(), 2);
    EXPECT_EQ(nav->button(0)->text(), "Écrans");
    EXPECT_EQ(nav->button(0)->accessibleName(), "Écrans");
    EXPECT_EQ(nav->button(1)->text(), "Programmes");
    EXPECT_EQ(nav->button(1)->accessibleName(), "Programmes");
    EXPECT_TRUE(nav->button(0)->isChecked());
    EXPECT_FALSE(nav->button(1)->isChecked());
}

TEST_F(HomeScreenTest, EachTabKeepsItsStateAcrossSwitches)
{
    NavigationBar* nav = home()->navigationBar();
    // A QPointer turns null when its widget is destroyed, so the assertions after the switches can
    // tell a kept tab from a rebuilt one.
    QPointer<DevicesTab> devices = home()->devicesTab();
    QPointer<ProgrammesTab> programmes = home()->programmesTab();
    auto* marker = new QLineEdit(devices);
    marker->setText("liste telle que laissée");
    // A child added to a parent that is already visible stays hidden until shown.
    marker->show();
    // Connected before the first click, the spy counts 1 after moving to index 1, still 1 after
    // the repeated click, and 2 after the return.
    QSignalSpy changed(nav, &NavigationBar::currentChanged);

    QTest::mouseClick(nav->button(1), Qt::LeftButton);
    EXPECT_EQ(home()->currentIndex(), 1);
    EXPECT_TRUE(programmes->isVisible());
    EXPECT_FALSE(devices->isVisible());
    EXPECT_TRUE(nav->button(1)->isChecked());
    EXPECT_FALSE(nav->button(0)->isChecked());

    QTest::mouseClick(nav->button(1), Qt::LeftButton);  // the selected one again: nothing changes
    EXPECT_EQ(home()->currentIndex(), 1);
    EXPECT_EQ(changed.count(), 1);

    QTest::mouseClick(nav->button(0), Qt::LeftButton);
    EXPECT_EQ(home()->currentIndex(), 0);
    ASSERT_TRUE(devices);
    ASSERT_TRUE(programmes);
    EXPECT_EQ(home()->devicesTab(), devices.data());
    EXPECT_EQ(home()->programmesTab(), programmes.data());
    EXPECT_TRUE(marker->isVisible());
    EXPECT_EQ(marker->text(), "liste telle que laissée");
    EXPECT_EQ(changed.count(), 2);
    // Removes the marker from the shared devices tab, so later tests do not find it there.
    delete marker;
}

TEST_F(HomeScreenTest, KeyboardReachesTheDestinations)
{
    NavigationBar* nav = home()->navigationBar();
    nav->button(1)->setFocus();
    QTest::keyClick(nav->button(1), Qt::Key_Space);
    EXPECT_EQ(home()->currentIndex(), 1);
    nav->button(0)->setFocus();
    // Return is tried on the way back, so both keys are covered and the selection ends at index 0.
    QTest::keyClick(nav->button(0), Qt::Key_Return);
    EXPECT_EQ(home()->currentIndex(), 0);
}

TEST_F(HomeScreenTest, TheToggleActionOfAssistiveTechnologyChoosesADestination)
{
    NavigationBar* nav = home()->navigationBar();
    const auto toggle = [](QAbstractButton* button) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        // A failed ASSERT leaves only the lambda, not the test, so the expectations after each
        // call still run.
        ASSERT_TRUE(iface && iface->actionInterface());
        ASSERT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    toggle(nav->button(1));
    EXPECT_EQ(home()->currentIndex(), 1);
    EXPECT_EQ(home()->currentTab(), static_cast<QWidget*>(home()->findChild<ProgrammesTab*>()));
    EXPECT_FALSE(nav->button(0)->isChecked());
    EXPECT_TRUE(nav->button(1)->isChecked());
    // The selected destination stays selected.
    toggle(nav->button(1));
    // Toggling an ordinary checked button would uncheck it; here that would leave no destination
    // selected.
    EXPECT_EQ(home()->currentIndex(), 1);
    EXPECT_TRUE(nav->button(1)->isChecked());
    toggle(nav->button(0));
    EXPECT_EQ(home()->currentIndex(), 0);
    EXPECT_TRUE(nav->button(0)->isChecked());
    EXPECT_FALSE(nav->button(1)->isChecked());
}

} // namespace
