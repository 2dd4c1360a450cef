/*
 * Keeps a window busy while a piece of work runs: inputs disabled, progress shown, a cancel button
 * offered. begin hands out a ticket, and finish, cancel or abandon ends the busy state. current_
 * is set exactly while work is under way, and finish compares tickets with it to drop results
 * nobody waits for. Callbacks run after the busy state is cleared, so they may begin new work;
 * idle is emitted only when they have not.
 */
#include "frame/WindowWork.h"

#include "base/Guard.h"
#include "base/Seam.h"
#include "frame/grid/DataGrid.h"
#include "frame/WidgetKit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace zel {

namespace {
// Work that ends sooner shows neither a message nor the button, so quick requests do not flicker.
constexpr int showAfterMs = 500;
}

WindowWork::WindowWork(QWidget *window, QLabel *status, QPushButton *cancel)
    : QObject(window), window_(window), status_(status), cancel_(cancel)
{
    setObjectName(QStringLiteral("windowWork"));
    cancel_->setText(QStringLiteral("ยกเลิก"));
    cancel_->setAccessibleName(QStringLiteral("ยกเลิก"));
    cancel_->hide();
    status_->hide();
    // Written with this-> because the constructor's parameter cancel hides the method of that
    // name.
    connect(cancel_, &QPushButton::clicked, this, [this] { this->cancel(); });
    ticker_.setInterval(100);
    connect(&ticker_, &QTimer::timeout, this, &WindowWork::tick);
}

WindowWork *WindowWork::addTo(QWidget *window, QBoxLayout *row)
{
    QWidget *parent = row->parentWidget() ? row->parentWidget() : window;
    auto *status = new LineLabel(parent);
    status->setObjectName(QStringLiteral("WorkStatus"));
    status->setAccessibleName(QStringLiteral("สถานะงาน"));
    status->setStyleSheet(QStringLiteral("background: transparent; color: #0b3d91;"));
    auto *cancel = new QPushButton(parent);
    cancel->setObjectName(QStringLiteral("BtnCancelWork"));
    cancel->setAutoDefault(false);
    row->addWidget(status);
    row->addWidget(cancel);
    // Has to come before the strut is measured: the constructor gives the button its caption, on
    // which its size hint depends.
    auto *work = new WindowWork(window, status, cancel);
    // The line is as high empty as with a message and "ยกเลิก": nothing under it moves.
    row->addStrut(qMax(cancel->sizeHint().height(), status->sizeHint().height()));
    return work;
}

WindowWork::~WindowWork()
{
    // Only the ticket is told; no callback runs and no widget is touched, as the window may
    // already be half destroyed.
    if (current_)
        current_->cancel();
}

void WindowWork::setStatus(const QString &text)
{
    status_->setText(text);
    // What the work does is read as it shows, after the line's name.
    status_->setAccessibleDescription(text);
    status_->setVisible(!text.isEmpty());
}

QString WindowWork::status() const { return status_->text(); }

WorkTicketPtr WindowWork::begin(const QString &doing, Ended ended)
{
    // A new request supersedes the one under way.
    if (current_) {
        // The inputs stay disabled from the first begin, and disabled_ still lists what to enable
        // again. The superseded request's callback is replaced below without being called.
        current_->cancel();
        current_.reset();
    } else {
        disableInputs(window_);
        window_->setCursor(Qt::BusyCursor);
    }
    current_ = std::make_shared<WorkTicket>();
    ended_ = std::move(ended);
    doing_ = doing;
    setStatus(QString());
    clock_.start();
    ticker_.start();
    return current_;
}

void WindowWork::disableInputs(QWidget *parent)
{
    for (QWidget *w : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (w == cancel_ || w == status_ || w->isWindow())
            continue;
        // Disabling a widget disables its children too, so a container holding the status line or
        // the cancel button is entered instead and its other children are disabled one by one.
        if (w->isAncestorOf(cancel_) || w->isAncestorOf(status_)) {
            disableInputs(w);
        } else if (w->isEnabled()) {
            // Only widgets found enabled are noted, so those disabled before the work stay so
            // after it.
            w->setEnabled(false);
            disabled_.append(w);
        }
    }
}

void WindowWork::endBusy()
{
    ticker_.stop();
    cancel_->hide();
    for (const QPointer<QWidget> &w : std::as_const(disabled_))
        if (w)
            w->setEnabled(true);
    disabled_.clear();
    window_->unsetCursor();
    current_.reset();
}

void WindowWork::tick()
{
    if (!current_ || clock_.elapsed() < showAfterMs)
        return;
    // After 1500 ms this reads 1.5; the row count joins once it is above zero, grouped as in
    // 12,345.
    QString text = QStringLiteral("%1… %2 วินาที").arg(doing_, QString::number(clock_.elapsed() / 1000.0, 'f', 1));
    if (const qint64 rows = current_->rowsFetched())
        text += QStringLiteral(", %1 แถว").arg(QLocale(QLocale::English).toString(rows));
    setStatus(text);
    cancel_->setVisible(true);
}

// True when nothing is under way any more, or was to begin with. When the ticket refuses, the
// window stays busy until finish arrives.
bool WindowWork::cancel()
{
    if (!current_)
        return true;
    if (!current_->cancel()) {
        setStatus(doing_ + QStringLiteral(": บันทึกแล้ว รอให้เสร็จ"));
        return false;
    }
    // Taken out before the callback runs: it may call begin, which sets ended_ and current_ anew,
    // and clearing them afterwards would wipe out that new request.
    Ended ended = std::move(ended_);
    endBusy();
    setStatus(QStringLiteral("ยกเลิกแล้ว"));
    if (ended)
        guarded([&] { ended(End::Cancelled, QString()); });
    if (!current_)
        emit idle();
    return true;
}

void WindowWork::abandon()
{
    if (!current_)
        return;
    current_->cancel();
    // Unlike cancel, this drops the callback uncalled and does not wait when the ticket refuses; a
    // late result no longer matches current_.
    ended_ = {};
    endBusy();
    setStatus(QString());
    emit idle();
}

void WindowWork::finish(const WorkTicketPtr &ticket, bool failed, const QString &error,
                        const std::function<void()> &deliver)
{
    if (ticket != current_)
        return;  // superseded, cancelled or abandoned: dropped
    Ended ended = std::move(ended_);
    const bool cancelled = ticket->isCancelled();
    endBusy();
    setStatus(cancelled ? QStringLiteral("ยกเลิกแล้ว") : QString());
    // Cancelled goes before failed, so an error from cancelled work is not reported as a failure.
    const End end = cancelled ? End::Cancelled : failed ? End::Failed
                                                        : End::Done;
    guarded([&] {
        if (end == End::Done)
            deliver();
        // A callback takes over the error as well: the box below appears only for work that has
        // none.
        if (ended)
            ended(end, error);
        else if (end == End::Failed)
            seam().errorBox(error);
    });
    // What the result started (the uses of the first deposit, say) keeps the window busy.
    if (!current_)
        emit idle();
}

// Makes a callback that empties on cancel and on failure. It shows the error itself, because
// finish leaves that to the callback.
WindowWork::Ended emptyingOnFailure(std::function<void()> empty)
{
    return [empty = std::move(empty)](WindowWork::End end, const QString &error) {
        if (end == WindowWork::End::Done)
            return;
        empty();
        if (end == WindowWork::End::Failed)
            seam().errorBox(error);
    };
}

WindowWork::Ended emptyingOnFailure(QList<DataGrid *> grids)
{
    // The grids are held by plain pointer, so they must still exist when the work ends.
    return emptyingOnFailure([grids = std::move(grids)] {
        for (DataGrid *g : grids)
            g->clear();
    });
}

}  // namespace zel
