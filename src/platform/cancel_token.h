#pragma once

#include <functional>
#include <memory>

// A handle that lets a caller abort work it started, such as an HTTP request.
// Copies share one state: cancelling any copy cancels them all. Everything
// happens on the thread of the event loop that runs the work; cancel() calls
// the registered callbacks synchronously, once, in registration order.
class CancelToken {
public:
    CancelToken();

    void cancel();
    bool isCancelled() const;

    // Registers a callback run on cancel(). When the token is already
    // cancelled, the callback is not kept and 0 is returned; otherwise the id
    // to pass to removeCallback() once the work is over.
    int addCallback(std::function<void()> callback);
    void removeCallback(int id);

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Keeps a callback on a token for its own lifetime: the callback runs if the
// token is cancelled while the hook lives, and is removed when it goes.
class CancelHook {
public:
    CancelHook(CancelToken token, std::function<void()> callback)
        : token_(std::move(token)), id_(token_.addCallback(std::move(callback)))
    {
    }
    ~CancelHook()
    {
        if (id_ != 0)
            token_.removeCallback(id_);
    }
    CancelHook(const CancelHook&) = delete;
    CancelHook& operator=(const CancelHook&) = delete;

private:
    CancelToken token_;
    int id_;
};
