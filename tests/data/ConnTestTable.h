/*
 * Creates, empties and counts the scratch table through the test helpers' exec and query, which
 * take no DbConnection, so stored rows can be checked independently of the connection under test.
 */
#pragma once
#include "support/TestDb.h"

namespace zel::test {

// The scratch table conn_test.t (id, txt) of the connection tests.
inline void createConnTestTable()
{
    exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS conn_test CHARACTER SET utf8mb4"));
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS conn_test.t (id INT AUTO_INCREMENT PRIMARY KEY, "
                        "txt VARCHAR(200) NOT NULL) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"));
}
inline void emptyConnTestTable() { exec(QStringLiteral("DELETE FROM conn_test.t")); }
// The condition is pasted into the SQL as it stands, so pass literal text; the default 1=1 counts
// the whole table.
inline int connTestRows(const QString &where = QStringLiteral("1=1"))
{
    return query(QStringLiteral("SELECT COUNT(*) AS n FROM conn_test.t WHERE ") + where).value(0, QStringLiteral("n")).toInt();
}

}  // namespace zel::test
