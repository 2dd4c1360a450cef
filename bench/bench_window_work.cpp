// The window thread while its work runs on the workers, what a cancel costs, and whether a
// search through the worker is as fast as the same call on the window thread was:
//   bench_window_work HOST PORT USER PASSWORD FROM TO [PAIRS] [PAIR_FROM PAIR_TO] [INVOICES] [LINES_EACH] [DELAY_MS]
// HOST.. reach a server with the fixtures' databases and a generated year FROM..TO in "zel63".
// - stall: the longest gap between the ticks of a 5 ms timer on the window thread (and the 99th
//   percentile) during the goods-received search over FROM..TO (and what taking its rows costs), and during Lomar's upload of
//   INVOICES invoices of LINES_EACH lines with DELAY_MS added each way by a fault proxy;
// - cancel: from a click on "ยกเลิก" to the window idle, and to the worker free again, during
//   that search and during a SELECT SLEEP(30); then the worker's session and a next search;
// - pairs: PAIRS pairs A B after one warm-up pair, A the window's search through its worker
//   (click to grid filled, window idle), B the same core call on the window thread followed by
//   the grid's setResult; stock report over FROM..TO, goods received over PAIR_FROM..PAIR_TO.
#include "BenchKit.h"
#include "BenchWindow.h"
#include "LomarData.h"
#include "base/Errors.h"
#include "base/Seam.h"
#include "data/DBM.h"
#include "frame/BusyWindow.h"
#include "frame/grid/DataGrid.h"
#include "invoice_upload/LomarSOu.h"
#include "reports/GrNoIrU.h"
#include "reports/ReportBalanceU.h"
#include "support/FaultProxy.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

using namespace zel;
using zel::bench::median;
using zel::bench::percentile;
using zel::bench::waitIdle;

namespace {
class BenchSeam : public SilentSeam {
public:
    int errors = 0;
    QStringList infos;
    void errorBox(const QString &text) override
    {
        ++errors;
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
    void infoBox(const QString &text) override { infos << text; }
    bool confirmBox(const QString &) override { return true; }
};

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// Runs the window thread's events for a while.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The window thread's latency: a repeating 5 ms timer and how far apart its ticks came.
// The gap that spans the moment the window went idle holds the taking of the result.
class StallMeter {
public:
    explicit StallMeter(WorkRunner &work)
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { ticks_ << msSince(clock_); });
        QObject::connect(&work, &WorkRunner::idle, &timer_, [this] {
            if (idleAt_ < 0)
                idleAt_ = msSince(clock_);
        });
    }
    void start()
    {
        ticks_ = {0};
        idleAt_ = -1;
        clock_.start();
        timer_.start();
    }
    void stop()
    {
        ticks_ << msSince(clock_);
        timer_.stop();
    }
    // Something the window thread did (a progress step): counted per gap, to say what a long one held.
    void mark() { marks_ << msSince(clock_); }
    double elapsedMs() const { return ticks_.last(); }
    QList<double> gaps() const
    {
        QList<double> g;
        for (qsizetype i = 1; i < ticks_.size(); ++i)
            g << ticks_[i] - ticks_[i - 1];
        return g;
    }
    // Gaps that ended before the window took the result, and the one in which it did.
    double longestBeforeResult() const
    {
        double m = 0;
        for (qsizetype i = 1; i < ticks_.size() && ticks_[i] < idleAt_; ++i)
            m = std::max(m, ticks_[i] - ticks_[i - 1]);
        return m;
    }
    double resultGap() const
    {
        for (qsizetype i = 1; i < ticks_.size(); ++i)
            if (ticks_[i] >= idleAt_)
                return ticks_[i] - ticks_[i - 1];
        return 0;
    }
    void print(const char *what) const
    {
        const QList<double> g = gaps();
        const qsizetype longest = std::max_element(g.begin(), g.end()) - g.begin();
        std::printf("  %s: %.1f s, %lld ticks of a 5 ms timer\n", what, elapsedMs() / 1e3, qlonglong(g.size()));
        std::printf("  window thread, longest gap between ticks: %.1f ms (from %.3f s on), 99th percentile %.1f ms, median %.1f ms"
                    " (goal: at most 50 ms)\n",
                    g[longest], ticks_[longest] / 1e3, percentile(g, 0.99), median(g));
        std::printf("    of which while the work ran: longest %.1f ms; the gap in which the window took the result: %.1f ms\n",
                    longestBeforeResult(), resultGap());
        if (!marks_.isEmpty())
            std::printf("    progress steps the window took: %lld, %lld of them in the longest gap\n", qlonglong(marks_.size()),
                        qlonglong(std::count_if(marks_.begin(), marks_.end(),
                                                [&](double m) { return m >= ticks_[longest] && m < ticks_[longest + 1]; })));
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    QList<double> ticks_, marks_;
    double idleAt_ = -1;
};

// The worker's answer to a question put to its ERP session, the window thread's events
// running meanwhile; it comes once the worker is free.
struct Session {
    quint64 id = 0;
    QString error;
};
Session askSession(ConnectionId on)
{
    auto out = std::make_shared<Session>();
    QEventLoop loop;
    DBModule->workers[on].post(std::make_shared<WorkTicket>(), DBModule->connectionSettings(), [out, on, &loop](WorkConnections &c) {
        try {
            out->id = c[on].select(QStringLiteral("SELECT CONNECTION_ID() AS id")).value(0, QStringLiteral("id")).toULongLong();
        } catch (const std::exception &e) {
            out->error = errorText(e);
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    return *out;
}

void setRange(TDocumentFrame &form, const QString &from, const QString &to)
{
    form.findChild<QDateEdit *>(QStringLiteral("Dtp1"))->setDate(QDate::fromString(from, Qt::ISODate));
    form.findChild<QDateEdit *>(QStringLiteral("Dtp2"))->setDate(QDate::fromString(to, Qt::ISODate));
}

QPushButton *button(QWidget &w, const char *name) { return w.findChild<QPushButton *>(QLatin1String(name)); }

// Waits until the work has run `ms` with "ยกเลิก" showing, clicks it, and prints how long the
// window and the worker took to be free again. `working` says whether the work still runs.
void cancelAndPrint(QWidget &window, int ms, const std::function<bool()> &working)
{
    QPushButton *cancel = button(window, "BtnCancelWork");
    QElapsedTimer waited;
    waited.start();
    while (working() && (!cancel->isVisible() || waited.elapsed() < ms))
        pause(10);
    if (!working()) {
        std::printf("  the work ended before the cancel (after %.1f s): make it longer\n", msSince(waited) / 1e3);
        return;
    }
    const QString shown = window.findChild<QLabel *>(QStringLiteral("WorkStatus"))->text();
    const double ranMs = msSince(waited);
    QElapsedTimer t;
    t.start();
    cancel->click();
    while (working())
        pause(1);
    const double idleMs = msSince(t);
    const Session after = askSession(ConnectionId::Dovel);
    const double freeMs = msSince(t);
    std::printf("  label line at the click (after %.1f s): \"%s\"\n", ranMs / 1e3, qPrintable(shown));
    std::printf("  click on \"ยกเลิก\" to the window idle: %.1f ms (goal: at most 500 ms)\n", idleMs);
    std::printf("  click on \"ยกเลิก\" to the worker free again (the statement ended on the server): %.1f ms\n", freeMs);
    std::printf("  label line after: \"%s\"\n", qPrintable(window.findChild<QLabel *>(QStringLiteral("WorkStatus"))->text()));
    if (!after.error.isEmpty())
        std::printf("  the worker's session after the cancel: FAILED (%s)\n", qPrintable(after.error));
}

struct Pairs {
    QList<double> a, b, ratio;
    void add(double x, double y)
    {
        a << x;
        b << y;
        ratio << x / y;
    }
    void print(const char *what) const
    {
        const auto s = zel::bench::spread(ratio);
        std::printf("  %s: through the worker median %.0f ms, on the window thread median %.0f ms over %lld pairs\n", what,
                    median(a), median(b), qlonglong(a.size()));
        std::printf("  ratio worker / window thread per pair: min %.3f, median %.3f, max %.3f (goal: median at most 1.05)\n",
                    s.min, s.median, s.max);
    }
};
}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 7) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD FROM TO [PAIRS] [PAIR_FROM PAIR_TO] [INVOICES] [LINES_EACH] [DELAY_MS]\n",
                     argv[0]);
        return 2;
    }
    const QString host = a[1], user = a[3], pass = a[4], from = a[5], to = a[6];
    const int port = a[2].toInt();
    const int pairs = a.size() > 7 ? std::max(3, a[7].toInt()) : 5;
    const QString pairFrom = a.size() > 9 ? a[8] : from, pairTo = a.size() > 9 ? a[9] : to;
    const int invoices = a.size() > 10 ? a[10].toInt() : 1000;
    const int linesEach = a.size() > 11 ? a[11].toInt() : 10;
    const int delay = a.size() > 12 ? a[12].toInt() : 10;
    const QString code1 = QStringLiteral("0"), code2 = QStringLiteral("zzzz");

    BenchSeam seam;
    setSeam(&seam);
    QTemporaryDir dir;
    TDBModule db(dir.path());
    // Another server address (the proxies') with this one's login.
    const auto point = [&](DbConnection &c, const QString &at, int atPort, const QString &database) {
        zel::bench::pointErp(c, {at, QString::number(atPort), user, pass, database}, 0);
    };
    point(db.DovelConn, host, port, QStringLiteral("zel63"));
    std::printf("machine load at the start: %s\n", bench::machineLoad().c_str());

    // ---- the window thread during the year's goods-received search
    double yearMs = 0;
    {
        std::printf("\n== goods received not invoiced, %s to %s, through the worker\n", qPrintable(from), qPrintable(to));
        TGrNoIrForm form;
        form.show();
        setRange(form, from, to);
        QApplication::processEvents();
        askSession(ConnectionId::Dovel);  // the worker's connection opened, not measured
        StallMeter meter(form.work());
        const int errors = seam.errors;
        meter.start();
        button(form, "BtnSearch")->click();
        waitIdle(form);
        meter.stop();
        yearMs = meter.elapsedMs();
        std::printf("  %d rows%s\n", form.cxGrid3->rowCount(), seam.errors != errors ? ", FAILED (see the error above)" : "");
        meter.print("search, click to grid filled");
        // What taking the result costs the window thread: the same rows into the grid again,
        // as the search hands them over (arranged and measured where they were fetched), and
        // arranged and measured on the window thread.
        const ResultTable rows = form.cxGrid3->result();
        QElapsedTimer prepared;
        prepared.start();
        GridLoad load = form.cxGrid3->loader().prepare(rows);
        const double prepareMs = msSince(prepared);
        QElapsedTimer t;
        t.start();
        form.cxGrid3->setLoad(load);
        const double takeMs = msSince(t);
        QApplication::processEvents();
        std::printf("    the grid taking these rows again as the search hands them over: %.1f ms, and its paint after: %.1f ms"
                    " (made ready on the worker in %.1f ms)\n",
                    takeMs, msSince(t) - takeMs, prepareMs);
        t.start();
        form.cxGrid3->setResult(rows);
        const double setMs = msSince(t);
        QApplication::processEvents();
        std::printf("    the grid's setResult of these rows on the window thread alone: %.1f ms, and its paint after: %.1f ms\n", setMs,
                    msSince(t) - setMs);
    }

    // ---- the window thread during Lomar's upload
    {
        std::printf("\n== Lomar's upload of %d invoices of %d lines, %d ms added each way\n", invoices, linesEach, delay);
        DbConnection admin(QStringLiteral("bench-admin"), Provider::MySQL);
        point(admin, host, port, QString());
        zel::bench::lomar::makeData(admin, invoices, linesEach);
        test::FaultProxy erpProxy(host, quint16(port)), exchangeProxy(host, quint16(port));
        erpProxy.setDelay(delay);
        exchangeProxy.setDelay(delay);
        const ConnectionSettings erpDirect = db.DovelConn.settings();
        point(db.ZelConn, QStringLiteral("127.0.0.1"), exchangeProxy.port(), QStringLiteral("zel"));
        point(db.DovelConn, QStringLiteral("127.0.0.1"), erpProxy.port(), QStringLiteral("zel63"));
        db.ARCode = zel::bench::lomar::Account;
        {
            TLomarSOForm form;
            form.show();
            QApplication::processEvents();
            QElapsedTimer t;
            t.start();
            form.cxButton3->click();
            waitIdle(form);
            std::printf("  %d invoices listed in %.0f ms\n", form.listedInvoices().rowCount(), msSince(t));
            StallMeter meter(form.work());
            QObject::connect(form.cxProgressBar1, &QProgressBar::valueChanged, [&meter] { meter.mark(); });
            seam.infos.clear();
            const int errors = seam.errors;
            meter.start();
            form.cxButton2->click();
            waitIdle(form);
            meter.stop();
            const ResultTable stored = admin.select(
                QStringLiteral("SELECT (SELECT COUNT(*) FROM vozuzudiru.ap_invoioce_detail WHERE arcode = :a) AS h, "
                               "(SELECT COUNT(*) FROM vozuzudiru.ap_invoioce_detailsub WHERE arcode = :a) AS l"),
                {{QStringLiteral("a"), zel::bench::lomar::Account}});
            std::printf("  outcome: %s; stored %s invoices, %s lines\n",
                        seam.errors != errors ? "FAILED (see the error above)" : qPrintable(seam.infos.join(QStringLiteral(", "))),
                        qPrintable(stored.text(0, QStringLiteral("h"))), qPrintable(stored.text(0, QStringLiteral("l"))));
            meter.print("upload, click to window idle");
        }
        db.DovelConn.applySettings(erpDirect);
    }

    // ---- cancel during the year's search
    {
        std::printf("\n== cancel during the goods-received search over %s to %s\n", qPrintable(from), qPrintable(to));
        TGrNoIrForm form;
        form.show();
        setRange(form, from, to);
        QApplication::processEvents();
        const Session before = askSession(ConnectionId::Dovel);
        const int errors = seam.errors;
        button(form, "BtnSearch")->click();
        // Well into the statement, before its end.
        cancelAndPrint(form, int(std::clamp(yearMs / 3, 1000.0, 5000.0)), [&] { return form.work().isBusy(); });
        const Session after = askSession(ConnectionId::Dovel);
        std::printf("  grid after the cancel: %d rows; error boxes: %d\n", form.cxGrid3->rowCount(), seam.errors - errors);
        std::printf("  the worker's ERP session: %llu before, %llu after: %s\n", qulonglong(before.id), qulonglong(after.id),
                    before.id == after.id ? "the same, kept" : "another one");
        setRange(form, pairFrom, pairTo);
        QElapsedTimer t;
        t.start();
        button(form, "BtnSearch")->click();
        waitIdle(form);
        std::printf("  next search %s to %s: %d rows in %.0f ms, %s\n", qPrintable(pairFrom), qPrintable(pairTo),
                    form.cxGrid3->rowCount(), msSince(t), seam.errors == errors ? "no error" : "FAILED");
    }

    // ---- cancel during SELECT SLEEP(30), posted through the work of a small window
    {
        std::printf("\n== cancel during SELECT SLEEP(30) on the worker\n");
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        row->addWidget(new QLineEdit(&window));
        auto *work = new WorkRunner(DBModule->workSource(), &window);
        BusyWindow::addTo(*work, &window, row);
        window.show();
        const Session before = askSession(ConnectionId::Dovel);
        using Clock = std::chrono::steady_clock;
        auto returned = std::make_shared<std::atomic<Clock::rep>>(0);
        WorkRunner::End end = WorkRunner::End::Done;
        const auto started = Clock::now();
        work->start<int>(
            QStringLiteral("กำลังรอ"), ConnectionId::Dovel,
            [returned](WorkConnections &c) {
                struct Mark {
                    std::shared_ptr<std::atomic<Clock::rep>> at;
                    ~Mark() { *at = Clock::now().time_since_epoch().count(); }
                } mark{returned};
                c[ConnectionId::Dovel].select(QStringLiteral("SELECT SLEEP(30) AS slept"));
                return 0;
            },
            {}, [&end](WorkRunner::End e, const QString &) { end = e; });
        cancelAndPrint(window, 1500, [&] { return work->isBusy(); });
        while (*returned == 0)
            pause(1);
        const double ranMs =
            std::chrono::duration<double, std::milli>(Clock::time_point(Clock::duration(returned->load())) - started).count();
        std::printf("  the job ended %s after %.1f s of its 30 s\n", end == WorkRunner::End::Cancelled ? "as cancelled" : "NOT cancelled",
                    ranMs / 1e3);
        const Session after = askSession(ConnectionId::Dovel);
        std::printf("  the worker's ERP session: %llu before, %llu after: %s\n", qulonglong(before.id), qulonglong(after.id),
                    before.id == after.id ? "the same, kept" : "another one");
        bool answered = false;
        work->start<int>(
            QStringLiteral("กำลังรอ"), ConnectionId::Dovel,
            [](WorkConnections &c) { return c[ConnectionId::Dovel].select(QStringLiteral("SELECT 1 AS one")).value(0, QStringLiteral("one")).toInt(); },
            [&answered](int &one) { answered = one == 1; });
        waitIdle(window);
        std::printf("  next request through the same window: %s\n", answered ? "answered" : "FAILED");
    }

    // ---- paired searches: through the worker against on the window thread
    {
        std::printf("\n== paired searches, %d pairs after one warm-up pair\n", pairs);
        Pairs stock, gr;
        auto stockA = [&] {
            TReportBalanceForm form;
            form.show();
            setRange(form, from, to);
            form.cxTextEdit1->setText(code1);
            form.cxTextEdit2->setText(code2);
            QApplication::processEvents();
            QElapsedTimer t;
            t.start();
            button(form, "BtnSearch")->click();
            waitIdle(form);
            return msSince(t);
        };
        int stockRows = 0;
        auto stockB = [&] {
            TReportBalanceForm form;
            form.show();
            setRange(form, from, to);
            form.cxTextEdit1->setText(code1);
            form.cxTextEdit2->setText(code2);
            QApplication::processEvents();
            QElapsedTimer t;
            t.start();
            form.listGrid()->clear();
            if (const auto rows = form.report.QryBalance(db.DovelConn, form.dateFrom(), form.dateTo(), code1, code2)) {
                form.listGrid()->setResult(*rows);
                form.setSourceLine(QStringLiteral("Velbrook"), db.DovelConn.rowSource());
            }
            QApplication::processEvents();
            stockRows = form.listGrid()->rowCount();
            return msSince(t);
        };
        int grRows = 0;
        auto grA = [&] {
            TGrNoIrForm form;
            form.show();
            setRange(form, pairFrom, pairTo);
            QApplication::processEvents();
            QElapsedTimer t;
            t.start();
            button(form, "BtnSearch")->click();
            waitIdle(form);
            return msSince(t);
        };
        auto grB = [&] {
            TGrNoIrForm form;
            form.show();
            setRange(form, pairFrom, pairTo);
            QApplication::processEvents();
            QElapsedTimer t;
            t.start();
            form.cxGrid3->clear();
            form.cxGrid3->setResult(form.report.QryBCAPInvoice(db.DovelConn, form.dateFrom(), form.dateTo()));
            QApplication::processEvents();
            grRows = form.cxGrid3->rowCount();
            return msSince(t);
        };
        const int errors = seam.errors;
        for (int i = 0; i <= pairs; ++i) {
            const double x = stockA(), y = stockB();
            if (i > 0)
                stock.add(x, y);
            std::printf("  stock pair %d: worker %.0f ms, window thread %.0f ms%s\n", i, x, y, i ? "" : " (warm-up)");
            std::fflush(stdout);
        }
        for (int i = 0; i <= pairs; ++i) {
            const double x = grA(), y = grB();
            if (i > 0)
                gr.add(x, y);
            std::printf("  goods-received pair %d: worker %.0f ms, window thread %.0f ms%s\n", i, x, y, i ? "" : " (warm-up)");
            std::fflush(stdout);
        }
        std::printf("stock report %s to %s, codes %s to %s, %d rows:\n", qPrintable(from), qPrintable(to), qPrintable(code1),
                    qPrintable(code2), stockRows);
        stock.print("search, click to grid filled");
        std::printf("goods received not invoiced %s to %s, %d rows:\n", qPrintable(pairFrom), qPrintable(pairTo), grRows);
        gr.print("search, click to grid filled");
        if (seam.errors != errors)
            std::printf("  %d searches failed (see the errors above): their times are not comparable\n", seam.errors - errors);
    }
    std::printf("\nzel peak resident memory: %ld MB\n", zel::bench::peakRssKb() / 1024);
    return 0;
}
