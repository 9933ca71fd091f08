#include "platform/cancel_token.h"

#include <map>

struct CancelToken::State {
    bool cancelled = false;
    int nextId = 1;
    std::map<int, std::function<void()>> callbacks;
};

CancelToken::CancelToken() : state_(std::make_shared<State>()) {}

void CancelToken::cancel()
{
    if (state_->cancelled)
        return;
    state_->cancelled = true;
    // A callback may remove others while we run: take them one at a time.
    std::shared_ptr<State> keepAlive = state_;
    while (!keepAlive->callbacks.empty()) {
        auto first = keepAlive->callbacks.begin();
        std::function<void()> callback = std::move(first->second);
        keepAlive->callbacks.erase(first);
        callback();
    }
}

bool CancelToken::isCancelled() const
{
    return state_->cancelled;
}

int CancelToken::addCallback(std::function<void()> callback)
{
    if (state_->cancelled)
        return 0;
    const int id = state_->nextId++;
    state_->callbacks.emplace(id, std::move(callback));
    return id;
}

void CancelToken::removeCallback(int id)
{
    state_->callbacks.erase(id);
}
