#pragma once
#include "data/DbConnection.h"
#include "data/Workers.h"

#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>

namespace zel {
class TDBModule;
}

namespace zel::test {

class FaultProxy;

// The private server the ctest fixture started (its folder is $ZEL_TESTDB_DIR).
struct ServerInfo {
    QString host = QStringLiteral("127.0.0.1");
    int port = 0;
    QString user;
    QString password;
};
ServerInfo testServer();

// An admin connection to the test server without a current database.
DbConnection &admin();
void exec(const QString &sql, const Params &params = {});
ResultTable query(const QString &sql, const Params &params = {});

// Runs a statement without parameters (user management and the like).
void execText(const QString &sql);

// Ends a server session as if the link had dropped.
void killSession(DbConnection &c);

// A connection of the given provider name that reaches db on the test server as admin.
void pointAtTestServer(DbConnection &c, const QString &database);
// Sessions whose statements the fault proxy must read (its statement watch, its round-trip
// count) go without TLS, which would hide them from it.
void withoutTls(DbConnection &c);
// How throughProxy leaves a connection's connect time-out and TLS.
struct ProxyLink {
    int connectTimeoutS = 5;  // 0 keeps the connection's own
    bool tls = false;         // off unless asked: the proxy reads the session's statements
};
// Points a connection (its user and database already set) at the proxy in front of the test
// server.
void throughProxy(DbConnection &c, const FaultProxy &proxy, ProxyLink link = {});
// A loopback port that was bound and is closed again: connecting to it is refused.
quint16 closedPort();
// A worker's settings with only the connection id set: what a split search or a worker test
// runs on.
inline ConnectionSet onlyConnection(ConnectionId id, const ConnectionSettings &settings)
{
    ConnectionSet set;
    set[size_t(id)] = settings;
    return set;
}

// Writes a profile file as a person would by hand (plain password).
void writePlainProfile(const QString &path, const QString &server, const QString &db, const QString &user,
                       const QString &password, const QString &port);

// How the ERP profiles reach the test server: MariaDB's own client library, or Qt's QODBC over
// MariaDB Connector/ODBC, the path a SQL Server profile takes at the firm.
enum class ErpPath {
    MySql,
    Odbc
};
Provider providerOf(ErpPath path);
// One row per path in a Qt Test data table (column "path"), for a case run over both.
void addErpPathColumn();
void addErpPathRows(const char *prefix = "");
// A connection's provider for a path; the ODBC driver is MariaDB's, registered by its package.
void setErpPath(DbConnection &c, ErpPath path);
// A connection with like's settings on the given path.
std::unique_ptr<DbConnection> onPath(const DbConnection &like, ErpPath path);
// The global data of the ERP windows' tests: each ERP_PARALLEL given on each path (columns
// "parallel" and "path"), so that every case runs through both.
void addParallelPathRows(std::initializer_list<int> parallels = {1, 3});

// The profiles of the ERP windows' tests in folder: Zel.ini on "zel", Dovel.ini on "zel63",
// Tarnbeck.ini on "tarnbeck63" (its port given, to make it unreachable), all on the test server;
// and a Settings.ini that puts the ERP connections on the given path (and, given, sets
// ERP_PARALLEL).
void writeErpProfiles(const QString &folder, int tarnbeckPort = 0, int erpParallel = 0, ErpPath path = ErpPath::MySql);
// writeErpProfiles, the supplier's database ("KR_" in Settings.ini) on the test server as well,
// and a data module over them that has read its profiles: what opens every window.
// extraSettings: further Settings.ini lines.
std::unique_ptr<TDBModule> windowsModule(const QString &folder, const QString &extraSettings = {}, ErpPath path = ErpPath::MySql);

// LOCK TABLES ... WRITE on one table from a session of its own: work that touches the table
// waits on the server until the lock is released (or the work is cancelled).
class TableLock {
public:
    explicit TableLock(const QString &table);
    ~TableLock();
    TableLock(const TableLock &) = delete;
    TableLock &operator=(const TableLock &) = delete;
    // True once another session waits for the lock (events are processed meanwhile).
    bool waitUntilBlocking(int timeoutMs = 20000);
    void release();

private:
    std::unique_ptr<DbConnection> session_;
};

// How work that commits ended when the commit's answer may have been lost: "committed" (no
// error), "unknown" (CommitUnknownError: whether it committed could not be found out) or
// "failed" (any other error), with the error's text.
struct CommitOutcome {
    QString outcome;
    QString text;
    bool linkLost = false;
};
CommitOutcome commitOutcome(const std::function<void()> &work);

QString fixturesDir();
QString sourceDir();

}  // namespace zel::test
Q_DECLARE_METATYPE(zel::test::ErpPath)
