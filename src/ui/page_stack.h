#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStackedWidget>
#include <QVariant>

#include <functional>
#include <vector>

// The navigation stack of full pages. The root page (the home screen) sits at
// the bottom and is never popped; every other screen is pushed on top of it
// and deleted (deleteLater) once popped. Only the top page is shown.
//
//   auto result = co_await PageStack::of(this)->pushForResult(new EditorScreen(...));
//   ...inside EditorScreen:  PageStack::of(this)->popPage(this, QVariant::fromValue(value));
class PageStack : public QStackedWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget* parent = nullptr);
    ~PageStack() override;

    void setRoot(QWidget* root);
    QWidget* root() const;
    QWidget* top() const;
    int depth() const;  // pages on the stack, root included
    bool contains(const QWidget* page) const;

    void push(QWidget* page);

    // Pushes `page` and completes with the result it is popped with (an
    // invalid QVariant when popped without one, by the back action, or when
    // the page is deleted by someone else).
    QCoro::Task<QVariant> pushForResult(QWidget* page);

    // Pops the top page (never the root).
    void pop(const QVariant& result = {});
    // Pops `page` and every page above it; false when `page` is not a popped-able
    // page of this stack.
    bool popPage(QWidget* page, const QVariant& result = {});

    // The back action (back arrow of the app bar, the platform's Back key):
    // runs the top page's back handler when it has one (the handler decides
    // whether and how to pop), else pops the top page without a result.
    void back();
    void setBackHandler(QWidget* page, std::function<void()> handler);

    // The stack that holds `widget`: found through its parents, or else the
    // first stack of its window (for widgets of sheets shown over the window).
    static PageStack* of(const QWidget* widget);
    // The page of a stack that holds `widget` (nullptr when none).
    static QWidget* pageOf(const QWidget* widget);

signals:
    void pagePushed(QWidget* page);
    void pagePopped(QWidget* page);  // the page is deleted later

private:
    struct Entry {
        QPointer<QWidget> page;
        QPointer<QObject> waiter;
        std::function<void()> backHandler;
    };

    void removeTop(const QVariant& result);
    void pageDestroyed(QObject* page);

    std::vector<Entry> entries_;
};
