#pragma once
// What every benchmark program measures the same way.
#include "data/AppSettings.h"
#include "data/DbConnection.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <string>

namespace zel::bench {

// The machine's load over 1, 5 and 15 minutes as /proc/loadavg gives it, to print beside a
// figure: these machines are shared.
inline std::string machineLoad()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one.empty() ? std::string("unknown") : one + ' ' + five + ' ' + fifteen;
}

// Kilobytes from /proc/self/status ("VmHWM" for the peak, "VmRSS" for now), or -1.
inline long statusKb(const char *key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ':';
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

// The process's peak resident memory so far, in KB, or -1.
inline long peakRssKb() { return statusKb("VmHWM"); }

inline double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2]
                              : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The value that a share p (0..1) of the values do not exceed (nearest rank).
inline double percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype rank = qsizetype(std::ceil(p * double(v.size())));
    return v[std::clamp<qsizetype>(rank - 1, 0, v.size() - 1)];
}

// "min X / median Y / max Z" of a list of ratios or times, for the per-pair lines.
struct Spread {
    double min = 0, median = 0, max = 0;
};
inline Spread spread(const QList<double> &v)
{
    if (v.isEmpty())
        return {};
    return {*std::min_element(v.begin(), v.end()), bench::median(v), *std::max_element(v.begin(), v.end())};
}

// Starts a new peak: the kernel sets VmHWM back to the current resident size.
inline bool resetPeak()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    return bool(out.flush());
}

// One timed run, the resident size before it and its peak memory over that.
struct Run {
    double seconds = 0;
    long beforeKb = -1;
    long extraKb = -1;
};

inline Run measure(const std::function<void()> &work, bool peaks)
{
    // Freed heap goes back to the system first, so that a run's own memory shows in its peak
    // rather than being taken from what the run before left behind.
    malloc_trim(0);
    if (peaks)
        resetPeak();
    Run r;
    r.beforeKb = statusKb("VmRSS");
    const auto t0 = std::chrono::steady_clock::now();
    work();
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (peaks)
        r.extraKb = statusKb("VmHWM") - r.beforeKb;
    return r;
}

// Two ways of doing the same work, run in turn (A B A B ...) after one warm-up of each, so that
// a drift of the machine hits both alike: each side's times, the ratio A / B per pair and each
// side's largest peak memory over the start of its run (-1 when not measured).
struct Pairs {
    QList<double> a, b, ratio;
    long peakA = -1, peakB = -1;
};

inline Pairs runPairs(const std::function<void()> &a, const std::function<void()> &b, int pairs)
{
    const bool peaks = resetPeak();
    a();
    b();
    Pairs p;
    for (int i = 0; i < pairs; ++i) {
        const Run ra = measure(a, peaks);
        const Run rb = measure(b, peaks);
        p.a << ra.seconds;
        p.b << rb.seconds;
        p.ratio << ra.seconds / rb.seconds;
        p.peakA = std::max(p.peakA, ra.extraKb);
        p.peakB = std::max(p.peakB, rb.extraKb);
    }
    return p;
}

// Points an ERP connection at the server the arguments name: HOST PORT USER PASSWORD DATABASE
// from a[first] on, on the MySQL provider (the benchmarks run on the ERP stand-in) or on
// `MySQL ODBC` with MariaDB Connector/ODBC, the path a SQL Server profile takes.
inline void point(DbConnection &c, const QString &host, int port, const QString &user, const QString &pass,
                  const QString &database, Provider provider = Provider::MySQL)
{
    c.setProvider(provider);
    if (provider == Provider::MySqlOdbc)
        c.setOdbcDriver(mariaDbOdbcDriver());
    c.setServer(host);
    c.setPort(port);
    c.setUsername(user);
    c.setPassword(pass);
    c.setDatabase(database);
}

inline void pointErp(DbConnection &c, const QStringList &a, int first = 1, Provider provider = Provider::MySQL)
{
    point(c, a[first], a[first + 1].toInt(), a[first + 2], a[first + 3], a[first + 4], provider);
}

// The ERP path a benchmark's argument names: "mysql" (the client library) or "odbc" (QODBC over
// MariaDB Connector/ODBC); anything else ends the program.
inline Provider erpPathArgument(const QString &word)
{
    if (word == QLatin1String("mysql"))
        return Provider::MySQL;
    if (word == QLatin1String("odbc"))
        return Provider::MySqlOdbc;
    std::fprintf(stderr, "unknown ERP path \"%s\" (mysql or odbc)\n", qPrintable(word));
    std::exit(2);
}

inline const char *erpPathName(Provider p) { return p == Provider::MySqlOdbc ? "ODBC" : "MySQL"; }

}  // namespace zel::bench
