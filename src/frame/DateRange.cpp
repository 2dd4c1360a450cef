#include "frame/DateRange.h"

#include "data/DbQuery.h"

#include <QFileInfo>

namespace zel {

namespace {
QString isoDay(const QDate &day)
{
    // QLocale::c(): the system locale may carry Thai digits or the Buddhist era.
    return QLocale::c().toString(day, QStringLiteral("yyyy-MM-dd"));
}
}

QString dateRangeStart(const QDate &day) { return isoDay(day) + QStringLiteral(" 00:00:00"); }
QString dateRangeEnd(const QDate &day) { return isoDay(day) + QStringLiteral(" 23:59:59"); }

void applyDateRange(DbQuery &query, const QDate &from, const QDate &to)
{
    query.setParam(QStringLiteral("d1"), dateRangeStart(from));
    query.setParam(QStringLiteral("d2"), dateRangeEnd(to));
}

QString xlsFileName(const QString &chosen)
{
    const QFileInfo info(chosen);
    const QString name = info.fileName();
    QString base = chosen.left(chosen.size() - name.size());
    const qsizetype dot = name.lastIndexOf(u'.');
    // A leading dot names a hidden file, not an extension.
    base += dot > 0 ? name.left(dot) : name;
    return base + QStringLiteral(".xls");
}

} // namespace zel
