#pragma once
// A report window's search with ERP_PARALLEL=1 against other values, paired: each round runs
// every value once in turn, each search through a data module of its own whose Settings.ini
// sets the value (its ERP connections opened by that search, as on a first search).
#include "BenchWindow.h"
#include "data/DBM.h"
#include "data/SplitSelect.h"
#include "data/Workers.h"
#include "frame/grid/DataGrid.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace zel::bench {

// The whole list in its order, as one digest.
inline QByteArray orderedDigest(const ResultTable &t)
{
    QCryptographicHash h(QCryptographicHash::Md5);
    for (int r = 0; r < t.rowCount(); ++r) {
        for (int c = 0; c < t.columnCount(); ++c) {
            const QVariant v = t.value(r, c);
            h.addData((v.isNull() ? QStringLiteral("<null>") : v.toString()).toUtf8());
            h.addData("|");
        }
        h.addData("\n");
    }
    return h.result().toHex();
}

// A Settings.ini in folder with ERP_PARALLEL=parts and the ERP profiles on provider.
inline void writeErpParallel(const QString &folder, int parts, Provider provider = Provider::MySQL)
{
    QFile settings(folder + QStringLiteral("/Settings.ini"));
    const QByteArray text = "[ZEL]\nERP_PARALLEL=" + QByteArray::number(parts) + "\nERP_PROVIDER=" + providerName(provider).toUtf8() + '\n';
    if (!settings.open(QIODevice::WriteOnly) || settings.write(text) < 0)
        std::abort();
}

// A worker's connection set whose main ERP connection points where the arguments say
// (HOST PORT USER PASSWORD DATABASE), handed to use: where the plans are read.
inline void onPlanConnections(const QStringList &a, const std::function<void(WorkConnections &)> &use)
{
    DbConnection settingsOnly(QStringLiteral("bench-plan-settings"), Provider::MySQL);
    pointErp(settingsOnly, a);
    WorkConnections c(QStringLiteral("bench-plan"));
    ConnectionSet set;
    set[size_t(ConnectionId::Dovel)] = settingsOnly.settings();
    c.apply(set);
    use(c);
}

// Where a split cut, and the statement a middle range of sql runs.
inline void printRanges(const SplitPlan &plan, const QString &sql)
{
    for (const KeyRange &r : plan.ranges)
        std::printf("   [%s, %s)\n", r.from.isNull() ? "start" : qPrintable(r.from.toString()),
                    r.below.isNull() ? "end" : qPrintable(r.below.toString()));
    if (!plan.ranges.isEmpty())
        std::printf("   a middle range runs:\n%s\n", qPrintable(rangeSql(sql, plan.ranges.value(1, plan.ranges.first()))));
}

struct ParallelRun {
    double ms = 0;
    int rows = 0;
    QByteArray digest;
};

// The window of type Form searched once with ERP_PARALLEL=parts: `fill` sets its inputs, the
// main ERP connection points where the arguments say (HOST PORT USER PASSWORD DATABASE), on
// the given provider.
template <typename Form>
ParallelRun searchWithParallel(const QStringList &a, int parts, const std::function<void(Form &)> &fill, bool digest,
                               Provider provider = Provider::MySQL)
{
    QTemporaryDir dir;
    writeErpParallel(dir.path(), parts, provider);
    TDBModule db(dir.path());
    pointErp(db.DovelConn, a, 1, provider);
    Form form;
    form.show();
    fill(form);
    QCoreApplication::processEvents();
    ParallelRun run;
    QElapsedTimer t;
    t.start();
    form.template findChild<QPushButton *>(QStringLiteral("BtnSearch"))->click();
    waitIdle(form);  // the rows came from the worker and the grid painted its first ones
    run.ms = double(t.nsecsElapsed()) / 1e6;
    run.rows = form.listGrid()->rowCount();
    if (digest)
        run.digest = orderedDigest(form.listGrid()->result());
    return run;
}

// PAIRS rounds after a warm-up round of ERP_PARALLEL=1 and each of `parts`; per value the
// median time, the per-round ratio to ERP_PARALLEL=1 and the digest of the last round's list.
// False when a digest differs from that of the one statement.
inline bool pairedParallel(const char *what, int pairs, const QList<int> &parts, const std::function<ParallelRun(int, bool)> &search)
{
    QList<int> all{1};
    all += parts;
    QList<QList<double>> ms(all.size()), ratio(all.size());
    QList<QByteArray> digests(all.size());
    int rows = 0;
    std::printf("machine load before the rounds: %s\n", machineLoad().c_str());
    for (int round = 0; round <= pairs; ++round) {
        QList<double> now;
        for (qsizetype i = 0; i < all.size(); ++i) {
            const ParallelRun run = search(all[i], round == pairs);
            now << run.ms;
            rows = run.rows;
            if (round == pairs)
                digests[i] = run.digest;
        }
        if (round == 0)
            continue;  // warm-up
        std::printf("round %d:", round);
        for (qsizetype i = 0; i < all.size(); ++i) {
            ms[i] << now[i];
            ratio[i] << now[i] / now[0];
            std::printf("  ERP_PARALLEL=%d %.0f ms (%.2f)", all[i], now[i], now[i] / now[0]);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("%s, %d rows, search to filled grid, %d rounds after a warm-up round (machine load after: %s):\n", what, rows,
                pairs, machineLoad().c_str());
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Spread s = spread(ratio[i]);
        std::printf("  ERP_PARALLEL=%-2d median %6.0f ms; ratio to ERP_PARALLEL=1 per round min %.2f median %.2f max %.2f;"
                    " digest %s%s\n",
                    all[i], median(ms[i]), s.min, s.median, s.max, digests[i].constData(),
                    digests[i] == digests[0] ? " (the same)" : " DIFFERS FROM ERP_PARALLEL=1");
    }
    return std::all_of(digests.begin(), digests.end(), [&](const QByteArray &d) { return d == digests[0]; });
}

// PAIRS rounds after a warm-up round of each ERP_PARALLEL in `parallels` through the MySQL path
// and through ODBC, the two paths of one value run one after the other (which goes first
// alternates by round): per value and path the median time, the per-round ratio ODBC / MySQL
// and the digest of the last round's list. False when any digest differs from the first.
inline bool pairedPaths(const char *what, int pairs, const QList<int> &parallels,
                        const std::function<ParallelRun(Provider, int, bool)> &search)
{
    const Provider paths[] = {Provider::MySQL, Provider::MySqlOdbc};
    const qsizetype n = parallels.size();
    QList<QList<double>> ms(2 * n), ratio(n);
    QList<QByteArray> digests(2 * n);
    int rows = 0;
    for (int round = 0; round <= pairs; ++round) {
        if (round > 0)
            std::printf("round %d:", round);
        for (qsizetype i = 0; i < n; ++i) {
            double now[2] = {0, 0};
            for (int k = 0; k < 2; ++k) {
                const int path = (round % 2) ? k : 1 - k;
                const ParallelRun run = search(paths[path], parallels[i], round == pairs);
                now[path] = run.ms;
                rows = run.rows;
                if (round == pairs)
                    digests[2 * i + path] = run.digest;
            }
            if (round == 0)
                continue;  // warm-up
            ms[2 * i] << now[0];
            ms[2 * i + 1] << now[1];
            ratio[i] << now[1] / now[0];
            std::printf("  ERP_PARALLEL=%d MySQL %.0f ms, ODBC %.0f ms (%.2f)", parallels[i], now[0], now[1], now[1] / now[0]);
        }
        if (round > 0) {
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    std::printf("%s, %d rows, search to filled grid, %d rounds after a warm-up round:\n", what, rows, pairs);
    for (qsizetype i = 0; i < n; ++i) {
        const Spread s = spread(ratio[i]);
        std::printf("  ERP_PARALLEL=%-2d MySQL median %6.0f ms, ODBC median %6.0f ms; ratio ODBC / MySQL per round min %.2f"
                    " median %.2f max %.2f\n",
                    parallels[i], median(ms[2 * i]), median(ms[2 * i + 1]), s.min, s.median, s.max);
        for (int path = 0; path < 2; ++path)
            std::printf("    %-5s digest %s%s\n", erpPathName(paths[path]), digests[2 * i + path].constData(),
                        digests[2 * i + path] == digests[0] ? " (the same)" : " DIFFERS FROM MySQL ERP_PARALLEL=1");
    }
    return std::all_of(digests.begin(), digests.end(), [&](const QByteArray &d) { return d == digests[0]; });
}

}  // namespace zel::bench
