#include "reports/GrNoIr.h"

#include "base/Seam.h"
#include "data/SqlText.h"
#include "frame/DateRange.h"

#include <QDateTime>
#include <QLocale>

namespace zel {

GrNoIr::GrNoIr()
    : QryBCAPInvoice(nullptr, sqlText(QStringLiteral(":/reports/sql/erp/QryBCAPInvoice.sql"))),
      QryBCAPInvoiceSub(nullptr, sqlText(QStringLiteral(":/reports/sql/erp/QryBCAPInvoiceSub.sql"))),
      QryBCIR(nullptr, sqlText(QStringLiteral(":/reports/sql/erp/QryBCIR.sql")))
{
}

void GrNoIr::dateColumnAsText(ResultTable &table, const QString &field)
{
    const int c = table.columnIndex(field);
    if (c < 0)
        return;
    table.columns[c].type = QMetaType(QMetaType::QString);
    for (auto &row : table.rows) {
        QVariant &v = row[c];
        if (v.isNull()) {
            v = QVariant();
            continue;
        }
        // A text from the server is already in its canonical form: its first ten characters.
        // A day comes as a date: no local-time conversion for each of many rows.
        const QDate day = v.typeId() == QMetaType::QString ? QDate::fromString(v.toString().left(10), Qt::ISODate)
                          : v.typeId() == QMetaType::QDate ? v.toDate()
                                                           : v.toDateTime().date();
        // ISO form is "yyyy-mm-dd" for every four-digit year, without a format to parse each time.
        if (!day.isValid())
            v = v.toString().left(10);
        else if (day.year() >= 1 && day.year() <= 9999)
            v = day.toString(Qt::ISODate);
        else
            v = QLocale::c().toString(day, QStringLiteral("yyyy-MM-dd"));
    }
}

void GrNoIr::search(DbConnection &erp, const QDate &from, const QDate &to)
{
    BusyCursor busy;
    QryBCAPInvoice.setConnection(&erp);
    applyDateRange(QryBCAPInvoice, from, to);
    list = {};
    QryBCAPInvoice.open();
    // Taken over whole, so the dates are rewritten in place rather than in a copy.
    list = QryBCAPInvoice.result();
    QryBCAPInvoice.close();
    dateColumnAsText(list, QStringLiteral("DocDate"));
}

void GrNoIr::loadDetails(DbConnection &erp, const QString &docNo)
{
    BusyCursor busy;
    QryBCIR.close();
    QryBCAPInvoiceSub.close();
    QryBCIR.setConnection(&erp);
    QryBCIR.setParam(QStringLiteral("DocNo"), docNo);
    QryBCIR.open();
    QryBCAPInvoiceSub.setConnection(&erp);
    QryBCAPInvoiceSub.setParam(QStringLiteral("DocNo"), docNo);
    QryBCAPInvoiceSub.open();
}

} // namespace zel
