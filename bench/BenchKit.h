#pragma once
// What every benchmark program measures the same way.
#include "data/DbConnection.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>
#include <algorithm>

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
