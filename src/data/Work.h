#pragma once
#include "base/Errors.h"

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace zel {

// The user cancelled the work: no error box, nothing of it kept.
class CancelledError : public Error {
public:
    CancelledError() : Error(QStringLiteral("ยกเลิกแล้ว")) {}
};

// One request between the window that made it and the worker thread that runs it.
// The window may cancel it at any time until its commit has begun; the worker looks at
// it before each statement and before a commit, and hands it the means to interrupt
// the statement under way.
class WorkTicket {
public:
    WorkTicket();
    // One part of another ticket's work (a range of a split search): its rows count there too.
    explicit WorkTicket(WorkTicket *whole);
    quint64 token() const { return token_; }

    // From any thread. False once a commit has begun: the work can no longer be undone.
    bool cancel();
    bool isCancelled() const { return state_.load() == Cancelled; }
    void throwIfCancelled() const;
    // From the worker, right before a commit: false (and nothing may be committed) when
    // the work was cancelled; after it, cancel() refuses.
    bool beginCommit();
    // After a successful commit, until the work ends.
    bool committed() const { return state_.load() == Committing; }

    void addRows(qint64 n)
    {
        if (!countRows_.load(std::memory_order_relaxed))
            return;
        rows_.fetch_add(n, std::memory_order_relaxed);
        if (whole_)
            whole_->addRows(n);
    }
    qint64 rowsFetched() const { return rows_.load(std::memory_order_relaxed); }
    // Off while the work reads rows that are not its result (where a split's ranges lie).
    void setCountingRows(bool on) { countRows_.store(on, std::memory_order_relaxed); }

    // How to stop the statement under way (a KILL QUERY, an SQLCancel): set by the
    // connection while it waits on the server, run by cancel() on a thread of its own.
    using Interrupt = std::function<void()>;
    void setInterrupt(Interrupt interrupt);
    // The last resort when the program ends and a cancel cannot reach the server: cut the
    // link under the statement, which then fails at once. Set with the interrupt and cleared
    // with it; abort() runs it under the same lock, so the link it cuts is the statement's own.
    void setAbort(Interrupt abort);
    // Ends the reach of what was set. An interrupt that a cancel has started goes on (a KILL
    // on its way to the server), and whatever the session ran next could be what it ends:
    // this waits for it up to `fence`, and says false when it is still under way after it.
    bool clearInterrupt(std::chrono::milliseconds fence = {});
    void abort();

private:
    enum State {
        Open,
        Cancelled,
        Committing
    };
    const quint64 token_;
    WorkTicket *const whole_ = nullptr;
    std::atomic<int> state_{Open};
    std::atomic<qint64> rows_{0};
    std::atomic<bool> countRows_{true};
    std::mutex interruptLock_;
    Interrupt interrupt_;
    Interrupt abort_;
    std::shared_future<void> started_;  // the interrupt cancel() started, until cleared
};

using WorkTicketPtr = std::shared_ptr<WorkTicket>;

// The ticket of the work this thread runs, or null (the window thread, tools, tests).
WorkTicket *currentWork();

// Makes a ticket the current work of this thread for its lifetime.
class CurrentWork {
public:
    explicit CurrentWork(WorkTicket *ticket);
    ~CurrentWork();
    CurrentWork(const CurrentWork &) = delete;
    CurrentWork &operator=(const CurrentWork &) = delete;

private:
    WorkTicket *previous_;
};

// Interrupts run here, never on the window thread: a KILL QUERY opens a connection.
// Waits for those under way when the program ends. Ready once the interrupt has returned.
std::shared_future<void> runInterrupt(std::function<void()> interrupt);
void waitForInterrupts();

}  // namespace zel
