#pragma once
#include "data/DbConnection.h"

#include <functional>

namespace zel {

// A commit whose answer never came, and whether its writes are stored could not be found
// out (the server could not be reached again). The text says what to check.
class CommitUnknownError : public DbError {
public:
    using DbError::DbError;
};

// Writes that belong together: begins in its constructor, rolls back in its destructor
// unless commit() was called. Errors of begin, statements and commit reach the caller;
// a rollback while unwinding swallows its own error, the first one is the one that counts.
// Never run Exceute_SQL inside one: it reports and swallows errors.
// Ends the MySQL/MariaDB session numbered id (KILL CONNECTION) from c and waits, bounded by c's
// query time-out, until the server no longer lists it; a killed session rolls back its
// transaction first. True when it is gone (also when it was gone before, or the number now
// belongs to another user's session); false when the server still lists it at the end.
bool endServerSession(DbConnection &c, quint64 id);

class TransactionGuard {
public:
    explicit TransactionGuard(DbConnection &connection);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    DbConnection &connection() { return connection_; }
    void commit();

    // Reads, on a new session, whether the transaction's writes are stored: by what identifies
    // them (another program may have changed a value since), never by every value.
    using StoredCheck = std::function<bool(DbConnection &)>;
    // As commit(), but a commit whose answer was lost (the link dropped or the server went
    // silent after COMMIT was sent) is settled on a reopened link: the old session is ended
    // first (a COMMIT held up on the way could land later) and, once the server no longer
    // lists it, `stored` decides. Stored is a success; not stored gives the commit's own
    // error, saying that nothing was stored; a server that cannot be reached, or an old
    // session that does not end, gives CommitUnknownError, which names `what`
    // ("ใบสั่งซื้อ PO-1") as to be checked.
    void commit(const StoredCheck &stored, const QString &what);

private:
    DbConnection &connection_;
    bool done_ = false;
};

}  // namespace zel
