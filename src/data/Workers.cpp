#include "data/Workers.h"

#include <chrono>

namespace zel {

namespace {
constexpr int abortAfterMs = 2000;
constexpr int recordsFinishMs = 8000;
const char *const names[connectionCount] = {"ZelConn", "DovelConn", "TarnbeckConn", "KRConnection"};
}

WorkConnections::WorkConnections(const QString &worker) : worker_(worker) {}
WorkConnections::~WorkConnections() = default;

DbConnection &WorkConnections::operator[](ConnectionId id)
{
    auto &c = connections_[size_t(id)];
    const ConnectionSettings &s = settings_[size_t(id)];
    if (!c)
        c = std::make_unique<DbConnection>(QLatin1String(names[size_t(id)]) + u'@' + worker_, s.provider,
                                           QLatin1String(names[size_t(id)]));
    c->applySettings(s);
    return *c;
}

void WorkConnections::apply(const ConnectionSet &settings) { settings_ = settings; }

Worker &WorkConnections::side(int i)
{
    while (int(side_.size()) <= i)
        side_.push_back(std::make_unique<Worker>(worker_ + QStringLiteral("-side%1").arg(side_.size() + 1)));
    return *side_[size_t(i)];
}

Worker::Worker(const QString &name) : name_(name)
{
    // A plain thread: its end and join are what the sanitizers see, and Qt adopts it for the
    // connections and the HTTP client it runs.
    thread_ = std::thread([this] { run(); });
}

Worker::~Worker() { stop(); }

void Worker::post(WorkTicketPtr ticket, const ConnectionSet &settings, Job job)
{
    {
        std::lock_guard guard(lock_);
        if (stopping_) {
            ticket->cancel();
            return;
        }
        queue_.push_back({std::move(ticket), settings, std::move(job)});
    }
    wake_.notify_one();
}

bool Worker::finish(std::chrono::milliseconds bound)
{
    std::unique_lock guard(lock_);
    return idleSignal_.wait_for(guard, bound, [this] { return ended_ || (queue_.empty() && !running_); });
}

void Worker::stop()
{
    std::unique_lock guard(lock_);
    if (!thread_.joinable())
        return;
    stopping_ = true;
    for (Request &r : queue_)
        r.ticket->cancel();
    queue_.clear();
    if (running_)
        running_->cancel();
    wake_.notify_one();
    // A statement that the cancel could not reach (the server gone silent) is cut off,
    // rather than the program waiting for its time-out on the way out.
    if (!endedSignal_.wait_for(guard, std::chrono::milliseconds(abortAfterMs), [this] { return ended_; })) {
        const WorkTicketPtr running = running_;
        guard.unlock();
        if (running)
            running->abort();
    } else {
        guard.unlock();
    }
    thread_.join();
}

void Worker::run()
{
    // Created and removed on this thread, as Qt SQL wants.
    WorkConnections connections(name_);
    for (;;) {
        Request r;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                break;
            r = std::move(queue_.front());
            queue_.pop_front();
            if (r.ticket->isCancelled())
                continue;
            running_ = r.ticket;
        }
        connections.apply(r.settings);
        {
            CurrentWork scope(r.ticket.get());
            // A job reports its own outcome; nothing it throws may end the thread.
            try {
                r.job(connections);
            } catch (...) {
            }
        }
        std::lock_guard guard(lock_);
        running_.reset();
        idleSignal_.notify_all();
    }
    std::lock_guard guard(lock_);
    ended_ = true;
    endedSignal_.notify_all();
    idleSignal_.notify_all();
}

Workers::Workers()
{
    for (int i = 0; i < connectionCount; ++i)
        workers_[size_t(i)] = std::make_unique<Worker>(QLatin1String(names[i]) + QStringLiteral("-worker"));
    records_ = std::make_unique<Worker>(QStringLiteral("records-worker"));
}

void Workers::stop()
{
    for (auto &w : workers_)
        w->stop();
    // The side records the windows left (a notice log entry) are written before the end: each
    // waits a few seconds at most.
    records_->finish(std::chrono::milliseconds(recordsFinishMs));
    records_->stop();
    waitForInterrupts();
}

}  // namespace zel
