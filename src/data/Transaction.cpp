#include "data/Transaction.h"

namespace zel {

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

} // namespace zel
