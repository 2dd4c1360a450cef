#include "data/TransactionGuard.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace zel {

namespace {

// No answer to the COMMIT: the server may have committed or not.
bool answerLost(const DbError &e) { return e.linkLost() || dynamic_cast<const DbTimeoutError *>(&e); }

QString unknownText(const QString &what, const QString &why, const QString &commitError, const QString &checkError = {})
{
    QString text = QStringLiteral("ไม่ทราบว่า%1 บันทึกแล้วหรือไม่: การเชื่อมต่อขาดหลังส่งคำสั่งบันทึก (COMMIT) "
                                  "%2 กรุณาตรวจสอบ%1 ก่อนส่งใหม่\n%3")
                       .arg(what, why, commitError);
    if (!checkError.isEmpty())
        text += u'\n' + checkError;
    return text;
}

const QString Unreachable = QStringLiteral("และติดต่อเซิร์ฟเวอร์เพื่อตรวจสอบไม่ได้");
const QString StillThere = QStringLiteral("และยืนยันไม่ได้ว่าเซิร์ฟเวอร์ปิดการเชื่อมต่อเดิมแล้ว ซึ่งอาจยังบันทึกได้ภายหลัง");

// MySQL's "Unknown thread id" and "You are not owner of thread": the session is gone, or its
// number now belongs to another user's.
constexpr int NoSuchSession = 1094, NotOwner = 1095;

// The commit's own error, with what the check found: nothing of it is stored.
[[noreturn]] void throwNotStored(const DbError &e, const QString &what)
{
    const QString text = e.text() + QStringLiteral("\nตรวจสอบบนการเชื่อมต่อใหม่แล้ว: %1 ไม่ได้บันทึก ส่งใหม่ได้").arg(what);
    if (dynamic_cast<const DbTimeoutError *>(&e))
        throw DbTimeoutError(text, e.nativeCode(), false);
    throw DbError(text, e.nativeCode(), e.linkLost());
}

}  // namespace

bool endServerSession(DbConnection &c, quint64 id)
{
    const QVariant sessionId = QVariant::fromValue(id);
    c.open();
    if (c.serverSessionId() == id)  // a restarted server gave the number again: the old session is gone
        return true;
    try {
        c.execute(QStringLiteral("KILL CONNECTION :id"), {{QStringLiteral("id"), sessionId}});
    } catch (const DbError &e) {
        const int code = e.nativeCode().toInt();
        if (code == NotOwner)
            return true;
        if (code != NoSuchSession)
            throw;
    }
    // A killed session rolls back its transaction before it leaves the list.
    const int limitMs = std::clamp(c.queryTimeout() > 0 ? c.queryTimeout() : 30, 5, 30) * 1000;
    QElapsedTimer clock;
    clock.start();
    for (int pause = 10;; pause = std::min(pause * 2, 500)) {
        const ResultTable t = c.select(QStringLiteral("select count(*) as n from information_schema.processlist where id = :id"),
                                       {{QStringLiteral("id"), sessionId}});
        if (t.value(0, QStringLiteral("n")).toLongLong() == 0)
            return true;
        if (clock.elapsed() >= limitMs)
            return false;
        QThread::msleep(pause);
    }
}

TransactionGuard::TransactionGuard(DbConnection &connection) : connection_(connection) { connection_.startTransaction(); }

TransactionGuard::~TransactionGuard()
{
    if (done_)
        return;
    try {
        connection_.rollback();
    } catch (...) {
        // The server rolls back a transaction whose session is gone; the caller has the first error.
    }
}

void TransactionGuard::commit()
{
    done_ = true;  // a failed commit leaves nothing to roll back on our side
    connection_.commit();
}

void TransactionGuard::commit(const StoredCheck &stored, const QString &what)
{
    const quint64 session = connection_.serverSessionId();
    try {
        commit();
    } catch (const DbError &e) {
        if (!answerLost(e))
            throw;
        bool ended = false, found = false;
        try {
            // What is left of the old link tells nothing. Once the server no longer lists the
            // session that sent the COMMIT it cannot commit, so what the read-back finds is the
            // outcome; a COMMIT held up on the way would otherwise land after it.
            connection_.close();
            ended = session != 0 && endServerSession(connection_, session);
            found = stored(connection_);
        } catch (const DbError &again) {
            throw CommitUnknownError(unknownText(what, Unreachable, e.text(), again.text()), e.nativeCode(), true);
        }
        if (found)
            return;
        // Not found while the old session may still commit tells nothing yet.
        if (!ended)
            throw CommitUnknownError(unknownText(what, StillThere, e.text()), e.nativeCode(), true);
        throwNotStored(e, what);
    }
}

}  // namespace zel
