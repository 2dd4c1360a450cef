/*
 * Connects tests to a private database server and prepares what they run against. The port and
 * login come from files in a folder named by the environment, and a single lazily made admin
 * connection carries the helper statements, the session kills and the polling for blocked work.
 * Other helpers redirect a connection through a proxy, switch it between the native and ODBC
 * paths, or write the INI profiles that a data module then loads.
 */
#include "support/TestDb.h"

#include "data/AppSettings.h"
#include "data/DBM.h"
#include "data/TransactionGuard.h"
#include "support/FaultProxy.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTest>
#include <QTextStream>
#include <memory>
#include <stdexcept>

namespace zel::test {

namespace {
QString readFile(const QString &dir, const char *name)
{
    QFile f(dir + u'/' + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("test database not started: missing " + f.fileName().toStdString());
    // Trimming drops a trailing newline, which would otherwise become part of the user name or
    // password.
    return QString::fromUtf8(f.readAll()).trimmed();
}
}

ServerInfo testServer()
{
    const QString dir = qEnvironmentVariable("ZEL_TESTDB_DIR");
    if (dir.isEmpty())
        throw std::runtime_error("ZEL_TESTDB_DIR is not set");
    // The host keeps the struct's loopback default. A port file that holds no number gives port 0.
    ServerInfo s;
    s.port = readFile(dir, "port").toInt();
    s.user = readFile(dir, "user");
    s.password = readFile(dir, "password");
    return s;
}

void pointAtTestServer(DbConnection &c, const QString &database)
{
    // Only sets the fields and opens nothing. The files are read again on each call.
    const ServerInfo s = testServer();
    c.setServer(s.host);
    c.setPort(s.port);
    c.setUsername(s.user);
    c.setPassword(s.password);
    c.setDatabase(database);
}

void withoutTls(DbConnection &c)
{
    TlsSettings off;
    off.mode = TlsSettings::Mode::Off;
    c.setTls(off);
}

// Call this after pointAtTestServer, which would put the server's own address and port back. With
// link.tls set, the connection's TLS settings stay as they are rather than being switched on.
void throughProxy(DbConnection &c, const FaultProxy &proxy, ProxyLink link)
{
    c.setServer(QStringLiteral("127.0.0.1"));
    c.setPort(proxy.port());
    if (link.connectTimeoutS > 0)
        c.setConnectTimeout(link.connectTimeoutS);
    if (!link.tls)
        withoutTls(c);
}

quint16 closedPort()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        qFatal("cannot bind a loopback port");
    // The port must be read before close(), after which serverPort() returns 0.
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

DbConnection &admin()
{
    // Never destroyed: Qt's connection registry is gone by the time statics are.
    static DbConnection *c = [] {
        // If reading the server files throws, the static stays uninitialised and the next call to
        // admin() tries again.
        auto *conn = new DbConnection(QStringLiteral("test-admin"), Provider::MySQL);
        pointAtTestServer(*conn, QString());
        return conn;
    }();
    return *c;
}

void execText(const QString &sql) { admin().execute(sql); }

void killSession(DbConnection &c)
{
    // The session must exist before its number can be asked for. CONNECTION_ID() answers for the
    // session that asks, so it runs on c, while the kill goes through admin().
    c.open();
    quint64 id = c.serverSessionId();
    if (id == 0)  // an ODBC session does not say its number
        id = c.select(QStringLiteral("SELECT CONNECTION_ID() AS id")).value(0, QStringLiteral("id")).toULongLong();
    endServerSession(admin(), id);
}

void exec(const QString &sql, const Params &params) { admin().execute(sql, params); }
ResultTable query(const QString &sql, const Params &params) { return admin().select(sql, params); }

void writePlainProfile(const QString &path, const QString &server, const QString &db, const QString &user,
                       const QString &password, const QString &port)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    // The five values are filled in by one arg() call, so a password containing "%1" is not
    // substituted a second time.
    const QString text = QStringLiteral("[SECURITY]\nDB_SERVER=%1\nDB_NAME=%2\nUSERNAME=%3\nPASSWORD=%4\nDB_PORT=%5\n")
                             .arg(server, db, user, password, port);
    f.write(text.toUtf8());
}

CommitOutcome commitOutcome(const std::function<void()> &work)
{
    // A handler also takes derived types, so the handlers go from the narrowest to the widest;
    // with Error first, an unknown commit could be reported as failed. Exceptions that are not an
    // Error pass through to the caller.
    try {
        work();
    } catch (const CommitUnknownError &e) {
        return {QStringLiteral("unknown"), e.text(), e.linkLost()};
    } catch (const DbError &e) {
        return {QStringLiteral("failed"), e.text(), e.linkLost()};
    } catch (const Error &e) {
        return {QStringLiteral("failed"), e.text(), false};
    }
    return {QStringLiteral("committed"), {}, false};
}

QString fixturesDir() { return QStringLiteral(ZEL_SOURCE_DIR "/tests/fixtures"); }
QString sourceDir() { return QStringLiteral(ZEL_SOURCE_DIR); }

Provider providerOf(ErpPath path) { return path == ErpPath::Odbc ? Provider::MySqlOdbc : Provider::MySQL; }

void addErpPathColumn() { QTest::addColumn<ErpPath>("path"); }

void addErpPathRows(const char *prefix)
{
    // The prefix is joined as it stands and must bring its own separator: "login " gives "login
    // MySQL" and "login ODBC". The path column must already have been added.
    QTest::newRow((QByteArray(prefix) + "MySQL").constData()) << ErpPath::MySql;
    QTest::newRow((QByteArray(prefix) + "ODBC").constData()) << ErpPath::Odbc;
}

void setErpPath(DbConnection &c, ErpPath path)
{
    c.setProvider(providerOf(path));
    if (path == ErpPath::Odbc)
        c.setOdbcDriver(mariaDbOdbcDriver());
}

std::unique_ptr<DbConnection> onPath(const DbConnection &like, ErpPath path)
{
    auto c = std::make_unique<DbConnection>(like.label() + (path == ErpPath::Odbc ? QStringLiteral("-odbc") : QStringLiteral("-mysql")),
                                            providerOf(path));
    // The settings go in first so that the path's provider and driver have the last word over
    // whatever they carry.
    c->applySettings(like.settings());
    setErpPath(*c, path);
    return c;
}

void addParallelPathRows(std::initializer_list<int> parallels)
{
    // Columns are added in the order the rows stream their values: parallel, then path. With {1,
    // 3} this makes four rows, both MySQL ones first.
    QTest::addColumn<int>("parallel");
    addErpPathColumn();
    for (ErpPath path : {ErpPath::MySql, ErpPath::Odbc})
        for (int parallel : parallels)
            QTest::addRow("ERP_PARALLEL=%d %s", parallel, path == ErpPath::Odbc ? "ODBC" : "MySQL") << parallel << path;
}

void writeErpProfiles(const QString &folder, int tarnbeckPort, int erpParallel, ErpPath path)
{
    const ServerInfo s = testServer();
    const QString port = QString::number(s.port);
    writePlainProfile(folder + QStringLiteral("/Zel.ini"), s.host, QStringLiteral("zel"), s.user, s.password, port);
    writePlainProfile(folder + QStringLiteral("/Dovel.ini"), s.host, QStringLiteral("zel63"), s.user, s.password, port);
    writePlainProfile(folder + QStringLiteral("/Tarnbeck.ini"), s.host, QStringLiteral("tarnbeck63"), s.user, s.password,
                      tarnbeckPort ? QString::number(tarnbeckPort) : port);
    // Opening with WriteOnly empties an earlier file. The text ends inside [ZEL] with a newline,
    // which lets windowsModule append further keys to that section.
    QFile settings(folder + QStringLiteral("/Settings.ini"));
    QByteArray text("[ZEL]\nERP_PROVIDER=" + providerName(providerOf(path)).toUtf8() + '\n');
    if (erpParallel > 0)
        text += "ERP_PARALLEL=" + QByteArray::number(erpParallel) + '\n';
    if (!settings.open(QIODevice::WriteOnly) || settings.write(text) < 0)
        throw std::runtime_error("cannot write Settings.ini");
}

std::unique_ptr<TDBModule> windowsModule(const QString &folder, const QString &extraSettings, ErpPath path)
{
    writeErpProfiles(folder, 0, 0, path);
    const ServerInfo s = testServer();
    QFile settings(folder + QStringLiteral("/Settings.ini"));
    // The two single arg() calls fill %1 and %2; the last call then fills the lowest markers left,
    // so user, password and extraSettings become %3, %4 and %5. extraSettings follows the newline
    // after the password and so starts a line of its own.
    if (!settings.open(QIODevice::Append)
        || settings.write(QStringLiteral("KR_SERVER=%1\nKR_PORT=%2\nKR_USERNAME=%3\nKR_PASSWORD=%4\n%5")
                              .arg(s.host)
                              .arg(s.port)
                              .arg(s.user, s.password, extraSettings)
                              .toUtf8())
               < 0)
        throw std::runtime_error("cannot write Settings.ini");
    // Closing flushes the buffered text to disk before the module reads the file.
    settings.close();
    auto db = std::make_unique<TDBModule>(folder);
    db->Read_INIFile();
    db->Read_DovelINIFile();
    return db;
}

TableLock::TableLock(const QString &table)
{
    static int count = 0;
    // The counter gives each lock's connection its own label, so several locks can exist at once.
    session_ = std::make_unique<DbConnection>(QStringLiteral("test-lock-%1").arg(++count), Provider::MySQL);
    pointAtTestServer(*session_, QString());
    try {
        // The session has no current database, so table must be given as database.table. Table
        // locks belong to the session that took them, which is why admin() is not used: it would
        // then be barred from tables it had not locked.
        session_->execute(QStringLiteral("LOCK TABLES %1 WRITE").arg(table));
    } catch (const Error &e) {
        qFatal("LOCK TABLES %s: %s", qPrintable(table), qPrintable(e.text()));
    }
}

TableLock::~TableLock() { release(); }

bool TableLock::waitUntilBlocking(int timeoutMs)
{
    // A time-out of 0 has already expired, so the result is false without a query; -1 waits
    // without limit.
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (query(QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST "
                                 "WHERE STATE LIKE 'Waiting for table%'"))
                .value(0, QStringLiteral("n"))
                .toInt()
            > 0)
            return true;
        // qWait keeps the event loop running between polls, so work driven by events in this
        // thread can get as far as the lock.
        QTest::qWait(10);
    }
    return false;
}

void TableLock::release()
{
    if (!session_)
        return;
    try {
        session_->execute(QStringLiteral("UNLOCK TABLES"));
    } catch (const Error &) {
        // The session goes with its locks.
    }
    // Clearing the pointer makes a second release() return at once, as when the destructor follows
    // an explicit call. Destroying the connection also covers a failed UNLOCK TABLES.
    session_.reset();
}

}  // namespace zel::test
