#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class IconButton;

// A short message at the bottom of the main window (above the bottom
// navigation bar while one is shown). It belongs to the
// window, not to the page that raised it, so it outlives that page; showing a
// new one in the same window replaces the current one at once. The text is
// plain text. It closes after `durationMs` (0 or less: only when dismissed);
// a snack bar with an action or without a time limit also carries a close
// button ("Fermer"). The snack bar deletes itself after closing.
class SnackBar : public QFrame {
    Q_OBJECT
public:
    static SnackBar* show(QWidget* anyWidgetInWindow, const QString& text, int durationMs = 4000,
                          const QString& actionLabel = {}, std::function<void()> onAction = {});

    // The snack bar currently shown in that widget's window, if any.
    static SnackBar* current(const QWidget* anyWidgetInWindow);

    QString text() const;
    QPushButton* actionButton() const { return action_; }  // nullptr without an action
    IconButton* closeButton() const { return close_; }     // nullptr when it closes by itself only
    bool isClosed() const { return closed_; }

public slots:
    // Closes it now (no effect when already closed). Emits closed() once.
    void dismiss();

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SnackBar(QWidget* window, const QString& text, int durationMs, const QString& actionLabel,
             std::function<void()> onAction);
    void place();

    QLabel* label_ = nullptr;
    QPushButton* action_ = nullptr;
    IconButton* close_ = nullptr;
    QTimer* timer_ = nullptr;
    std::function<void()> onAction_;
    bool closed_ = false;
};
