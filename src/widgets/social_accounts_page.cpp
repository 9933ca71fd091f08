#include "widgets/social_accounts_page.h"

#include "widgets/social_accounts_screen.h"
#include "ui/page_stack.h"

#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>

QCoro::Task<void> openSocialAccountsPage(QWidget* context)
{
    QWidget* window = context ? context->window() : nullptr;
    QPointer<QDialog> dialog = new QDialog(window, Qt::Window);
    dialog->setObjectName(QStringLiteral("socialAccountsWindow"));
    dialog->setWindowTitle(QStringLiteral("Réseaux sociaux"));
    dialog->setModal(true);
    if (window)
        dialog->resize(window->size());
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* stack = new PageStack(dialog);
    stack->setRoot(new QWidget(stack));
    layout->addWidget(stack);
    // Closing the window leaves the page as its back arrow does.
    QObject::connect(dialog, &QDialog::finished, stack, [stack] {
        if (stack->depth() > 1)
            stack->pop();
    });
    dialog->open();
    co_await stack->pushForResult(new SocialAccountsScreen);
    if (dialog) {
        dialog->hide();
        dialog->deleteLater();
    }
}
