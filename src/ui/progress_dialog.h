#pragma once

#include "ui/pending_work.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class MaterialButton;

// A modal dialog showing the share of a transfer: a title, a progress bar and
// the share as a whole percentage ("42 %"). The bar moves without a value
// while the share is exactly 0. Neither Escape nor the window's close button
// close it: the owner closes it with finish(). With `cancellable`, an
// "Annuler" button emits cancelRequested() and then closes the dialog.
// While shown, it is the work under way that the window's close asks about;
// leaving anyway cancels it like "Annuler" when it is cancellable.
class ProgressDialog : public QDialog, public PendingWork {
    Q_OBJECT
public:
    ProgressDialog(QWidget* parent, const QString& title, bool cancellable = false);

    void setProgress(double share);
    double progress() const { return share_; }
    QString percentText() const;

    QLabel* titleLabel() const { return title_; }
    QProgressBar* bar() const { return bar_; }
    QLabel* percentLabel() const { return percent_; }
    MaterialButton* cancelButton() const { return cancel_; }

    void finish();
    void reject() override;

    QString workUnderWay() const override;
    void stopWork() override;

signals:
    void cancelRequested();
    void progressChanged(double share);  // on every setProgress()

private:
    void cancel();

    QLabel* title_;
    QProgressBar* bar_;
    QLabel* percent_;
    MaterialButton* cancel_ = nullptr;
    double share_ = 0.0;
};
