#include "ui/pending_work.h"

#include "ui/dialogs.h"
#include "ui/page_stack.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPointer>
#include <QWidget>

namespace {

// Whether `widget` is still part of what the window shows: a page of a page
// stack (covered or not) or something shown in one, or else a widget or
// dialog that is shown. Popped pages waiting for their deletion are not.
bool isOpen(const QWidget* widget)
{
    if (const QWidget* page = PageStack::pageOf(widget))
        return widget == page || widget->isVisibleTo(page);
    return widget->isVisible();
}

void collect(QWidget* root, QList<PendingWork*>& found)
{
    QList<QWidget*> widgets{root};
    widgets += root->findChildren<QWidget*>();
    for (QWidget* widget : std::as_const(widgets)) {
        auto* work = dynamic_cast<PendingWork*>(widget);
        if (!work || found.contains(work) || !isOpen(widget))
            continue;
        if (work->hasUnsavedChanges() || !work->workUnderWay().isEmpty())
            found.append(work);
    }
}

// Where the question opens: over the dialog that holds the window, if any,
// so that it is not blocked behind it.
QWidget* questionParent(QWidget* window)
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->isVisible() ? modal : window;
}

// "Envoi à « Accueil »…" becomes "Envoi à « Accueil » en cours".
QString underWay(QString work)
{
    work = work.trimmed();
    while (work.endsWith(QChar(0x2026)) || work.endsWith(QLatin1Char('.')))
        work.chop(1);
    return work.trimmed() + QStringLiteral(" en cours");
}

}  // namespace

QString PendingWork::unsavedChangesText() const
{
    return QStringLiteral("Les modifications seront perdues.");
}

QString PendingWork::unsavedChangesTextOf(const QWidget* widget)
{
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        if (const auto* work = dynamic_cast<const PendingWork*>(at))
            return work->unsavedChangesText();
    }
    return PendingWork().unsavedChangesText();
}

bool TypedInputWork::hasUnsavedChanges() const
{
    const auto* dialog = dynamic_cast<const QWidget*>(this);
    return dialog && dialog->isVisible() && hasTypedInput(dialog);
}

bool PendingWork::hasTypedInput(const QWidget* root)
{
    // What the operator typed, not what the code filled in.
    const auto lines = root->findChildren<QLineEdit*>();
    for (const QLineEdit* line : lines) {
        if (line->isModified())
            return true;
    }
    const auto plainTexts = root->findChildren<QPlainTextEdit*>();
    for (const QPlainTextEdit* text : plainTexts) {
        if (!text->isReadOnly() && text->document()->isModified())
            return true;
    }
    const auto richTexts = root->findChildren<QTextEdit*>();
    for (const QTextEdit* text : richTexts) {
        if (!text->isReadOnly() && text->document()->isModified())
            return true;
    }
    return false;
}

QString TypedInputWork::unsavedChangesText() const
{
    const auto* dialog = dynamic_cast<const QWidget*>(this);
    return unsavedChangesTextOf(dialog ? dialog->parentWidget() : nullptr);
}

QString PendingWork::leaveTitle()
{
    return QStringLiteral("Quitter sans enregistrer ?");
}

QString PendingWork::stayText()
{
    return QStringLiteral("Rester");
}

QString PendingWork::leaveText()
{
    return QStringLiteral("Quitter");
}

QString PendingWork::stopWorkTitle()
{
    return QStringLiteral("Arrêter et quitter ?");
}

QList<PendingWork*> PendingWork::pendingIn(QWidget* window)
{
    QList<PendingWork*> found;
    if (!window)
        return found;
    collect(window, found);
    // Dialogs opened without a parent, over the window.
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget* top : tops) {
        if (top != window && !window->isAncestorOf(top) && top->isVisible())
            collect(top, found);
    }
    return found;
}

QCoro::Task<bool> PendingWork::confirmClosing(QWidget* window)
{
    const QPointer<QWidget> guard(window);

    QStringList works;
    for (const PendingWork* pending : pendingIn(window)) {
        const QString work = pending->workUnderWay();
        if (!work.isEmpty() && !works.contains(underWay(work)))
            works.append(underWay(work));
    }
    if (!works.isEmpty()) {
        const QString text = works.join(QLatin1Char('\n')) +
                             (works.size() == 1 ? QStringLiteral(" : quitter maintenant l'arrête avant la fin.")
                                                : QStringLiteral("\nQuitter maintenant les arrête avant la fin."));
        const bool leave = co_await confirm(questionParent(window), stopWorkTitle(), text, stayText(), leaveText());
        if (!guard || !leave)
            co_return false;
    }

    // What is unsaved is looked at again: the question above may have
    // stayed open for a while.
    QStringList losses;
    for (const PendingWork* pending : pendingIn(guard)) {
        if (pending->hasUnsavedChanges() && !losses.contains(pending->unsavedChangesText()))
            losses.append(pending->unsavedChangesText());
    }
    if (!losses.isEmpty()) {
        const bool leave = co_await confirm(questionParent(guard), leaveTitle(), losses.join(QLatin1Char('\n')),
                                            stayText(), leaveText());
        if (!guard || !leave)
            co_return false;
    }

    stopWorkIn(guard);
    co_return true;
}

void PendingWork::stopWorkIn(QWidget* window)
{
    // Stopping one piece of work may close the dialogs of others.
    QList<QPointer<QObject>> busy;
    for (PendingWork* pending : pendingIn(window)) {
        if (!pending->workUnderWay().isEmpty())
            busy.append(dynamic_cast<QObject*>(pending));
    }
    for (const QPointer<QObject>& object : std::as_const(busy)) {
        if (auto* pending = dynamic_cast<PendingWork*>(object.data()))
            pending->stopWork();
    }
}
