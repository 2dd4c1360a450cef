#include "purchase_orders/NoticeLog.h"

#include "base/Errors.h"
#include "data/SqlText.h"

namespace zel::notice_log {

namespace {
QString sql(const char *name) { return sqlText(QStringLiteral(":/purchase_orders/sql/") + QLatin1String(name)); }
// MySQL/MariaDB: table does not exist.
bool isMissingTable(const DbError &e) { return e.nativeCode() == u"1146"; }
constexpr int detailChars = 500;
}

QString notRecordedText() { return QStringLiteral("ไม่ได้บันทึกประวัติการแจ้ง: ไม่พบตาราง zel_notice_log ในฐานข้อมูล zel"); }

QString record(DbConnection &zel, const QString &user, const Attempt &a)
{
    static const QString statement = sql("Insert_notice.sql");
    try {
        zel.execute(statement, {
            {QStringLiteral("username"), user},
            {QStringLiteral("docno"), a.docno},
            {QStringLiteral("channel"), a.channel},
            {QStringLiteral("outcome"), a.outcome},
            {QStringLiteral("http_status"), a.httpStatus ? QVariant(a.httpStatus) : QVariant(QMetaType(QMetaType::Int))},
            {QStringLiteral("detail"), a.detail.left(detailChars)},
        });
        return {};
    } catch (const DbError &e) {
        return isMissingTable(e) ? notRecordedText() : QStringLiteral("บันทึกประวัติการแจ้งไม่ได้: ") + e.text();
    }
}

ResultTable history(DbConnection &zel, const QString &docno, bool *missing)
{
    static const QString statement = sql("QryNoticeLog.sql");
    if (missing)
        *missing = false;
    try {
        return zel.select(statement, {{QStringLiteral("docno"), docno}});
    } catch (const DbError &e) {
        if (!isMissingTable(e))
            throw;
        if (missing)
            *missing = true;
        return {};
    }
}

} // namespace zel::notice_log
