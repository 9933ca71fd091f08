#pragma once

#include <QPlainTextEdit>

// A multi-line text field that holds at most `maxLength` characters (UTF-16
// code units, as the counters count them). A keystroke that would go past the
// limit is refused, leaving the text and the cursor as they were; pasted or
// dropped text is cut to the room left.
class LimitedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    LimitedTextEdit(const QString& text, int maxLength, QWidget* parent = nullptr);

    int maxLength() const { return maxLength_; }
    // The characters that can still be typed over the current selection.
    int room() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int maxLength_;
};
