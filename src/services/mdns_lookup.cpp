#include "services/mdns_lookup.h"

#include <QTimer>

MdnsLookup::MdnsLookup(MdnsRecordType type, QString name)
    : type_(type), name_(std::move(name)), idleTimer_(std::make_unique<QTimer>()), alive_(std::make_shared<bool>(true))
{
    idleTimer_->setSingleShot(true);
    QObject::connect(idleTimer_.get(), &QTimer::timeout, idleTimer_.get(), [this] { finish(); });
}

MdnsLookup::~MdnsLookup()
{
    *alive_ = false;
}

void MdnsLookup::add(MdnsAnswer answer)
{
    if (finished_)
        return;
    queue_.push_back(std::move(answer));
    wake();
}

void MdnsLookup::finish()
{
    if (finished_)
        return;
    finished_ = true;
    wake();
}

MdnsLookup::Next MdnsLookup::next(std::chrono::milliseconds idle)
{
    return Next(this, idle);
}

// Resumes the waiting consumer on a later turn of the event loop, unless the
// lookup is gone by then.
void MdnsLookup::wake()
{
    if (!waiter_)
        return;
    idleTimer_->stop();
    QTimer::singleShot(0, [alive = alive_, handle = std::exchange(waiter_, {})] {
        if (*alive)
            handle.resume();
    });
}

bool MdnsLookup::Next::await_ready() const noexcept
{
    return !lookup_->queue_.empty() || lookup_->finished_;
}

void MdnsLookup::Next::await_suspend(std::coroutine_handle<> waiter)
{
    lookup_->waiter_ = waiter;
    if (idle_ > std::chrono::milliseconds::zero())
        lookup_->idleTimer_->start(idle_);
}

std::optional<MdnsAnswer> MdnsLookup::Next::await_resume()
{
    if (lookup_->queue_.empty())
        return std::nullopt;
    MdnsAnswer answer = std::move(lookup_->queue_.front());
    lookup_->queue_.pop_front();
    return answer;
}
