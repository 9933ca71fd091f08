#pragma once

#include <QString>

#include <chrono>
#include <coroutine>
#include <deque>
#include <memory>
#include <optional>

class QTimer;

enum class MdnsRecordType : quint16 { A = 1, Ptr = 12, Txt = 16, Srv = 33 };

// One answer of a multicast DNS lookup. Which fields hold something depends
// on the record type.
struct MdnsAnswer {
    MdnsRecordType type = MdnsRecordType::A;
    QString name;        // the record's owner name, labels joined by dots
    QString domainName;  // PTR: the name pointed to
    QString target;      // SRV: the target host name
    quint16 port = 0;    // SRV: the port
    QString text;        // TXT: the character strings, each followed by a line feed
    QString address;     // A: the IPv4 address in dotted decimal form

    bool operator==(const MdnsAnswer&) const = default;
};

// The stream of answers of one lookup. The querier adds answers as they come
// and finishes the stream; the consumer takes them one at a time:
//
//     while (std::optional<MdnsAnswer> answer = co_await lookup->next(2s)) ...
//
// A consumer is always resumed from the event loop, never from inside add()
// or finish(), so it may drop the lookup (or the querier) right away.
class MdnsLookup {
public:
    MdnsLookup(MdnsRecordType type, QString name);
    ~MdnsLookup();
    MdnsLookup(const MdnsLookup&) = delete;
    MdnsLookup& operator=(const MdnsLookup&) = delete;

    MdnsRecordType type() const { return type_; }
    const QString& name() const { return name_; }

    // Queues an answer; ignored once the stream is finished.
    void add(MdnsAnswer answer);
    // No further answers; the ones queued are still handed over.
    void finish();
    bool isFinished() const { return finished_; }

    class Next {
    public:
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiter);
        std::optional<MdnsAnswer> await_resume();

    private:
        friend class MdnsLookup;
        Next(MdnsLookup* lookup, std::chrono::milliseconds idle) : lookup_(lookup), idle_(idle) {}
        MdnsLookup* lookup_;
        std::chrono::milliseconds idle_;
    };

    // Awaits the next answer: at once when one is queued, otherwise when one
    // comes. Nothing when the stream is over, or when `idle` passes first (a
    // time of zero or less: no limit); the time-out finishes the stream as if
    // its answers were over, and it counts only while the consumer waits.
    Next next(std::chrono::milliseconds idle);

private:
    void wake();

    MdnsRecordType type_;
    QString name_;
    std::deque<MdnsAnswer> queue_;
    bool finished_ = false;
    std::coroutine_handle<> waiter_;
    std::unique_ptr<QTimer> idleTimer_;
    std::shared_ptr<bool> alive_;
};
