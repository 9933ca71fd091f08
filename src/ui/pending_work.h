#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class QWidget;

// What closing the window would lose on a page or dialog that implements
// it: changes not saved yet, or work under way (a sending, an export, an
// import). The window's close looks through its pages (those of the page
// stack, covered ones included) and its open dialogs, and asks before it
// goes:
//
//     class EditorScreen : public QWidget, public PendingWork {
//         bool hasUnsavedChanges() const override { return dirty_; }
//         QString unsavedChangesText() const override { return "Les modifications … seront perdues."; }
//     };
class PendingWork {
public:
    virtual ~PendingWork() = default;

    // True while the page holds changes that closing would drop.
    virtual bool hasUnsavedChanges() const { return false; }
    // One sentence saying what would be lost.
    virtual QString unsavedChangesText() const;

    // The work under way that closing would cut, in the words its progress
    // dialog shows ("Envoi à « Accueil »…"); empty when there is none.
    virtual QString workUnderWay() const { return {}; }
    // Stops that work: the operator chose to leave anyway.
    virtual void stopWork() {}

    // The pages and dialogs of `window` (and of the windows opened over it)
    // that would lose something now: unsaved changes or work under way.
    static QList<PendingWork*> pendingIn(QWidget* window);

    // Asks about what closing `window` would lose: first whether to stop the
    // work under way, then "Quitter sans enregistrer ?" for the unsaved
    // changes of every page, each with "Rester" and "Quitter". Completes with
    // true when the window may close (nothing to lose, or "Quitter" every
    // time; the work under way is then stopped), false when the operator
    // stays or the window went away meanwhile. Nothing is changed when the
    // operator stays.
    static QCoro::Task<bool> confirmClosing(QWidget* window);

    // Stops every work under way in `window` (and the windows over it), as
    // leaving does once the operator chose "Quitter".
    static void stopWorkIn(QWidget* window);

    // The line of the page that holds `widget`: that of the nearest PendingWork
    // among `widget` and its parents, else the general one. Sheets and
    // dialogs opened from a page count for it with this line.
    static QString unsavedChangesTextOf(const QWidget* widget);

    // True when the operator has typed in a text field of `root` (a search
    // field included); text that the code put there does not count.
    static bool hasTypedInput(const QWidget* root);

    static QString leaveTitle();  // "Quitter sans enregistrer ?"
    static QString stayText();    // "Rester"
    static QString leaveText();   // "Quitter"
    static QString stopWorkTitle();  // "Arrêter et quitter ?"
};

// A dialog opened from a page (or from an editor) whose typed input counts
// as that page's unsaved work, with the page's line: while the dialog is shown
// and the operator has typed in one of its text fields. The page is the
// nearest PendingWork among the dialog's parent and its parents.
//
//     class LegalRubricDialog : public MessageDialog, public TypedInputWork { … };
class TypedInputWork : public PendingWork {
public:
    bool hasUnsavedChanges() const override;
    QString unsavedChangesText() const override;
};
