#pragma once

#include "ui/pending_work.h"

#include <QDialog>

class QLabel;

// A modal "please wait" dialog: a turning circle and a text on one row.
// Neither Escape nor the window's close button close it; its owner does, with
// finish(). While shown, its text is the work under way that the window's
// close asks about.
class BusyDialog : public QDialog, public PendingWork {
    Q_OBJECT
public:
    BusyDialog(QWidget* parent, const QString& text);

    QLabel* textLabel() const { return text_; }
    void finish();
    void reject() override;

    QString workUnderWay() const override;

private:
    QLabel* text_;
};
