#include "ui/page_stack.h"

#include "ui/retire_widget.h"

#include <QCoro/QCoroSignal>
#include <QShortcut>

#include <algorithm>

namespace {

// Carries a page's result to the coroutine that pushed it. Owned by the stack,
// so that it outlives the page it waits for.
class PageResult : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void done(const QVariant& result);
};

} // namespace

PageStack::PageStack(QWidget* parent) : QStackedWidget(parent)
{
    auto* backKey = new QShortcut(QKeySequence::Back, this);
    backKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(backKey, &QShortcut::activated, this, &PageStack::back);
}

PageStack::~PageStack()
{
    for (Entry& entry : entries_) {
        if (entry.page)
            disconnect(entry.page, nullptr, this, nullptr);
    }
}

void PageStack::setRoot(QWidget* root)
{
    Q_ASSERT(entries_.empty());
    entries_.push_back(Entry{root, nullptr, {}});
    addWidget(root);
    setCurrentWidget(root);
    connect(root, &QObject::destroyed, this, &PageStack::pageDestroyed);
}

QWidget* PageStack::root() const
{
    return entries_.empty() ? nullptr : entries_.front().page.data();
}

QWidget* PageStack::top() const
{
    return entries_.empty() ? nullptr : entries_.back().page.data();
}

int PageStack::depth() const
{
    return int(entries_.size());
}

bool PageStack::contains(const QWidget* page) const
{
    return std::any_of(entries_.begin(), entries_.end(), [page](const Entry& e) { return e.page == page; });
}

void PageStack::push(QWidget* page)
{
    Q_ASSERT(page && !contains(page));
    if (entries_.empty()) {
        setRoot(page);
        return;
    }
    entries_.push_back(Entry{page, nullptr, {}});
    addWidget(page);
    setCurrentWidget(page);
    connect(page, &QObject::destroyed, this, &PageStack::pageDestroyed);
    page->setFocus();
    emit pagePushed(page);
}

QCoro::Task<QVariant> PageStack::pushForResult(QWidget* page)
{
    auto* waiter = new PageResult(this);
    push(page);
    entries_.back().waiter = waiter;
    const QVariant result = co_await qCoro(waiter, &PageResult::done);
    waiter->deleteLater();
    co_return result;
}

void PageStack::pop(const QVariant& result)
{
    if (entries_.size() > 1)
        removeTop(result);
}

bool PageStack::popPage(QWidget* page, const QVariant& result)
{
    const auto it = std::find_if(entries_.begin(), entries_.end(), [page](const Entry& e) { return e.page == page; });
    if (it == entries_.end() || it == entries_.begin())
        return false;
    while (entries_.back().page != page)
        removeTop({});
    removeTop(result);
    return true;
}

void PageStack::back()
{
    if (entries_.size() <= 1)
        return;
    if (const auto handler = entries_.back().backHandler) {
        handler();
        return;
    }
    removeTop({});
}

void PageStack::setBackHandler(QWidget* page, std::function<void()> handler)
{
    for (Entry& entry : entries_) {
        if (entry.page == page)
            entry.backHandler = std::move(handler);
    }
}

void PageStack::removeTop(const QVariant& result)
{
    Entry entry = std::move(entries_.back());
    entries_.pop_back();
    // The page below is shown and takes the focus before the popped page
    // goes: nothing of the popped page holds the focus or is shown when it is
    // deleted, so its deletion sends assistive technology no event about
    // widgets that are half destroyed.
    if (QWidget* next = top()) {
        setCurrentWidget(next);
        if (!next->focusWidget())
            next->setFocus();
        else
            next->focusWidget()->setFocus();
    }
    if (QWidget* page = entry.page) {
        disconnect(page, &QObject::destroyed, this, &PageStack::pageDestroyed);
        retireWidget(page);
    }
    emit pagePopped(entry.page);
    if (auto* waiter = qobject_cast<PageResult*>(entry.waiter.data()))
        emit waiter->done(result);
}

void PageStack::pageDestroyed(QObject* page)
{
    // A page deleted by someone else: take it out of the stack and release
    // whoever waits for its result.
    const auto it = std::find_if(entries_.begin(), entries_.end(), [page](const Entry& e) { return e.page.isNull() || e.page == page; });
    if (it == entries_.end())
        return;
    QPointer<QObject> waiter = it->waiter;
    entries_.erase(it);
    if (QWidget* next = top())
        setCurrentWidget(next);
    if (auto* w = qobject_cast<PageResult*>(waiter.data()))
        emit w->done(QVariant());
}

PageStack* PageStack::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* stack = qobject_cast<PageStack*>(const_cast<QWidget*>(w)))
            return stack;
    }
    return widget ? widget->window()->findChild<PageStack*>() : nullptr;
}

QWidget* PageStack::pageOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* stack = qobject_cast<PageStack*>(w->parentWidget())) {
            if (stack->contains(w))
                return const_cast<QWidget*>(w);
        }
    }
    return nullptr;
}

#include "page_stack.moc"
