#pragma once

namespace zel {

// MySQL: MySQL or MariaDB through its own client library; SQLServer: SQL Server through ODBC;
// MySqlOdbc: MySQL or MariaDB through an ODBC driver of its own (MariaDB Connector/ODBC), the
// path a SQL Server profile takes, on a server a test or a sandbox can start.
enum class Provider {
    MySQL,
    SQLServer,
    MySqlOdbc
};

}  // namespace zel
