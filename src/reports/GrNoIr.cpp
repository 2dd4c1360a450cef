#include "reports/GrNoIr.h"

#include "data/SqlText.h"
#include "data/DateRange.h"

#include <QDateTime>
#include <QLocale>

namespace zel {

namespace {
QString sql(const char *name) { return sqlText(QStringLiteral(":/reports/sql/erp/") + QLatin1String(name)); }
}

GrNoIr::GrNoIr() : GrNoIr(sql("QryBCAPInvoice.sql")) {}

GrNoIr::GrNoIr(QString qryBCAPInvoiceSql) : qryBCAPInvoiceSql_(std::move(qryBCAPInvoiceSql)) {}

void GrNoIr::dateColumnAsText(ResultTable &table, const QString &field)
{
    const int c = table.columnIndex(field);
    if (c < 0)
        return;
    table.columns[c].type = QMetaType(QMetaType::QString);
    table.rows.transformColumn(c, [](const QVariant &v) -> QVariant {
        if (v.isNull())
            return QVariant();
        // A text from the server is already in its canonical form: its first ten characters.
        // A day comes as a date: no local-time conversion for each of many rows.
        const QDate day = v.typeId() == QMetaType::QString ? QDate::fromString(v.toString().left(10), Qt::ISODate)
                          : v.typeId() == QMetaType::QDate ? v.toDate()
                                                           : v.toDateTime().date();
        // ISO form is "yyyy-mm-dd" for every four-digit year, without a format to parse each time.
        if (!day.isValid())
            return v.toString().left(10);
        if (day.year() >= 1 && day.year() <= 9999)
            return day.toString(Qt::ISODate);
        return QLocale::c().toString(day, QStringLiteral("yyyy-MM-dd"));
    });
}

ResultTable GrNoIr::QryBCAPInvoice(DbConnection &erp, const QDate &from, const QDate &to) const
{
    ResultTable list = erp.select(qryBCAPInvoiceSql_, dateRangeParams(from, to));
    dateColumnAsText(list, QStringLiteral("DocDate"));
    return list;
}

ResultTable GrNoIr::QryBCAPInvoice(WorkConnections &c, ConnectionId erp, const QDate &from, const QDate &to,
                                   int parts, SplitPlan *plan) const
{
    static const QString bounds = sql("QryBCAPInvoiceParts.sql");
    // Each range's dates become text on its own thread.
    return selectSplit(c, erp, {qryBCAPInvoiceSql_, bounds}, dateRangeParams(from, to), parts, plan,
                       [](ResultTable &part, int) { dateColumnAsText(part, QStringLiteral("DocDate")); });
}

ResultTable GrNoIr::QryBCIR(DbConnection &erp, const QString &docNo) const
{
    static const QString statement = sql("QryBCIR.sql");
    return erp.select(statement, {{QStringLiteral("docno"), docNo}});
}

ResultTable GrNoIr::QryBCAPInvoiceSub(DbConnection &erp, const QString &docNo) const
{
    static const QString statement = sql("QryBCAPInvoiceSub.sql");
    return erp.select(statement, {{QStringLiteral("docno"), docNo}});
}

GrNoIr::Details GrNoIr::loadDetails(DbConnection &erp, const QString &docNo) const
{
    Details d{docNo, QryBCIR(erp, docNo), std::nullopt, nullptr};
    try {
        d.QryBCAPInvoiceSub = QryBCAPInvoiceSub(erp, docNo);
    } catch (...) {
        d.error = std::current_exception();
    }
    return d;
}

}  // namespace zel
