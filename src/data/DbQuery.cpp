/*
 * Runs the query's text and parameters on its connection, for rows or a count.
 */
#include "data/DbQuery.h"

#include "base/Errors.h"

namespace zel {

DbConnection &DbQuery::conn() const
{
    if (!connection_)
        throw DbError(QStringLiteral("The query has no connection"));
    return *connection_;
}

void DbQuery::open()
{
    // Taken before close(), so a missing connection throws with the old rows kept.
    DbConnection &c = conn();
    close();
    result_ = c.select(sql_, params_);
    active_ = true;
}

int DbQuery::execSQL()
{
    DbConnection &c = conn();
    close();
    return c.execute(sql_, params_);
}

}  // namespace zel
