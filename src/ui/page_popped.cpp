#include "ui/page_popped.h"

#include "ui/page_stack.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace {

// Waits for the page's first show, then for its pop; a child of the page.
class PopWatcher : public QObject {
public:
    PopWatcher(QWidget* page, std::function<void()> action) : QObject(page), page_(page), action_(std::move(action))
    {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == page_ && event->type() == QEvent::Show && !watching_) {
            if (PageStack* stack = PageStack::of(page_)) {
                watching_ = true;
                page_->removeEventFilter(this);
                connect(stack, &PageStack::pagePopped, this, [this](QWidget* popped) {
                    if (popped != page_ || !action_)
                        return;
                    const std::function<void()> action = std::move(action_);
                    action_ = nullptr;
                    action();
                });
            }
        }
        return false;
    }

private:
    QWidget* page_;
    std::function<void()> action_;
    bool watching_ = false;
};

}  // namespace

void onPagePopped(QWidget* page, std::function<void()> action)
{
    new PopWatcher(page, std::move(action));
}
