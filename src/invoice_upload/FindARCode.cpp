#include "invoice_upload/FindARCode.h"

#include "base/Seam.h"
#include "data/SqlText.h"

namespace zel {

FindARCode::FindARCode() : QryARCode(nullptr, sqlText(QStringLiteral(":/invoice_upload/sql/erp/QryARCode.sql"))) {}

void FindARCode::open(DbConnection &erp)
{
    BusyCursor busy;
    QryARCode.setConnection(&erp);
    QryARCode.open();
}

QString FindARCode::codeAt(int row) const
{
    const ResultTable &t = QryARCode.result();
    if (!QryARCode.isActive() || row < 0 || row >= t.rowCount())
        return QString();
    return t.text(row, QStringLiteral("Code"));
}

} // namespace zel
