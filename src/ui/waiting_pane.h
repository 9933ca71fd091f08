#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class CircularProgress;

// What a page shows in its middle while its first answer has not come: a
// turning indicator, or, once a failure has occurred, its text (plain text,
// centred).
class WaitingPane : public QWidget {
    Q_OBJECT
public:
    explicit WaitingPane(QWidget* parent = nullptr);

    // The indicator without a text, the text alone with one.
    void setText(const std::optional<QString>& text);

    CircularProgress* progress() const { return progress_; }
    QLabel* textLabel() const { return text_; }

private:
    CircularProgress* progress_;
    QLabel* text_;
};
