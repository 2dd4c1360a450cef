#pragma once
#include "base/Errors.h"
#include "data/Workers.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace zel {

// What watches a runner's work, on the window thread: a window that shows itself busy.
class WorkObserver {
public:
    virtual ~WorkObserver() = default;
    // A request was taken, also one that supersedes the one under way.
    virtual void workBegan() {}
    // The runner is free again; `cancelled`: by the user or the window, not by a failure.
    virtual void workEnded(bool cancelled) { Q_UNUSED(cancelled) }
    // The window closed under it: its ending is dropped, nothing is said.
    virtual void workAbandoned() {}
    // A cancel came after the commit had begun: the work runs to its end.
    virtual void cancelRefused() {}
};

// Steps a worker reports while it runs (invoices written, say), from its own thread.
using WorkProgress = std::function<void(int step)>;

// Runs a window's requests on the given workers, one at a time: a new one supersedes the last,
// whose result is then dropped, as is that of a cancelled one or of a closed window (the
// result goes to the runner through a QPointer, and only to the request it still waits for).
// Each request takes the connections' settings as the window thread has them when it is made.
class WorkRunner : public QObject {
    Q_OBJECT
public:
    WorkRunner(WorkSource source, QObject *parent);
    ~WorkRunner() override;

    enum class End {
        Done,
        Failed,
        Cancelled
    };
    // After the runner is free again: how the work ended, the error's text when it failed.
    using Ended = std::function<void(End end, const QString &error)>;
    // A step on the window thread, the latest one reported; a burst waits there once.
    using Progressed = std::function<void(int step)>;

    // Runs work(connections) on the worker of `on`; then, on the window thread, done(result)
    // when it succeeded, and ended() in any case (by default a failure's text goes to the
    // error box).
    template <class R>
    void start(const QString &doing, ConnectionId on, std::function<R(WorkConnections &)> work,
               std::function<void(R &)> done, Ended ended = {})
    {
        startReporting<R>(
            doing, on, [work = std::move(work)](WorkConnections &c, const WorkProgress &) { return work(c); }, {},
            std::move(done), std::move(ended));
    }

    // The same for work that reports its steps: progressed(step) runs on the window thread
    // while this request is the one under way.
    template <class R>
    void startReporting(const QString &doing, ConnectionId on,
                        std::function<R(WorkConnections &, const WorkProgress &)> work, Progressed progressed,
                        std::function<void(R &)> done, Ended ended = {})
    {
        const WorkTicketPtr ticket = begin(doing, std::move(ended));
        QPointer<WorkRunner> self(this);
        WorkProgress progress = progressed ? progressChannel(ticket, std::move(progressed)) : WorkProgress();
        source_.workers->operator[](on).post(
            ticket, source_.settings(),
            [self, ticket, progress, work = std::move(work), done = std::move(done)](WorkConnections &c) {
                auto result = std::make_shared<R>();
                QString error;
                bool failed = false;
                try {
                    *result = work(c, progress);
                } catch (const CancelledError &) {
                    ticket->cancel();
                } catch (const std::exception &e) {
                    failed = true;
                    error = errorText(e);
                } catch (...) {
                    failed = true;
                    error = QStringLiteral("Unknown error");
                }
                // The window may be gone by now: the application takes the result, and only a
                // runner still waiting for this very ticket sees it.
                QMetaObject::invokeMethod(
                    qApp,
                    [self, ticket, result, error, failed, done] {
                        if (self)
                            self->finish(ticket, failed, error, [&] {
                                if (done)
                                    done(*result);
                            });
                    },
                    Qt::QueuedConnection);
            });
    }

    bool isBusy() const { return bool(current_); }
    // What the request under way does ("กำลังค้นหา"), and its ticket (null when free).
    const QString &doing() const { return doing_; }
    const WorkTicketPtr &ticket() const { return current_; }
    // "ยกเลิก": false when the work is past its commit and runs to its end.
    bool cancel();
    // The window closes: the work is cancelled and whatever comes of it dropped.
    void abandon();
    // At most one; the runner does not own it.
    void setObserver(WorkObserver *observer) { observer_ = observer; }

signals:
    void idle();

private:
    WorkTicketPtr begin(const QString &doing, Ended ended);
    void finish(const WorkTicketPtr &ticket, bool failed, const QString &error, const std::function<void()> &deliver);
    void endBusy(bool cancelled);
    WorkProgress progressChannel(const WorkTicketPtr &ticket, Progressed progressed);

    WorkSource source_;
    WorkObserver *observer_ = nullptr;
    WorkTicketPtr current_;
    Ended ended_;
    QString doing_;
};

// An ending that, when the work failed or was cancelled, runs empty() (no rows of another
// document stay on screen) and gives a failure's text to the error box.
WorkRunner::Ended emptyingOnFailure(std::function<void()> empty);

// A window's search step on the worker of `on`: "กำลังค้นหา" while it runs, show(result)
// takes its rows on the window thread; when it fails or is cancelled, empty() clears what
// the window showed (no rows of another search stay) and a failure's text goes to the
// error box.
template <class R>
void startSearch(WorkRunner &work, ConnectionId on, std::function<R(WorkConnections &)> fetch,
                 std::function<void(R &)> show, std::function<void()> empty)
{
    work.start<R>(QStringLiteral("กำลังค้นหา"), on, std::move(fetch), std::move(show), emptyingOnFailure(std::move(empty)));
}

// What a search read, with where its rows came from: the worker's connection that read them,
// as it knew its link right after the read (the window thread's connection may not even be open).
template <class R>
struct Sourced {
    R rows;
    RowSource source;
};

// startSearch, whose show also learns where the rows came from: the connection `on` of the
// worker that read them.
template <class R>
void startSourcedSearch(WorkRunner &work, ConnectionId on, std::function<R(WorkConnections &)> fetch,
                        std::function<void(R &, const RowSource &)> show, std::function<void()> empty)
{
    startSearch<Sourced<R>>(
        work, on,
        [on, fetch = std::move(fetch)](WorkConnections &c) {
            Sourced<R> read;
            read.rows = fetch(c);
            read.source = c[on].rowSource();
            return read;
        },
        [show = std::move(show)](Sourced<R> &read) { show(read.rows, read.source); }, std::move(empty));
}

}  // namespace zel
