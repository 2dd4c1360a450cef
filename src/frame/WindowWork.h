#pragma once
#include "base/Errors.h"
#include "data/DBM.h"
#include "data/Workers.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QCoreApplication>
#include <functional>
#include <memory>

class QBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace zel {

// The database and HTTP work of one window, run on the worker of its connection while the
// window stays live: it repaints and moves, its inputs are off (only "ยกเลิก" answers), the
// busy cursor shows over it alone, and after half a second its label line says what it does,
// for how long, and how many rows came. One request at a time: a new one supersedes the
// last, whose result is then dropped, as is that of a cancelled one or of a closed window.
class WindowWork : public QObject {
    Q_OBJECT
public:
    // window: whose inputs go off; status, cancel: the label and the button that stay on.
    WindowWork(QWidget *window, QLabel *status, QPushButton *cancel);
    // The label and "ยกเลิก" at the end of row (inside window), and the work that uses them.
    static WindowWork *addTo(QWidget *window, QBoxLayout *row);
    ~WindowWork() override;

    enum class End {
        Done,
        Failed,
        Cancelled
    };
    // After the window is free again: how the work ended, the error's text when it failed.
    using Ended = std::function<void(End end, const QString &error)>;

    // Runs work(connections) on the worker of `on`; then, on the window thread, done(result)
    // when it succeeded, and ended() in any case (by default a failure's text goes to the
    // error box).
    template <class R>
    void start(const QString &doing, ConnectionId on, std::function<R(WorkConnections &)> work,
               std::function<void(R &)> done, Ended ended = {})
    {
        const WorkTicketPtr ticket = begin(doing, std::move(ended));
        QPointer<WindowWork> self(this);
        DBModule->workers[on].post(ticket, DBModule->connectionSettings(),
                                   [self, ticket, work = std::move(work), done = std::move(done)](WorkConnections &c) {
                                       auto result = std::make_shared<R>();
                                       QString error;
                                       bool failed = false;
                                       try {
                                           *result = work(c);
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
                                       // window still waiting for this very ticket sees it.
                                       QMetaObject::invokeMethod(
                                           qApp, [self, ticket, result, error, failed, done] {
                                               if (self)
                                                   self->finish(ticket, failed, error, [&] { if (done) done(*result); });
                                           },
                                           Qt::QueuedConnection);
                                   });
    }

    bool isBusy() const { return bool(current_); }
    // "ยกเลิก": false when the work is past its commit and runs to its end.
    bool cancel();
    // The window closes: the work is cancelled and whatever comes of it dropped.
    void abandon();
    // The label line's own text (what the work does, "ยกเลิกแล้ว"); empty hides it.
    void setStatus(const QString &text);
    QString status() const;

signals:
    void idle();

private:
    WorkTicketPtr begin(const QString &doing, Ended ended);
    void finish(const WorkTicketPtr &ticket, bool failed, const QString &error, const std::function<void()> &deliver);
    void endBusy();
    void disableInputs(QWidget *parent);
    void tick();

    QWidget *window_;
    QLabel *status_;
    QPushButton *cancel_;
    WorkTicketPtr current_;
    Ended ended_;
    QString doing_;
    QElapsedTimer clock_;
    QTimer ticker_;
    QList<QPointer<QWidget>> disabled_;
};

class DataGrid;
// An ending that, when the work failed or was cancelled, empties the grids (no rows of another
// document stay on screen) and gives a failure's text to the error box.
WindowWork::Ended emptyingOnFailure(QList<DataGrid *> grids);
// The same with what the window empties itself.
WindowWork::Ended emptyingOnFailure(std::function<void()> empty);

// A window's search step on the worker of `on`: "กำลังค้นหา" while it runs, show(result)
// takes its rows on the window thread; when it fails or is cancelled, empty() clears what
// the window showed (no rows of another search stay) and a failure's text goes to the
// error box.
template <class R>
void startSearch(WindowWork &work, ConnectionId on, std::function<R(WorkConnections &)> fetch,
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
void startSourcedSearch(WindowWork &work, ConnectionId on, std::function<R(WorkConnections &)> fetch,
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
