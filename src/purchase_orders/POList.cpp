#include "purchase_orders/POList.h"

#include "data/SqlText.h"
#include "data/Transaction.h"
#include "frame/DateRange.h"
#include "purchase_orders/NoticeLog.h"

namespace zel {

namespace {
QString sql(const char *name) { return sqlText(QStringLiteral(":/purchase_orders/sql/") + QLatin1String(name)); }
}

ResultTable POList::Load_data(DbConnection &kr, const QDate &from, const QDate &to) const
{
    static const QString statement = sql("QryPOList.sql");
    return kr.select(statement, dateRangeParams(from, to));
}

ResultTable POList::QryInvoiceSub(DbConnection &kr, const QString &docno) const
{
    static const QString statement = sql("QryPOLines.sql");
    return kr.select(statement, {{QStringLiteral("docno"), docno}});
}

void POList::deleteOrder(DbConnection &kr, const QVariant &id, const QString &docno) const
{
    TransactionGuard tx(kr);
    kr.execute(sql("Delete_header.sql"), {{QStringLiteral("id"), id}});
    kr.execute(sql("Delete_lines.sql"), {{QStringLiteral("docno"), docno}});
    tx.commit();
}

DocumentDetail::DocumentDetail(Kind kind)
    : headerSql_(sql(kind == Kind::PurchaseOrder ? "QryPOHeader.sql" : "QrySOHeader.sql")),
      linesSql_(sql(kind == Kind::PurchaseOrder ? "QryPOLines.sql" : "QrySOLines.sql"))
{
}

DocumentDetail::Rows DocumentDetail::load(DbConnection &kr, const QString &docno) const
{
    const Params params{{QStringLiteral("docno"), docno}};
    Rows r;
    r.QryInvoice = kr.select(headerSql_, params);
    r.QryInvoiceSub = kr.select(linesSql_, params);
    return r;
}

DocumentDetail::Rows DocumentDetail::load(DbConnection &kr, DbConnection &zel, const QString &docno) const
{
    Rows r = load(kr, docno);
    r.notices = notice_log::history(zel, docno, &r.noticesMissing);
    return r;
}

} // namespace zel
