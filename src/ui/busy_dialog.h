#pragma once

#include <QDialog>

class QLabel;

// A modal "please wait" dialog: a turning circle and a text on one row.
// Neither Escape nor the window's close button close it; its owner does, with
// finish().
class BusyDialog : public QDialog {
    Q_OBJECT
public:
    BusyDialog(QWidget* parent, const QString& text);

    QLabel* textLabel() const { return text_; }
    void finish();
    void reject() override;

private:
    QLabel* text_;
};
