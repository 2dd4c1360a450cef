/*
 * Writes attempts at notifying to a log table and reads them back, either as one recent success or
 * as an order's history. record does the insert on a connection it is given; recordLater wraps it
 * in a job with its own short timeouts and passes the result back to the application's thread.
 * Apart from history, which rethrows errors other than a missing table, database errors become a
 * text or an empty answer.
 */
#include "purchase_orders/NoticeLog.h"

#include "base/Errors.h"
#include "data/DBM.h"
#include "data/MultiRowInsert.h"
#include "data/SqlText.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>

namespace zel::notice_log {

namespace {
QString sql(const char *name) { return sqlText(QStringLiteral(":/purchase_orders/sql/") + QLatin1String(name)); }
// MySQL/MariaDB: table does not exist.
bool isMissingTable(const DbError &e) { return e.nativeCode() == u"1146"; }
// Longer details are cut on insert: a text of 620 characters is stored as its first 500.
constexpr int detailChars = 500;

// A table or a row another session holds locked is waited for a few seconds, not for the
// server's own lock time-outs (a year for a table lock).
void boundLockWaits(DbConnection &zel)
{
    // One bound value serves both limits, and being session settings they stay in force on this
    // connection after the call.
    zel.execute(QStringLiteral("SET SESSION lock_wait_timeout = :s, innodb_lock_wait_timeout = :s"),
                {{QStringLiteral("s"), recordWaitS}});
}
}

QString notRecordedText() { return QStringLiteral("ไม่ได้บันทึกประวัติการแจ้ง: ไม่พบตาราง zel_notice_log ในฐานข้อมูล zel"); }

QString record(DbConnection &zel, const QString &user, const QList<Attempt> &attempts)
{
    if (attempts.isEmpty())
        return {};
    // Being static, the statement is loaded once, on the first call that has something to record.
    static const MultiRowInsert insert(sql("Insert_notice.sql"));
    Params params;
    for (int i = 0; i < attempts.size(); ++i) {
        const Attempt &a = attempts.at(i);
        // Zero means that no answer came, so it is bound as a null integer and not as a status: 0
        // becomes null, 401 stays 401.
        const QVariant status = a.httpStatus ? QVariant(a.httpStatus) : QVariant(QMetaType(QMetaType::Int));
        insert.bind(params, i, {user, a.docno, a.channel, a.outcome, status, a.detail.left(detailChars)});
    }
    try {
        // Inside the try, so a failure to set the limits is reported as text just like a failed
        // insert.
        boundLockWaits(zel);
        zel.execute(insert.text(int(attempts.size())), params);
        return {};
    } catch (const DbError &e) {
        return isMissingTable(e) ? notRecordedText() : QStringLiteral("บันทึกประวัติการแจ้งไม่ได้: ") + e.text();
    }
}

void recordLater(const QList<Attempt> &attempts, const QString &user, QObject *receiver,
                 std::function<void(const QString &notRecorded)> told)
{
    if (attempts.isEmpty())
        return;
    ConnectionSet settings = DBModule->connectionSettings();
    ConnectionSettings &zel = settings[size_t(ConnectionId::Zel)];
    zel.queryTimeout = recordTimeoutS;
    // An unset limit must not mean an endless wait: 0 becomes 6, 30 is cut to 6, and 4 stays 4.
    zel.connectTimeout = std::min(zel.connectTimeout > 0 ? zel.connectTimeout : recordTimeoutS, recordTimeoutS);
    QPointer<QObject> to(receiver);
    auto job = [attempts, user, to, told = std::move(told)](WorkConnections &c) {
        QString notRecorded;
        try {
            // record handles DbError itself for its own statements; the catch below takes other
            // exceptions, so told still gets a reason.
            notRecorded = record(c[ConnectionId::Zel], user, attempts);
        } catch (const std::exception &e) {
            notRecorded = QStringLiteral("บันทึกประวัติการแจ้งไม่ได้: ") + errorText(e);
        }
        auto tell = [to, told, notRecorded] {
            if (to && told)
                told(notRecorded);
        };
        // Queued on qApp, so the check of the receiver and the call to told both run on the
        // application's thread rather than the worker's.
        QMetaObject::invokeMethod(qApp, tell, Qt::QueuedConnection);
    };
    DBModule->workers.records().post(std::make_shared<WorkTicket>(), settings, std::move(job));
}

std::optional<Sent> lastSent(DbConnection &zel, const QString &docno, const QString &sent, int minutes)
{
    static const QString statement = sql("QryNoticeSent.sql");
    try {
        boundLockWaits(zel);
        const ResultTable t = zel.select(statement, {{QStringLiteral("docno"), docno},
                                                     {QStringLiteral("outcome"), sent},
                                                     {QStringLiteral("minutes"), minutes}});
        // Only row 0 is used, so the statement has to return the newest match first.
        if (t.isEmpty())
            return std::nullopt;
        return Sent{t.text(0, QStringLiteral("username")), t.value(0, QStringLiteral("logged_at")).toDateTime(),
                    t.value(0, QStringLiteral("minutes_ago")).toInt()};
    } catch (const DbError &) {
        return std::nullopt;  // announced as if never: the log only keeps the record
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
        // Only a missing table counts as an empty history; any other error goes on to the caller.
        if (!isMissingTable(e))
            throw;
        if (missing)
            *missing = true;
        return {};
    }
}

}  // namespace zel::notice_log
