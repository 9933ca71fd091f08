#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace uitest {

// Runs `action` on the event loop once a modal window is shown (polled every
// 10 ms), so that a test can click the buttons of a dialog while a coroutine
// awaits it.
inline void whenModal(std::function<void(QWidget*)> action, int attempts = 300)
{
    QTimer::singleShot(10, qApp, [action = std::move(action), attempts]() mutable {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
            action(modal);
        } else if (attempts > 0) {
            whenModal(std::move(action), attempts - 1);
        }
    });
}

// Runs `action` on the event loop once `ready()` holds (polled every 10 ms).
inline void when(std::function<bool()> ready, std::function<void()> action, int attempts = 300)
{
    QTimer::singleShot(10, qApp, [ready = std::move(ready), action = std::move(action), attempts]() mutable {
        if (ready())
            action();
        else if (attempts > 0)
            when(std::move(ready), std::move(action), attempts - 1);
    });
}

template <typename Button = QAbstractButton>
Button* buttonWithText(const QWidget* root, const QString& text)
{
    const auto buttons = root->findChildren<Button*>();
    for (Button* b : buttons) {
        if (b->text() == text || b->accessibleName() == text)
            return b;
    }
    return nullptr;
}

// Whether a label under `root` that would be visible with it shows exactly `text`.
inline bool showsText(const QWidget* root, const QString& text)
{
    const auto labels = root->findChildren<QLabel*>();
    for (const QLabel* label : labels) {
        if (label->text() == text && label->isVisibleTo(root))
            return true;
    }
    return false;
}

// Delivers the events posted so far (layout requests included), and those
// they post in turn.
inline void flushPosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace uitest
