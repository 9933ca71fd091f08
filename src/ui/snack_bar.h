#pragma once

#include <QFrame>
#include <QMargins>
#include <QPointer>

#include <functional>

class PageStack;
class QLabel;
class QPushButton;
class QTimer;
class IconButton;

// A short message at the bottom of the main window (above the bottom
// navigation bar while one is shown). It belongs to the page of the page
// stack that raised it: it closes when another page covers that page, and a
// page that closes (often right after saying what it did) hands it to the
// page shown again. While it is shown, that page keeps the room it takes
// free, so that it never hides a control. Showing a new one in the same
// window replaces the current one at once. The text is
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

    // The page it belongs to, and the room kept free on it.
    void belongTo(QWidget* page);
    QWidget* roomHolder() const;
    void keepRoom(int bottom);
    void giveRoomBack();

    QLabel* label_ = nullptr;
    QPushButton* action_ = nullptr;
    IconButton* close_ = nullptr;
    QTimer* timer_ = nullptr;
    std::function<void()> onAction_;
    bool closed_ = false;
    QPointer<PageStack> stack_;
    QPointer<QWidget> page_;
    QPointer<QWidget> holder_;  // keeps room free at its bottom
    QMargins holderMargins_;    // its own margins
};
