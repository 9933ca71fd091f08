#include "ui/busy_dialog.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/page_stack.h"
#include "ui/pending_work.h"
#include "ui/progress_dialog.h"
#include "ui/stack_window.h"
#include "ui/ui_test_helpers.h"
#include "support/coro_test_helpers.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A page that holds changes while told so.
class EditedPage : public QWidget, public PendingWork {
public:
    explicit EditedPage(QString loss) : loss_(std::move(loss)) {}
    bool hasUnsavedChanges() const override { return changed; }
    QString unsavedChangesText() const override { return loss_; }
    bool changed = true;

private:
    QString loss_;
};

class PendingWorkTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        shown.window.reset();
        uitest::flushDeletes();
    }

    QList<PendingWork*> pending() const { return PendingWork::pendingIn(window.get()); }

    uitest::StackWindow shown;
    std::unique_ptr<QWidget>& window = shown.window;
    PageStack* stack = shown.stack;
};

TEST_F(PendingWorkTest, CoveredPagesCountPoppedPagesAndClosedDialogsDoNot)
{
    auto* below = new EditedPage(QStringLiteral("A"));
    auto* above = new EditedPage(QStringLiteral("B"));
    stack->push(below);
    stack->push(above);
    EXPECT_EQ(pending(), (QList<PendingWork*>{below, above})) << "a covered page still holds its changes";

    above->changed = false;
    EXPECT_EQ(pending(), (QList<PendingWork*>{below}));
    above->changed = true;
    stack->pop();
    EXPECT_EQ(pending(), (QList<PendingWork*>{below})) << "a popped page waiting for its deletion";

    auto* sending = new ProgressDialog(below, QStringLiteral("Envoi à « Accueil »…"));
    EXPECT_FALSE(pending().contains(sending)) << "not shown yet";
    sending->open();
    ASSERT_TRUE(pending().contains(sending));
    EXPECT_EQ(sending->workUnderWay(), QStringLiteral("Envoi à « Accueil »…"));
    sending->finish();
    EXPECT_FALSE(pending().contains(sending));

    // A dialog shown without a parent, over the window.
    BusyDialog exporting(nullptr, QStringLiteral("Export de « Matinée »…"));
    exporting.open();
    ASSERT_TRUE(pending().contains(&exporting));
    EXPECT_EQ(exporting.workUnderWay(), QStringLiteral("Export de « Matinée »…"));
    exporting.finish();
    EXPECT_FALSE(pending().contains(&exporting));
}

TEST_F(PendingWorkTest, StoppingTheWorkCancelsOnlyWhatCanBeCancelled)
{
    struct Case {
        bool cancellable;
        int cancelRequests;
        bool shownAfter;
    };
    for (const Case c : {Case{true, 1, false}, Case{false, 0, true}}) {
        SCOPED_TRACE(c.cancellable);
        auto* dialog = new ProgressDialog(window.get(), QStringLiteral("Envoi à « Accueil »…"), c.cancellable);
        QSignalSpy cancelled(dialog, &ProgressDialog::cancelRequested);
        dialog->open();
        dialog->stopWork();
        EXPECT_EQ(cancelled.count(), c.cancelRequests);
        EXPECT_EQ(dialog->isVisible(), c.shownAfter);
        dialog->finish();
        delete dialog;
    }
}

TEST_F(PendingWorkTest, TheQuestionsNameEveryPieceOfWorkAndEveryLoss)
{
    stack->push(new EditedPage(QStringLiteral("Les modifications du programme « Matinée » seront perdues.")));
    auto* sending = new ProgressDialog(stack->top(), QStringLiteral("Envoi à « Accueil »…"), true);
    sending->open();
    BusyDialog exporting(window.get(), QStringLiteral("Export de « Matinée »…"));
    exporting.open();
    QSignalSpy cancelled(sending, &ProgressDialog::cancelRequested);

    QStringList asked;
    std::function<void(QWidget*)> answer = [&](QWidget* modal) {
        auto* dialog = qobject_cast<MessageDialog*>(modal);
        if (!dialog || dialog == static_cast<QWidget*>(sending)) {
            uitest::whenModal(answer);
            return;
        }
        asked << dialog->titleLabel()->text() + QStringLiteral(" | ") + dialog->textLabel()->text();
        const bool last = dialog->titleLabel()->text() == PendingWork::leaveTitle();
        QTest::mouseClick(dialog->button(QStringLiteral("Quitter")), Qt::LeftButton);
        if (!last)
            uitest::whenModal(answer);
    };
    uitest::whenModal(answer);
    EXPECT_TRUE(runTask(PendingWork::confirmClosing(window.get())));
    EXPECT_EQ(asked, (QStringList{"Arrêter et quitter ? | Envoi à « Accueil » en cours\nExport de « Matinée » en cours\n"
                                  "Quitter maintenant les arrête avant la fin.",
                                  "Quitter sans enregistrer ? | Les modifications du programme « Matinée » seront "
                                  "perdues."}));
    EXPECT_EQ(cancelled.count(), 1) << "the sending is stopped once the operator chose to leave";
    exporting.finish();
}

TEST_F(PendingWorkTest, ResterChangesNothing)
{
    auto* page = new EditedPage(QStringLiteral("Les modifications seront perdues."));
    stack->push(page);
    auto* sending = new ProgressDialog(page, QStringLiteral("Envoi à « Accueil »…"), true);
    sending->open();
    QSignalSpy cancelled(sending, &ProgressDialog::cancelRequested);
    for (const QString title : {PendingWork::stopWorkTitle(), PendingWork::leaveTitle()}) {
        SCOPED_TRACE(title.toStdString());
        std::function<void(QWidget*)> answer = [&](QWidget* modal) {
            auto* dialog = qobject_cast<MessageDialog*>(modal);
            if (dialog && dialog->titleLabel()->text() == title) {
                QTest::mouseClick(dialog->button(QStringLiteral("Rester")), Qt::LeftButton);
            } else if (dialog) {
                QTest::mouseClick(dialog->button(QStringLiteral("Quitter")), Qt::LeftButton);
                uitest::whenModal(answer);
            } else {
                uitest::whenModal(answer);
            }
        };
        uitest::whenModal(answer);
        EXPECT_FALSE(runTask(PendingWork::confirmClosing(window.get())));
        EXPECT_EQ(cancelled.count(), 0);
        EXPECT_TRUE(sending->isVisible());
        EXPECT_EQ(stack->top(), page);
    }
    sending->finish();
}

}  // namespace
