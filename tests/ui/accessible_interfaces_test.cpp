// The application's own accessible interfaces for scroll areas and menus:
// an index out of range gets no child, the count matches the children handed
// out, and what a screen reader reads (roles, names, the scrolled content,
// the menu's actions) stays as Qt gives it.

#include "ui/accessible_interfaces.h"

#include "support/accessibility_probe.h"
#include "ui/snack_bar.h"
#include "ui/text_label.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Every index from -1 to count + 1: those below the count give a child that
// gives its index back, the others none.
void expectChildrenInRange(QAccessibleInterface* iface)
{
    const int count = iface->childCount();
    EXPECT_EQ(iface->child(-1), nullptr);
    EXPECT_EQ(iface->child(count), nullptr);
    EXPECT_EQ(iface->child(count + 1), nullptr);
    for (int i = 0; i < count; ++i) {
        QAccessibleInterface* child = iface->child(i);
        ASSERT_NE(child, nullptr) << i;
        EXPECT_EQ(iface->indexOfChild(child), i);
        EXPECT_EQ(child->parent(), iface);
    }
}

class ScrolledPage : public QScrollArea {
    Q_OBJECT
};

class AccessibleInterfacesTest : public ::testing::Test {
protected:
    AccessibleInterfacesTest() { installAccessibleInterfaces(); }
    // The platform's accessibility on, as when a screen reader listens.
    AccessibilityProbe probe;
};

TEST_F(AccessibleInterfacesTest, AScrollAreaCountsTheScrollBarsShownAndKeepsItsContentReachable)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // A subclass, as the application's pages make them.
    auto* area = new ScrolledPage;
    auto* content = new QLabel(QStringLiteral("Résolution"));
    content->setMinimumSize(200, 2000);
    area->setWidget(content);
    layout->addWidget(area);
    window.resize(300, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(area);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::Client);
    // The viewport and the vertical scroll bar's container.
    ASSERT_EQ(iface->childCount(), 2);
    expectChildrenInRange(iface);
    QAccessibleInterface* viewport = iface->child(0);
    ASSERT_EQ(viewport->childCount(), 1);
    EXPECT_EQ(viewport->child(0)->object(), content);
    EXPECT_EQ(viewport->child(0)->text(QAccessible::Name), QStringLiteral("Résolution"));
    EXPECT_EQ(iface->child(1)->object(), area->verticalScrollBar()->parentWidget());
    EXPECT_EQ(iface->childAt(iface->child(1)->rect().center().x(), iface->child(1)->rect().center().y()),
              iface->child(1));

    // The page covered: its scroll bar hidden, the index read before is out
    // of range.
    area->hide();
    EXPECT_EQ(iface->childCount(), 1);
    EXPECT_EQ(iface->child(1), nullptr);
    expectChildrenInRange(iface);
}

TEST_F(AccessibleInterfacesTest, AMenuHandsOutItsActionsAsNamedItemsPressedByTheirAction)
{
    QWidget window;
    auto* menu = new QMenu(&window);
    QAction* first = menu->addAction(QStringLiteral("&Définir par défaut"));
    menu->addSeparator();
    QAction* last = menu->addAction(QStringLiteral("Retirer du planning"));
    last->setEnabled(false);
    QSignalSpy triggered(first, &QAction::triggered);
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(menu);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::PopupMenu);
    ASSERT_EQ(iface->childCount(), 3);
    expectChildrenInRange(iface);
    QAccessibleInterface* item = iface->child(0);
    EXPECT_EQ(item->role(), QAccessible::MenuItem);
    EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("Définir par défaut"));
    EXPECT_FALSE(item->rect().isEmpty());
    EXPECT_EQ(iface->child(1)->role(), QAccessible::Separator);
    EXPECT_TRUE(iface->child(2)->state().disabled);
    EXPECT_TRUE(iface->child(2)->actionInterface()->actionNames().isEmpty());
    EXPECT_EQ(iface->childAt(item->rect().center().x(), item->rect().center().y()), item);

    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(triggered.count(), 1);
    menu->hide();
    EXPECT_TRUE(item->state().invisible);
    // The item goes with its action.
    const QAccessible::Id id = QAccessible::uniqueId(item);
    delete menu;
    EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
}

// The Alert events sent while it lives, by object.
class AlertListener {
public:
    AlertListener() { previous_ = QAccessible::installUpdateHandler(&AlertListener::record); }
    ~AlertListener() { QAccessible::installUpdateHandler(previous_); }
    static QStringList& alerts()
    {
        static QStringList list;
        return list;
    }

private:
    static void record(QAccessibleEvent* event)
    {
        if (event->type() == QAccessible::Alert)
            alerts().append(event->accessibleInterface()->text(QAccessible::Name));
    }
    QAccessible::UpdateHandler previous_ = nullptr;
};

TEST_F(AccessibleInterfacesTest, ASnackBarIsAnAlertAnnouncedAsItAppears)
{
    AlertListener listener;
    AlertListener::alerts().clear();
    QWidget window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SnackBar* bar = SnackBar::show(&window, QStringLiteral("Planning envoyé à l'écran."));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar);
    EXPECT_EQ(iface->role(), QAccessible::AlertMessage);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Planning envoyé à l'écran."));
    QTest::qWait(20);
    EXPECT_EQ(AlertListener::alerts(), QStringList{QStringLiteral("Planning envoyé à l'écran.")});
}

TEST_F(AccessibleInterfacesTest, AnErrorLineIsAnAlertAnnouncedForEachNewText)
{
    AlertListener listener;
    AlertListener::alerts().clear();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QLabel* error = textLabel(QString(), TextRole::Error, &window);
    error->hide();
    layout->addWidget(error);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(error)->role(), QAccessible::AlertMessage);

    error->setText(QStringLiteral("Adresse IP invalide."));
    error->show();
    QTest::qWait(20);
    error->setText(QStringLiteral("Port invalide."));
    QTest::qWait(20);
    // The same text painted again is not announced again.
    error->update();
    QTest::qWait(20);
    // Hidden, then shown again with the same text: announced again.
    error->hide();
    error->show();
    QTest::qWait(20);
    EXPECT_EQ(AlertListener::alerts(), (QStringList{QStringLiteral("Adresse IP invalide."), QStringLiteral("Port invalide."),
                                                    QStringLiteral("Port invalide.")}));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(error)->text(QAccessible::Name), QStringLiteral("Port invalide."));
}

} // namespace

#include "accessible_interfaces_test.moc"
