/*
 * Shows a window as busy while a WorkRunner's request is under way. The object registers itself as
 * the runner's observer; workBegan() switches the inputs off and starts a clock and a ticker, and
 * each tick() rewrites the status line from the runner's current ticket. The cancel button goes
 * straight to the runner, and the line changes only through the observer calls. Both ways a
 * request can finish pass through endBusy(), which gives back exactly what disableInputs() took.
 */
#include "frame/BusyWindow.h"

#include "frame/WidgetKit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace zel {

namespace {
constexpr int showAfterMs = 500;
}

BusyWindow::BusyWindow(WorkRunner &runner, QWidget *window, QLabel *status, QPushButton *cancel)
    : QObject(window), runner_(&runner), window_(window), status_(status), cancel_(cancel)
{
    setObjectName(QStringLiteral("busyWindow"));
    cancel_->setText(QStringLiteral("ยกเลิก"));
    cancel_->setAccessibleName(QStringLiteral("ยกเลิก"));
    cancel_->hide();
    status_->hide();
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (runner_)
            runner_->cancel();
    });
    ticker_.setInterval(100);
    connect(&ticker_, &QTimer::timeout, this, &BusyWindow::tick);
    runner.setObserver(this);
}

BusyWindow *BusyWindow::addTo(WorkRunner &runner, QWidget *window, QBoxLayout *row)
{
    // A row not yet installed in a widget's layout has no parent widget, so the window stands in.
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
    // Built before the strut is measured: the constructor gives the button the text its size hint
    // depends on.
    auto *busy = new BusyWindow(runner, window, status, cancel);
    // The line is as high empty as with a message and "ยกเลิก": nothing under it moves.
    row->addStrut(qMax(cancel->sizeHint().height(), status->sizeHint().height()));
    return busy;
}

BusyWindow::~BusyWindow()
{
    // Null when the runner was destroyed first; otherwise it would keep a pointer to a dead
    // observer.
    if (runner_)
        runner_->setObserver(nullptr);
}

void BusyWindow::setStatus(const QString &text)
{
    status_->setText(text);
    // What the work does is read as it shows, after the line's name.
    status_->setAccessibleDescription(text);
    status_->setVisible(!text.isEmpty());
}

void BusyWindow::addStatus(const QString &text)
{
    const QString now = status();
    setStatus(now.isEmpty() ? text : now + QStringLiteral(" · ") + text);
}

QString BusyWindow::status() const { return status_->text(); }

void BusyWindow::workBegan()
{
    // Beginning again while still busy restarts only the text, clock and ticker.
    if (!busy_) {
        busy_ = true;
        disableInputs(window_);
        window_->setCursor(Qt::BusyCursor);
    }
    setStatus(QString());
    clock_.start();
    ticker_.start();
}

void BusyWindow::workEnded(bool cancelled)
{
    endBusy();
    setStatus(cancelled ? QStringLiteral("ยกเลิกแล้ว") : QString());
}

void BusyWindow::workAbandoned()
{
    endBusy();
    setStatus(QString());
}

void BusyWindow::cancelRefused()
{
    if (runner_)
        setStatus(runner_->doing() + QStringLiteral(": บันทึกแล้ว รอให้เสร็จ"));
}

void BusyWindow::disableInputs(QWidget *parent)
{
    for (QWidget *w : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (w == cancel_ || w == status_ || w->isWindow())
            continue;
        // Disabling a parent in Qt disables its children too, so a container holding the label or
        // button stays on and its other children are switched off one by one.
        if (w->isAncestorOf(cancel_) || w->isAncestorOf(status_)) {
            disableInputs(w);
        } else if (w->isEnabled()) {
            // Only widgets found enabled are remembered, so those the window had off itself stay
            // off afterwards.
            w->setEnabled(false);
            disabled_.append(w);
        }
    }
}

void BusyWindow::endBusy()
{
    busy_ = false;
    ticker_.stop();
    cancel_->hide();
    // An entry is null when its widget was deleted during the work.
    for (const QPointer<QWidget> &w : std::as_const(disabled_))
        if (w)
            w->setEnabled(true);
    disabled_.clear();
    window_->unsetCursor();
}

void BusyWindow::tick()
{
    if (!runner_ || !runner_->ticket() || clock_.elapsed() < showAfterMs)
        return;
    // At 1234 ms this reads 1.2; a count of 12345 rows is added as 12,345, and zero rows add
    // nothing.
    QString text = QStringLiteral("%1… %2 วินาที").arg(runner_->doing(), QString::number(clock_.elapsed() / 1000.0, 'f', 1));
    if (const qint64 rows = runner_->ticket()->rowsFetched())
        text += QStringLiteral(", %1 แถว").arg(QLocale(QLocale::English).toString(rows));
    setStatus(text);
    cancel_->setVisible(true);
}

}  // namespace zel
