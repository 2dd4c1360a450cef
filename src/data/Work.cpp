#include "data/Work.h"

#include <thread>
#include <utility>
#include <vector>

namespace zel {

namespace {
std::atomic<quint64> lastToken{0};
thread_local WorkTicket *current = nullptr;

// Interrupts, each on a thread of its own: joined once done, the rest when the program ends.
struct InterruptThread {
    std::thread thread;
    std::shared_future<void> returned;
    bool done() const { return returned.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
};
struct Interrupts {
    std::vector<InterruptThread> threads;
    // Those still under way when the program ends are waited for, never abandoned.
    ~Interrupts()
    {
        for (InterruptThread &t : threads)
            t.thread.join();
    }
};
std::mutex interruptsLock;
Interrupts interrupts;
}  // namespace

WorkTicket::WorkTicket() : token_(++lastToken) {}
WorkTicket::WorkTicket(WorkTicket *whole) : token_(++lastToken), whole_(whole) {}

bool WorkTicket::cancel()
{
    int expected = Open;
    if (!state_.compare_exchange_strong(expected, Cancelled))
        return expected == Cancelled;
    // Started under the lock, so that clearInterrupt() either finds it started or keeps it
    // from starting.
    std::lock_guard lock(interruptLock_);
    if (interrupt_)
        started_ = runInterrupt(interrupt_);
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

bool WorkTicket::clearInterrupt(std::chrono::milliseconds fence)
{
    std::shared_future<void> started;
    {
        std::lock_guard lock(interruptLock_);
        interrupt_ = nullptr;
        abort_ = nullptr;
        started = std::exchange(started_, {});
    }
    return !started.valid() || started.wait_for(fence) == std::future_status::ready;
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

std::shared_future<void> runInterrupt(std::function<void()> interrupt)
{
    std::lock_guard lock(interruptsLock);
    std::erase_if(interrupts.threads, [](InterruptThread &t) {
        if (!t.done())
            return false;
        t.thread.join();
        return true;
    });
    std::promise<void> returned;
    std::shared_future<void> answer = returned.get_future().share();
    std::thread thread([interrupt = std::move(interrupt), returned = std::move(returned)]() mutable {
        try {
            interrupt();
        } catch (...) {
            // A cancel that cannot reach the server changes nothing: the window is free
            // already and the late result is dropped.
        }
        returned.set_value();
    });
    interrupts.threads.push_back({std::move(thread), answer});
    return answer;
}

void waitForInterrupts()
{
    std::vector<InterruptThread> running;
    {
        std::lock_guard lock(interruptsLock);
        running.swap(interrupts.threads);
    }
    for (InterruptThread &t : running)
        t.thread.join();
}

}  // namespace zel
