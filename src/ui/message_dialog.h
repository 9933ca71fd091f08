#pragma once

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class MaterialButton;

// A Material alert dialog: a title, a plain-text message or any content, and
// a row of buttons at the bottom right. Each button closes the dialog with its
// own result code. Escape (or the window's close button) closes it with
// QDialog::Rejected. Open it with open() and await it (see dialogs.h).
class MessageDialog : public QDialog {
    Q_OBJECT
public:
    MessageDialog(QWidget* parent, const QString& title, const QString& text = {});

    QLabel* titleLabel() const { return title_; }
    QLabel* textLabel() const { return text_; }
    // Where extra content goes, between the text and the buttons.
    QVBoxLayout* contentLayout() const { return content_; }

    // Adds a button that closes the dialog with `resultCode`; buttons appear in
    // the order added, left to right. A filled button is the default one.
    MaterialButton* addButton(const QString& text, int resultCode, bool filled = false);
    MaterialButton* button(const QString& text) const;

    // As wide as its title and text on one line each, between 320 and its
    // maximum width (560), and wide enough for its content and buttons: a
    // short sentence is not wrapped, a long one wraps at the full width.
    QSize sizeHint() const override;

private:
    QLabel* title_;
    QLabel* text_;
    QVBoxLayout* content_;
    QHBoxLayout* buttons_;
};
