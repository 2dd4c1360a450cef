#pragma once
// What every benchmark program measures the same way.
#include "data/DbConnection.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace zel::bench {

// The process's peak resident memory so far, in KB (VmHWM), or -1.
inline long peakRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

inline double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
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

// Points an ERP connection at the server the arguments name: HOST PORT USER PASSWORD DATABASE
// from a[first] on, on the MySQL provider (the benchmarks run on the ERP stand-in).
inline void pointErp(DbConnection &c, const QStringList &a, int first = 1)
{
    c.setProvider(Provider::MySQL);
    c.setServer(a[first]);
    c.setPort(a[first + 1].toInt());
    c.setUsername(a[first + 2]);
    c.setPassword(a[first + 3]);
    c.setDatabase(a[first + 4]);
}

} // namespace zel::bench
