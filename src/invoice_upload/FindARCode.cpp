/*
 * Runs the account query and reads a code out of its result.
 */
#include "invoice_upload/FindARCode.h"

#include "data/SqlText.h"

namespace zel {

ResultTable FindARCode::QryARCode(DbConnection &erp) const
{
    // Loaded on the first call and kept for later ones.
    static const QString statement = sqlText(QStringLiteral(":/invoice_upload/sql/erp/QryARCode.sql"));
    return erp.select(statement);
}

QString FindARCode::codeAt(const ResultTable &list, int row)
{
    if (row < 0 || row >= list.rowCount())
        return QString();
    return list.text(row, QStringLiteral("Code"));
}

}  // namespace zel
