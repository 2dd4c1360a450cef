#include "data/Transaction.h"

namespace zel {

namespace {

// No answer to the COMMIT: the server may have committed or not.
bool answerLost(const DbError &e) { return e.linkLost() || dynamic_cast<const DbTimeoutError *>(&e); }

QString unknownText(const QString &what, const QString &commitError, const QString &checkError)
{
    return QStringLiteral("ไม่ทราบว่า%1 บันทึกแล้วหรือไม่: การเชื่อมต่อขาดหลังส่งคำสั่งบันทึก (COMMIT) "
                          "และติดต่อเซิร์ฟเวอร์เพื่อตรวจสอบไม่ได้ กรุณาตรวจสอบ%1 ก่อนส่งใหม่\n%2\n%3")
        .arg(what, commitError, checkError);
}

} // namespace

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
    try {
        commit();
    } catch (const DbError &e) {
        if (!answerLost(e))
            throw;
        bool found = false;
        try {
            connection_.close();  // what is left of the old link tells nothing
            found = stored(connection_);
        } catch (const DbError &again) {
            throw CommitUnknownError(unknownText(what, e.text(), again.text()), e.nativeCode(), true);
        }
        if (!found)
            throw;
    }
}

} // namespace zel
