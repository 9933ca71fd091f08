// The application's own accessible interfaces for scroll areas and menus:
// an index out of range gets no child, the count matches the children handed
// out, and what a screen reader reads (roles, names, the scrolled content,
// the menu's actions) stays as Qt gives it. Messages are announced as alerts
// when they appear and at each new text, painted or not; icons read as
// nothing unless named in French; dialogs leave out their empty labels.

#include "ui/accessible_interfaces.h"

#include "support/accessibility_probe.h"
#include "support/coro_test_helpers.h"
#include "ui/material_icons.h"
#include "ui/message_dialog.h"
#include "ui/snack_bar.h"
#include "ui/text_label.h"
#include "ui/ui_test_helpers.h"

#include <QAccessible>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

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

TEST_F(AccessibleInterfacesTest, ASnackBarIsAnAlertAnnouncedAsItAppears)
{
    a11y::AlertRecorder alerts;
    QWidget window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SnackBar* bar = SnackBar::show(&window, QStringLiteral("Planning envoyé à l'écran."));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar);
    EXPECT_EQ(iface->role(), QAccessible::AlertMessage);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Planning envoyé à l'écran."));
    ASSERT_TRUE(waitUntil([&] { return !alerts.alerts().isEmpty(); }, 10s));
    uitest::flushPosted();
    EXPECT_EQ(alerts.alerts(), QStringList{QStringLiteral("Planning envoyé à l'écran.")});
}

// An error line in a window: hidden, with no text, as screens make them.
class ErrorLineTest : public AccessibleInterfacesTest {
protected:
    ErrorLineTest()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("Adresse IP")));
        error = textLabel(QString(), TextRole::Error, &window);
        error->hide();
        layout->addWidget(error);
        window.resize(400, 300);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Sets the text, then waits until it is announced.
    bool announced(const QString& text)
    {
        error->setText(text);
        return waitUntil([&] { return alerts().endsWith(text); }, 10s);
    }

    const QStringList& alerts() const { return recorder.alerts(); }

    a11y::AlertRecorder recorder;
    QWidget window;
    QLabel* error = nullptr;
};

TEST_F(ErrorLineTest, IsAnAlertAnnouncedWhenShownAndForEachNewText)
{
    EXPECT_EQ(QAccessible::queryAccessibleInterface(error)->role(), QAccessible::AlertMessage);

    error->setText(QStringLiteral("Adresse IP invalide."));
    error->show();
    ASSERT_TRUE(waitUntil([&] { return !alerts().isEmpty(); }, 10s));
    ASSERT_TRUE(announced(QStringLiteral("Port invalide.")));
    // The same text set or painted again is not announced again.
    error->setText(QStringLiteral("Port invalide."));
    error->repaint();
    uitest::flushPosted();
    // Hidden, then shown again with the same text: announced again.
    error->hide();
    error->show();
    ASSERT_TRUE(waitUntil([&] { return alerts().size() == 3; }, 10s));
    uitest::flushPosted();
    EXPECT_EQ(alerts(), (QStringList{QStringLiteral("Adresse IP invalide."), QStringLiteral("Port invalide."),
                                                    QStringLiteral("Port invalide.")}));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(error)->text(QAccessible::Name), QStringLiteral("Port invalide."));
}

TEST_F(ErrorLineTest, ANewTextIsAnnouncedEvenWhenTheLineIsNotPaintedAgain)
{
    error->setText(QStringLiteral("L'adresse IP est requise"));
    error->show();
    ASSERT_TRUE(waitUntil([&] { return alerts().size() == 1; }, 10s));
    // Nothing of the window is painted any more (covered, or drawn off
    // screen): each new text is announced all the same, once.
    window.setUpdatesEnabled(false);
    const QStringList texts{QStringLiteral("Adresse IP invalide (ex. 192.168.1.42)"),
                            QStringLiteral("Port invalide (1-65535)"), QStringLiteral("L'adresse IP est requise")};
    for (const QString& text : texts) {
        ASSERT_TRUE(announced(text)) << text.toStdString();
        error->setText(text);
        uitest::flushPosted();
    }
    EXPECT_EQ(alerts(), QStringList{QStringLiteral("L'adresse IP est requise")} + texts);

    // A line whose parent lays it out by hand, and one moved to another
    // parent, are announced the same.
    auto* holder = new QWidget(&window);
    error->setParent(holder);
    error->move(4, 4);
    error->show();
    holder->show();
    ASSERT_TRUE(waitUntil([&] { return alerts().size() == 5; }, 10s));
    ASSERT_TRUE(announced(QStringLiteral("Écran injoignable")));
    uitest::flushPosted();
    EXPECT_EQ(alerts().size(), 6);
}

// ---- decorations and dialogs ------------------------------------------------------

TEST_F(AccessibleInterfacesTest, AnIconLabelReadsAsNothingUntilItIsNamed)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    QLabel* icon = iconLabel(QStringLiteral("expand_more"), 24, QColor(0x5F, 0x71, 0x80), &window);
    layout->addWidget(icon);
    layout->addWidget(new QLabel(QStringLiteral("Urbanisme")));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(icon);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->text(QAccessible::Name), QString());
    EXPECT_EQ(iface->text(QAccessible::Description), QString());
    EXPECT_TRUE(iface->state().invisible);
    EXPECT_EQ(iface->childCount(), 0);
    EXPECT_EQ(a11y::iconNames(&window), QStringList());
    // A screen reader going through what is shown meets the text only.
    QStringList shown;
    for (QAccessibleInterface* node : a11y::visibleNodes(a11y::of(&window)))
        shown << node->text(QAccessible::Name);
    EXPECT_EQ(shown, (QStringList{QString(), QStringLiteral("Urbanisme")}));

    // Where the icon alone says something, its French name is read.
    icon->setAccessibleName(QStringLiteral("Document PDF"));
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Document PDF"));
    EXPECT_EQ(iface->role(), QAccessible::Graphic);
    EXPECT_FALSE(iface->state().invisible);
}

TEST_F(AccessibleInterfacesTest, TheCheckFindsTheIconFontsNames)
{
    ASSERT_TRUE(MaterialIcons::contains(QStringLiteral("expand_more")));
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* named = new QLabel(&window);
    named->setAccessibleName(QStringLiteral("expand_more"));
    layout->addWidget(named);
    auto* described = new QLabel(QStringLiteral("Arrêté"), &window);
    described->setAccessibleDescription(QStringLiteral("icône picture_as_pdf"));
    layout->addWidget(described);
    // French words that are also icon names are not taken for them.
    layout->addWidget(new QLabel(QStringLiteral("Choisir une image"), &window));
    EXPECT_EQ(a11y::iconNames(&window).size(), 2) << a11y::iconNames(&window).join(QLatin1Char('\n')).toStdString();
}

// The names of a dialog's children, in order.
QStringList childNames(QWidget* dialog)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(dialog);
    QStringList names;
    for (int i = 0; i < iface->childCount(); ++i)
        names << iface->child(i)->text(QAccessible::Name);
    return names;
}

TEST_F(AccessibleInterfacesTest, ADialogLeavesOutItsLabelsThatShowNothing)
{
    struct Case {
        QString title;
        QString text;
        QStringList children;
    };
    const QString title = QStringLiteral("Supprimer cet écran ?");
    const QString text = QStringLiteral("« Accueil » sera retiré de la liste.");
    const QList<Case> cases{
        {title, text, {title, text, QStringLiteral("Annuler"), QStringLiteral("Supprimer")}},
        {title, QString(), {title, QStringLiteral("Annuler"), QStringLiteral("Supprimer")}},
        {QString(), text, {text, QStringLiteral("Annuler"), QStringLiteral("Supprimer")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        MessageDialog dialog(nullptr, c.title, c.text);
        dialog.addButton(QStringLiteral("Annuler"), QDialog::Rejected);
        dialog.addButton(QStringLiteral("Supprimer"), QDialog::Accepted, true);
        dialog.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&dialog);
        EXPECT_EQ(iface->role(), QAccessible::Dialog);
        EXPECT_EQ(childNames(&dialog), c.children);
        expectChildrenInRange(iface);
        EXPECT_EQ(a11y::emptyDialogLabels(&dialog), QStringList());
        dialog.reject();
    }

    // A title given afterwards comes back among the children.
    MessageDialog dialog(nullptr, QString());
    dialog.addButton(QStringLiteral("Fermer"), QDialog::Accepted, true);
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(childNames(&dialog), QStringList{QStringLiteral("Fermer")});
    dialog.titleLabel()->setText(QStringLiteral("Nouvelle rubrique"));
    dialog.titleLabel()->show();
    EXPECT_EQ(childNames(&dialog), (QStringList{QStringLiteral("Nouvelle rubrique"), QStringLiteral("Fermer")}));
    expectChildrenInRange(QAccessible::queryAccessibleInterface(&dialog));
    dialog.reject();
}

} // namespace

#include "accessible_interfaces_test.moc"
