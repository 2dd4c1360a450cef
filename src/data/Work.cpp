#include "data/Work.h"

#include <thread>
#include <vector>

namespace zel {

namespace {
std::atomic<quint64> lastToken{0};
thread_local WorkTicket *current = nullptr;

// Interrupts, each on a thread of its own: joined once done, the rest when the program ends.
struct InterruptThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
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
} // namespace

WorkTicket::WorkTicket() : token_(++lastToken) {}
WorkTicket::WorkTicket(WorkTicket *whole) : token_(++lastToken), whole_(whole) {}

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
    std::lock_guard lock(interruptsLock);
    std::erase_if(interrupts.threads, [](InterruptThread &t) {
        if (!*t.done)
            return false;
        t.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    interrupts.threads.push_back({std::thread([interrupt = std::move(interrupt), done] {
                              try {
                                  interrupt();
                              } catch (...) {
                                  // A cancel that cannot reach the server changes nothing: the
                                  // window is free already and the late result is dropped.
                              }
                              *done = true;
                          }),
                          done});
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

} // namespace zel
