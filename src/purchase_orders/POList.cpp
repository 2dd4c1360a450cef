#include "purchase_orders/POList.h"

#include "base/Seam.h"
#include "data/SqlText.h"
#include "data/Transaction.h"
#include "frame/DateRange.h"

namespace zel {

namespace {
QString sql(const char *name) { return sqlText(QStringLiteral(":/purchase_orders/sql/") + QLatin1String(name)); }
}

POList::POList() : QryInvoice(nullptr, sql("QryPOList.sql")), QryInvoiceSub(nullptr, sql("QryPOLines.sql")) {}

void POList::Load_data(DbConnection &kr, const QDate &from, const QDate &to)
{
    BusyCursor busy;
    QryInvoice.setConnection(&kr);
    applyDateRange(QryInvoice, from, to);
    QryInvoice.open();
}

void POList::loadLines(DbConnection &kr, const QString &docno)
{
    BusyCursor busy;
    QryInvoiceSub.setConnection(&kr);
    QryInvoiceSub.setParam(QStringLiteral("DocNO"), docno);
    QryInvoiceSub.open();
}

void POList::deleteOrder(DbConnection &kr, const QVariant &id, const QString &docno)
{
    BusyCursor busy;
    TransactionGuard tx(kr);
    kr.execute(sql("Delete_header.sql"), {{QStringLiteral("id"), id}});
    kr.execute(sql("Delete_lines.sql"), {{QStringLiteral("docno"), docno}});
    tx.commit();
}

DocumentDetail::DocumentDetail(Kind kind)
    : QryInvoice(nullptr, sql(kind == Kind::PurchaseOrder ? "QryPOHeader.sql" : "QrySOHeader.sql")),
      QryInvoiceSub(nullptr, sql(kind == Kind::PurchaseOrder ? "QryPOLines.sql" : "QrySOLines.sql"))
{
}

void DocumentDetail::load(DbConnection &kr, const QString &docno)
{
    BusyCursor busy;
    QryInvoice.setConnection(&kr);
    QryInvoiceSub.setConnection(&kr);
    QryInvoice.setParam(QStringLiteral("Docno"), docno);
    QryInvoice.open();
    QryInvoiceSub.setParam(QStringLiteral("DocNO"), docno);
    QryInvoiceSub.open();
}

} // namespace zel
