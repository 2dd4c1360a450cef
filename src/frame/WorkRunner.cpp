/*
 * Holds one request's ticket as the current one and lets only that ticket deliver a result on the
 * window thread. begin() installs the ticket, and the worker's queued call comes back through
 * finish(). cancel() and abandon() take the ticket away, so a result that arrives later no longer
 * matches and is dropped. The ending is moved out of its field before the runner is freed, because
 * a callback may begin new work that fills the same fields.
 */
#include "frame/WorkRunner.h"

#include "base/Guard.h"
#include "base/Seam.h"

#include <mutex>

namespace zel {

WorkRunner::WorkRunner(WorkSource source, QObject *parent) : QObject(parent), source_(std::move(source))
{
    setObjectName(QStringLiteral("workRunner"));
}

// Does not wait for the worker: a result still queued finds its QPointer null.
WorkRunner::~WorkRunner()
{
    if (current_)
        current_->cancel();
}

WorkTicketPtr WorkRunner::begin(const QString &doing, Ended ended)
{
    // A new request supersedes the one under way.
    if (current_)
        current_->cancel();
    current_ = std::make_shared<WorkTicket>();
    // Overwriting the field drops the superseded request's ending uncalled; it is not told that it
    // was cancelled.
    ended_ = std::move(ended);
    doing_ = doing;
    if (observer_)
        observer_->workBegan();
    return current_;
}

void WorkRunner::endBusy(bool cancelled)
{
    current_.reset();
    if (observer_)
        observer_->workEnded(cancelled);
}

bool WorkRunner::cancel()
{
    if (!current_)
        return true;
    // A refusal leaves the ticket and the ending in place, so the result still arrives through
    // finish().
    if (!current_->cancel()) {
        if (observer_)
            observer_->cancelRefused();
        return false;
    }
    Ended ended = std::move(ended_);
    endBusy(true);
    if (ended)
        guarded([&] { ended(End::Cancelled, QString()); });
    if (!current_)
        emit idle();
    return true;
}

// Unlike cancel(), this ignores a refusal and drops the ending uncalled.
void WorkRunner::abandon()
{
    if (!current_)
        return;
    current_->cancel();
    current_.reset();
    ended_ = {};
    if (observer_)
        observer_->workAbandoned();
    emit idle();
}

void WorkRunner::finish(const WorkTicketPtr &ticket, bool failed, const QString &error,
                        const std::function<void()> &deliver)
{
    if (ticket != current_)
        return;  // superseded, cancelled or abandoned: dropped
    Ended ended = std::move(ended_);
    // Work that threw CancelledError marked its ticket on the worker, so it is recognised here
    // although failed is false. Cancellation also outranks a failure.
    const bool cancelled = ticket->isCancelled();
    endBusy(cancelled);
    const End end = cancelled ? End::Cancelled : failed ? End::Failed
                                                        : End::Done;
    guarded([&] {
        if (end == End::Done)
            deliver();
        if (ended)
            ended(end, error);
        else if (end == End::Failed)
            seam().errorBox(error);
    });
    // What the result started (the uses of the first deposit, say) keeps the runner busy.
    if (!current_)
        emit idle();
}

WorkProgress WorkRunner::progressChannel(const WorkTicketPtr &ticket, Progressed progressed)
{
    // At most one step waits in the window thread's queue, and it takes the latest when it
    // runs: a burst of steps from one statement repaints a bar once, not once each.
    struct Channel {
        std::mutex lock;
        int latest = 0;
        bool waiting = false;
    };
    auto channel = std::make_shared<Channel>();
    QPointer<WorkRunner> self(this);
    return [self, ticket, channel, progressed = std::move(progressed)](int step) {
        {
            const std::lock_guard<std::mutex> hold(channel->lock);
            channel->latest = step;
            // If steps 1, 2 and 3 come before the window thread runs, step 1 queues the call, 2
            // and 3 only overwrite latest, and progressed(3) runs once.
            if (channel->waiting)
                return;
            channel->waiting = true;
        }
        QMetaObject::invokeMethod(
            qApp,
            [self, ticket, channel, progressed] {
                int latest = 0;
                {
                    const std::lock_guard<std::mutex> hold(channel->lock);
                    // Cleared under the same lock that reads latest: a step reported afterwards
                    // queues its own call, so the last one is never lost.
                    channel->waiting = false;
                    latest = channel->latest;
                }
                if (self && self->current_ == ticket)
                    guarded([&] { progressed(latest); });
            },
            Qt::QueuedConnection);
    };
}

WorkRunner::Ended emptyingOnFailure(std::function<void()> empty)
{
    // Passing this ending replaces finish()'s default error box, so it shows the error itself.
    // empty is called unchecked and must hold a function.
    return [empty = std::move(empty)](WorkRunner::End end, const QString &error) {
        if (end == WorkRunner::End::Done)
            return;
        empty();
        if (end == WorkRunner::End::Failed)
            seam().errorBox(error);
    };
}

}  // namespace zel
