#pragma once
#include "data/DbConnection.h"

namespace zel {

// Writes that belong together: begins in its constructor, rolls back in its destructor
// unless commit() was called. Errors of begin, statements and commit reach the caller;
// a rollback while unwinding swallows its own error, the first one is the one that counts.
// Never run Exceute_SQL inside one: it reports and swallows errors.
class TransactionGuard {
public:
    explicit TransactionGuard(DbConnection &connection);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    DbConnection &connection() { return connection_; }
    void commit();

private:
    DbConnection &connection_;
    bool done_ = false;
};

} // namespace zel
