// Time from the stock balance search to the filled grid, on a server given by arguments:
//   bench_report_balance HOST PORT USER PASSWORD DATABASE FROM TO CODE1 CODE2 [RUNS]
// Prints the median, the row count and the peak resident memory of this process.
#include "base/Seam.h"
#include "data/DBM.h"
#include "frame/DataGrid.h"
#include "reports/ReportBalanceU.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace zel;

namespace {
long peakRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

class BenchSeam : public SilentSeam {
public:
    void errorBox(const QString &text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
};
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 10) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD DATABASE FROM TO CODE1 CODE2 [RUNS]\n", argv[0]);
        return 2;
    }
    BenchSeam seam;
    setSeam(&seam);
    QTemporaryDir dir;
    TDBModule db(dir.path());
    db.DovelConn.setProvider(Provider::MySQL);
    db.DovelConn.setServer(a[1]);
    db.DovelConn.setPort(a[2].toInt());
    db.DovelConn.setUsername(a[3]);
    db.DovelConn.setPassword(a[4]);
    db.DovelConn.setDatabase(a[5]);
    const int runs = a.size() > 10 ? a[10].toInt() : 5;

    QList<double> times;
    int rows = 0;
    for (int i = 0; i < runs + 1; ++i) {  // the first run warms the server's caches
        TReportBalanceForm form;
        form.show();
        form.findChild<QDateEdit *>(QStringLiteral("Dtp1"))->setDate(QDate::fromString(a[6], Qt::ISODate));
        form.findChild<QDateEdit *>(QStringLiteral("Dtp2"))->setDate(QDate::fromString(a[7], Qt::ISODate));
        form.cxTextEdit1->setText(a[8]);
        form.cxTextEdit2->setText(a[9]);
        QElapsedTimer t;
        t.start();
        form.findChild<QPushButton *>(QStringLiteral("BtnSearch"))->click();
        QApplication::processEvents();  // the grid paints its first rows
        const double ms = double(t.nsecsElapsed()) / 1e6;
        rows = form.listGrid()->rowCount();
        if (i > 0)
            times << ms;
    }
    std::sort(times.begin(), times.end());
    const double median = times.size() % 2 ? times[times.size() / 2] : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    std::printf("search to filled grid: median %.0f ms over %d runs, %d rows\n", median, runs, rows);
    std::printf("zel peak resident memory: %ld MB\n", peakRssKb() / 1024);
    std::printf("ZEL_MEDIAN_MS=%.1f\n", median);
    return 0;
}
