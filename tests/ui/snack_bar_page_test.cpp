// A snack bar belongs to the page that raised it and never hides a control.

#include "ui/page_stack.h"
#include "ui/snack_bar.h"
#include "ui/stack_window.h"
#include "ui/ui_test_helpers.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A page with a field at the top, a scrolling list of buttons, a bottom row of
// commands, and a round button that it places itself at its bottom centre.
class CommandPage : public QWidget {
public:
    explicit CommandPage(int listButtons)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLineEdit(this));
        auto* list = new QWidget;
        auto* listLayout = new QVBoxLayout(list);
        for (int i = 0; i < listButtons; ++i)
            listLayout->addWidget(new QPushButton(QStringLiteral("Ligne %1").arg(i)));
        listLayout->addStretch(1);
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setWidget(list);
        layout->addWidget(scroll, 1);
        auto* commands = new QHBoxLayout;
        for (const char* name : {"Lecture", "Pause", "Redémarrer", "Vider l'écran"})
            commands->addWidget(new QPushButton(QString::fromUtf8(name)));
        layout->addLayout(commands);
        floating = new QPushButton(QStringLiteral("+"), this);
        floating->resize(56, 56);
    }

    void resizeEvent(QResizeEvent*) override { floating->move((width() - 56) / 2, height() - 72); }

    QPushButton* floating;
};

class SnackBarPageTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        shown.window.reset();
        uitest::flushDeletes();
    }

    // The shown controls of `page` that the bar covers.
    QStringList covered(QWidget* page, const SnackBar* bar) const
    {
        QStringList names;
        const auto buttons = page->findChildren<QWidget*>();
        for (QWidget* w : buttons) {
            if (!w->isVisible() || !(w->focusPolicy() & Qt::TabFocus) || qobject_cast<QScrollArea*>(w))
                continue;
            const QRect seen = w->visibleRegion().boundingRect();
            if (seen.isEmpty())
                continue;
            const QRect inWindow(w->mapTo(shown.window.get(), seen.topLeft()), seen.size());
            if (inWindow.intersects(bar->geometry()))
                names << (qobject_cast<QPushButton*>(w) ? qobject_cast<QPushButton*>(w)->text() : w->metaObject()->className());
        }
        return names;
    }

    uitest::StackWindow shown{QSize(700, 420)};
    PageStack* stack = shown.stack;
};

TEST_F(SnackBarPageTest, ItNeverHidesAControlAndGivesTheRoomBack)
{
    for (int rows : {0, 3, 40}) {
        SCOPED_TRACE(rows);
        auto* page = new CommandPage(rows);
        stack->push(page);
        QCoreApplication::processEvents();
        const QRect commandsBefore = uitest::buttonWithText(page, QStringLiteral("Pause"))->geometry();

        QPointer<SnackBar> bar = SnackBar::show(page->floating, QStringLiteral("Commande envoyée."), 60000);
        QCoreApplication::processEvents();
        EXPECT_EQ(covered(page, bar), QStringList());
        EXPECT_GE(bar->geometry().bottom(), shown.window->height() - 140) << "still at the bottom of the page";

        bar->dismiss();
        QCoreApplication::processEvents();
        EXPECT_EQ(uitest::buttonWithText(page, QStringLiteral("Pause"))->geometry(), commandsBefore);
        stack->pop();
        uitest::flushDeletes();
    }
}

TEST_F(SnackBarPageTest, ACoveredPageTakesItsBarAwayAClosedPageHandsItDown)
{
    auto* below = new CommandPage(2);
    stack->push(below);
    QPointer<SnackBar> bar = SnackBar::show(below, QStringLiteral("Écran « Accueil » enregistré."), 60000);
    ASSERT_TRUE(bar);

    // Another page over it: the bar goes.
    stack->push(new CommandPage(1));
    uitest::flushDeletes();
    EXPECT_TRUE(bar.isNull() || bar->isClosed());
    stack->pop();

    // A page that says what it did and closes: the page shown again keeps the
    // message, and the room for it.
    auto* above = new CommandPage(1);
    stack->push(above);
    QPointer<SnackBar> done = SnackBar::show(above, QStringLiteral("Programme envoyé à « Accueil »."), 60000);
    stack->pop();
    uitest::flushDeletes();
    ASSERT_TRUE(done);
    EXPECT_FALSE(done->isClosed());
    EXPECT_TRUE(done->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(covered(below, done), QStringList());
}

}  // namespace
