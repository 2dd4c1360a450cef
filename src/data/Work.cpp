#include "data/Work.h"

#include <QThreadPool>

namespace zel {

namespace {
std::atomic<quint64> lastToken{0};
thread_local WorkTicket *current = nullptr;

QThreadPool &interruptPool()
{
    static QThreadPool pool;
    return pool;
}
} // namespace

WorkTicket::WorkTicket() : token_(++lastToken) {}

bool WorkTicket::cancel()
{
    int expected = Open;
    if (!state_.compare_exchange_strong(expected, Cancelled))
        return expected == Cancelled;
    Interrupt interrupt;
    {
        std::lock_guard lock(interruptLock_);
        interrupt = interrupt_;
    }
    if (interrupt)
        runInterrupt(std::move(interrupt));
    return true;
}

void WorkTicket::throwIfCancelled() const
{
    if (isCancelled())
        throw CancelledError();
}

bool WorkTicket::beginCommit()
{
    int expected = Open;
    return state_.compare_exchange_strong(expected, Committing) || expected == Committing;
}

void WorkTicket::setInterrupt(Interrupt interrupt)
{
    std::lock_guard lock(interruptLock_);
    interrupt_ = std::move(interrupt);
}

void WorkTicket::setAbort(Interrupt abort)
{
    std::lock_guard lock(interruptLock_);
    abort_ = std::move(abort);
}

void WorkTicket::clearInterrupt()
{
    std::lock_guard lock(interruptLock_);
    interrupt_ = nullptr;
    abort_ = nullptr;
}

void WorkTicket::abort()
{
    std::lock_guard lock(interruptLock_);
    if (abort_)
        abort_();
}

WorkTicket *currentWork() { return current; }

CurrentWork::CurrentWork(WorkTicket *ticket) : previous_(current) { current = ticket; }
CurrentWork::~CurrentWork() { current = previous_; }

void runInterrupt(std::function<void()> interrupt)
{
    interruptPool().start([interrupt = std::move(interrupt)] {
        try {
            interrupt();
        } catch (...) {
            // A cancel that cannot reach the server changes nothing: the window is free
            // already and the late result is dropped.
        }
    });
}

void waitForInterrupts() { interruptPool().waitForDone(); }

} // namespace zel
