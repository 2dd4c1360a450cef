#include "data/DbConnection.h"

#include "base/Errors.h"
#include "data/NamedSql.h"
#include "data/OdbcDrivers.h"
#include "data/Work.h"

#include <QLibrary>
#include <QThread>
#include <QVarLengthArray>
#include <mutex>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlField>
#include <QSqlResult>

#include <algorithm>
#include <cmath>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <windows.h>
#else
#include <sys/socket.h>
#endif
#include <sql.h>
#include <sqlext.h>

namespace zel {

// An ODBC statement a cancel may reach only while it lives.
struct OdbcStatement {
    std::mutex lock;
    SQLHANDLE handle = nullptr;
};

QString providerName(Provider p)
{
    return p == Provider::MySQL ? QStringLiteral("MySQL") : QStringLiteral("SQL Server");
}

Provider providerFromName(const QString &name)
{
    const QString key = name.simplified().remove(u' ').toLower();
    if (key == u"mysql" || key == u"mariadb")
        return Provider::MySQL;
    if (key == u"sqlserver" || key == u"mssql")
        return Provider::SQLServer;
    throw Error(QStringLiteral("Unknown database provider \"%1\"").arg(name));
}

namespace {

bool isLinkLost(Provider p, const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    if (p == Provider::MySQL)
        return code == u"2006" || code == u"2013" || code == u"2055";
    // ODBC: SQLSTATE class 08 is a connection exception.
    return code.contains(QStringLiteral("08S01")) || code.contains(QStringLiteral("08003"))
        || code.contains(QStringLiteral("08007"));
}

// ETIMEDOUT in the client library's text, or ODBC's time-out states.
bool saysTimedOut(Provider p, const QSqlError &e)
{
    if (p == Provider::MySQL)
        return e.text().contains(QStringLiteral("system error: 110"));
    const QString code = e.nativeErrorCode();
    return code.contains(QStringLiteral("HYT00")) || code.contains(QStringLiteral("HYT01"));
}

// ODBC connection-string value: braces protect ';', '=' and blanks; '}' is doubled.
QString odbcValue(const QString &v)
{
    QString out = v;
    out.replace(u'}', QStringLiteral("}}"));
    return u'{' + out + u'}';
}

// The client library's own mysql_thread_id(), found in the library Qt's driver loaded: the
// session's id without asking the server.
QFunctionPointer clientFunction(const char *name)
{
#ifdef Q_OS_WIN
    QLibrary lib(QStringLiteral("libmariadb"));
#else
    QLibrary lib(QStringLiteral("mariadb"), 3);
#endif
    return lib.resolve(name);
}

using ThreadIdFn = unsigned long (*)(void *);
ThreadIdFn mysqlThreadId()
{
    static const auto fn = reinterpret_cast<ThreadIdFn>(clientFunction("mysql_thread_id"));
    return fn;
}

// The session's socket, which shutdown() can cut from another thread.
#ifdef Q_OS_WIN
using Socket = SOCKET;
#else
using Socket = int;
#endif
using SocketFn = Socket (*)(void *);
SocketFn mysqlSocket()
{
    static const auto fn = reinterpret_cast<SocketFn>(clientFunction("mysql_get_socket"));
    return fn;
}

// The client library's own handle of a MySQL connection (Qt names its type after the
// struct, "st_mysql*"), or null.
void *clientHandle(const QSqlDatabase &d)
{
    const QVariant h = d.driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "st_mysql*") != 0 && qstrcmp(h.typeName(), "MYSQL*") != 0))
        return nullptr;
    return *static_cast<void *const *>(h.constData());
}

void cutLink(Socket s)
{
#ifdef Q_OS_WIN
    ::shutdown(s, SD_BOTH);
#else
    ::shutdown(s, SHUT_RDWR);
#endif
}

SQLHANDLE odbcHandle(QSqlQuery &q)
{
    if (!q.result())
        return nullptr;
    const QVariant h = q.result()->handle();
    // SQLHANDLE is a void*, and Qt's type name says so.
    if (!h.isValid() || qstrcmp(h.typeName(), "void*") != 0)
        return nullptr;
    return *static_cast<const SQLHANDLE *>(h.constData());
}

// Ends the statement's cancel reach before the statement itself goes.
class InterruptScope {
public:
    explicit InterruptScope(std::shared_ptr<OdbcStatement> stmt = {}) : stmt_(std::move(stmt)) {}
    ~InterruptScope()
    {
        if (WorkTicket *w = currentWork())
            w->clearInterrupt();
        if (stmt_) {
            std::lock_guard guard(stmt_->lock);
            stmt_->handle = nullptr;
        }
    }
    std::shared_ptr<OdbcStatement> stmt_;
};

std::atomic<int> killerCount{0};

// KILL QUERY on a short-lived connection of its own: the statement ends, the worker's
// session stays usable.
void killQuery(ConnectionSettings s, quint64 sessionId)
{
    // A server that answers takes a KILL in milliseconds; one that does not is cut off by
    // the worker when the program ends.
    s.queryTimeout = std::min(s.queryTimeout > 0 ? s.queryTimeout : 3, 3);
    s.connectTimeout = std::min(s.connectTimeout > 0 ? s.connectTimeout : 3, 3);
    DbConnection killer(QStringLiteral("zel-cancel-%1").arg(++killerCount), Provider::MySQL);
    killer.applySettings(s);
    killer.execute(QStringLiteral("KILL QUERY :id"), {{QStringLiteral("id"), QVariant::fromValue(sessionId)}});
}

void noteNumber(NumberReach &r, const QVariant &v)
{
    if (v.isNull()) {
        r.anyEmpty = true;
        return;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) {
        r.numeric = false;
        return;
    }
    if (d >= 0) {
        r.largest = r.anyPositive ? std::max(r.largest, d) : d;
        r.anyPositive = true;
    } else {
        r.mostNegative = r.anyNegative ? std::min(r.mostNegative, d) : d;
        r.anyNegative = true;
    }
}

} // namespace

struct DbConnection::Outcome {
    ResultTable table;
    int affected = 0;
};

DbConnection::DbConnection(const QString &name, Provider provider, const QString &label)
    : name_(name), label_(label.isEmpty() ? name : label), provider_(provider)
{
}

DbConnection::~DbConnection()
{
    close();
    if (QSqlDatabase::contains(name_))
        QSqlDatabase::removeDatabase(name_);
}

void DbConnection::setProvider(Provider p) { if (p != provider_) { close(); provider_ = p; dirty_ = true; } }
void DbConnection::setServer(const QString &v) { server_ = v; dirty_ = true; }
void DbConnection::setUsername(const QString &v) { username_ = v; dirty_ = true; }
void DbConnection::setPassword(const QString &v) { password_ = v; dirty_ = true; }
void DbConnection::setPort(int v) { port_ = v; dirty_ = true; }
void DbConnection::setOdbcDriver(const QString &v) { odbcDriver_ = v; dirty_ = true; }
void DbConnection::setConnectTimeout(int seconds) { connectTimeout_ = seconds; dirty_ = true; }
void DbConnection::setQueryTimeout(int seconds) { queryTimeout_ = seconds; dirty_ = true; }

ConnectionSettings DbConnection::settings() const
{
    return {provider_, server_, database_, username_, password_, odbcDriver_, port_, connectTimeout_, queryTimeout_};
}

void DbConnection::applySettings(const ConnectionSettings &s)
{
    if (s == settings())
        return;
    if (inTransaction_)
        throw DbError(QStringLiteral("Cannot change the settings of %1 inside a transaction").arg(label_));
    close();
    provider_ = s.provider;
    server_ = s.server;
    database_ = s.database;
    username_ = s.username;
    password_ = s.password;
    odbcDriver_ = s.odbcDriver;
    port_ = s.port;
    connectTimeout_ = s.connectTimeout;
    queryTimeout_ = s.queryTimeout;
    dirty_ = true;
}

void DbConnection::setDatabase(const QString &v)
{
    if (v == database_)
        return;
    if (inTransaction_)
        throw DbError(QStringLiteral("Cannot change the database of %1 inside a transaction").arg(label_));
    database_ = v;
    dirty_ = true;
}

QSqlDatabase DbConnection::db() const { return QSqlDatabase::database(name_, false); }

bool DbConnection::isOpen() const
{
    return QSqlDatabase::contains(name_) && db().isOpen();
}

void DbConnection::close()
{
    if (!QSqlDatabase::contains(name_))
        return;
    QSqlDatabase d = db();
    if (d.isOpen())
        d.close();
    inTransaction_ = false;
}

void DbConnection::configure()
{
    const QString driver = provider_ == Provider::MySQL ? QStringLiteral("QMYSQL") : QStringLiteral("QODBC");
    if (QSqlDatabase::contains(name_) && db().driverName() != driver)
        QSqlDatabase::removeDatabase(name_);
    QSqlDatabase d = QSqlDatabase::contains(name_) ? db() : QSqlDatabase::addDatabase(driver, name_);
    if (provider_ == Provider::MySQL) {
        d.setHostName(server_);
        d.setDatabaseName(database_);
        d.setUserName(username_);
        d.setPassword(password_);
        d.setPort(port_ > 0 ? port_ : 3306);
        // Reconnecting is ours to do, so that a session is never silently replaced.
        QString options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_RECONNECT=0").arg(connectTimeout_);
        // Each wait for the server on a read or a write; the client library here does not
        // retry a timed-out read (measured: the wait is the setting, once).
        if (queryTimeout_ > 0)
            options += QStringLiteral(";MYSQL_OPT_READ_TIMEOUT=%1;MYSQL_OPT_WRITE_TIMEOUT=%1").arg(queryTimeout_);
        d.setConnectOptions(options);
    } else {
        QString cs = QStringLiteral("DRIVER=%1;").arg(odbcValue(odbcDriver_));
        const bool freeTds = odbcDriver_.contains(QStringLiteral("FreeTDS"), Qt::CaseInsensitive);
        if (freeTds) {
            cs += QStringLiteral("SERVER=%1;").arg(odbcValue(server_));
            cs += QStringLiteral("PORT=%1;").arg(port_ > 0 ? port_ : 1433);
            cs += QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8;");
        } else {
            cs += QStringLiteral("SERVER=%1;").arg(odbcValue(port_ > 0 ? QStringLiteral("%1,%2").arg(server_).arg(port_) : server_));
        }
        cs += QStringLiteral("DATABASE=%1;UID=%2;PWD=%3;").arg(odbcValue(database_), odbcValue(username_), odbcValue(password_));
        d.setDatabaseName(cs);
        d.setUserName(QString());
        d.setPassword(QString());
        QString options = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(connectTimeout_);
        // Requests on the connection other than statements; statements get theirs in runOnce.
        if (queryTimeout_ > 0)
            options += QStringLiteral(";SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(queryTimeout_);
        d.setConnectOptions(options);
    }
    dirty_ = false;
}

void DbConnection::fail(const QString &what, const QSqlError &e) const
{
    QString text = e.text().trimmed();
    if (text.isEmpty())
        text = what;
    // A silence as long as the time-out is the server not answering, whatever the
    // library calls it (MariaDB says "Lost connection" or "gone away" for both).
    int limit = 0;
    if (waitLimitS_ > 0 && waitClock_.isValid()) {
        const qint64 ms = waitClock_.elapsed();
        const auto reached = [ms](int s) { return s > 0 && ms >= qint64(s) * 1000 - 200; };
        if (openPhase_) {
            // Connecting waits by the connect time-out; what follows the login by the query one.
            for (int s : {connectTimeout_, queryTimeout_})
                if (reached(s))
                    limit = std::max(limit, s);
            if (!limit && saysTimedOut(provider_, e))
                limit = connectTimeout_;
        } else if (reached(waitLimitS_) || saysTimedOut(provider_, e)) {
            limit = waitLimitS_;
        }
    }
    if (limit > 0)
        throw DbTimeoutError(timeoutText(limit) + QStringLiteral(" (") + text + u')', e.nativeErrorCode(), false);
    throw DbError(text, e.nativeErrorCode(), isLinkLost(provider_, e));
}

QString DbConnection::serverText() const
{
    const int port = port_ > 0 ? port_ : (provider_ == Provider::MySQL ? 3306 : 1433);
    return QStringLiteral("%1:%2").arg(server_.isEmpty() ? QStringLiteral("localhost") : server_).arg(port);
}

QString DbConnection::timeoutText(int seconds) const
{
    return QStringLiteral("เซิร์ฟเวอร์ %1 (%2) ไม่ตอบภายใน %3 วินาที: the server did not answer in time")
        .arg(serverText(), label_).arg(seconds);
}

void DbConnection::startWait(int limitSeconds)
{
    waitLimitS_ = limitSeconds;
    openPhase_ = false;
    waitClock_.start();
}

void DbConnection::endWait() { waitLimitS_ = 0; }

void DbConnection::open()
{
    if (dirty_ || !QSqlDatabase::contains(name_)) {
        close();
        configure();
    }
    QSqlDatabase d = db();
    if (d.isOpen())
        return;
#ifdef Q_OS_WIN
    // Windows' driver manager answers a missing driver with "data source name not found".
    if (provider_ == Provider::SQLServer && !odbcDriverInstalled(odbcDriver_))
        throw DbError(QStringLiteral("ไม่พบ ODBC driver \"%1\" ในเครื่องนี้ กรุณาติดตั้งก่อน "
                                     "(the ODBC driver \"%1\" is not installed; Settings.ini: ERP_ODBC_DRIVER)").arg(odbcDriver_));
#endif
    // From here to the end of the session's set-up, one clock: the library itself reads
    // after the login (character set, database), and a stall there may show only later.
    startWait(std::max(connectTimeout_, queryTimeout_));
    openPhase_ = true;
    sessionId_ = 0;
    if (!d.open())
        fail(QStringLiteral("Cannot connect to %1").arg(server_), d.lastError());
    initSession();
}

void DbConnection::initSession()
{
    QSqlQuery q(db());
    const QString init = provider_ == Provider::MySQL ? QStringLiteral("SET NAMES utf8mb4")
                                                      : QStringLiteral("SET QUOTED_IDENTIFIER OFF");
    if (!q.exec(init)) {
        const QSqlError e = q.lastError();
        db().close();
        fail(init, e);
    }
    endWait();
}

void DbConnection::reopenAfterLostLink()
{
    QSqlDatabase d = db();
    d.close();
    ++reconnects_;
    open();
}

void DbConnection::startTransaction()
{
    if (inTransaction_)
        throw DbError(QStringLiteral("A transaction is already open on %1").arg(label_));
    open();
    startWait(queryTimeout_);
    if (!db().transaction()) {
        const QSqlError e = db().lastError();
        if (isLinkLost(provider_, e)) {  // nothing ran yet: a fresh link is safe
            reopenAfterLostLink();
            startWait(queryTimeout_);
            if (db().transaction()) { endWait(); inTransaction_ = true; return; }
            fail(QStringLiteral("Cannot start a transaction"), db().lastError());
        }
        fail(QStringLiteral("Cannot start a transaction"), e);
    }
    endWait();
    inTransaction_ = true;
}

void DbConnection::commit()
{
    if (!inTransaction_)
        throw DbError(QStringLiteral("No transaction is open on %1").arg(label_));
    // Past this point a cancel is refused: what commits is done. A cancel that came first
    // undoes the transaction instead.
    if (WorkTicket *w = currentWork(); w && !w->beginCommit()) {
        rollback();
        throw CancelledError();
    }
    inTransaction_ = false;
    QSqlDatabase d = db();
    startWait(queryTimeout_);
    if (!d.commit())
        fail(QStringLiteral("Commit failed"), d.lastError());
    endWait();
}

void DbConnection::rollback()
{
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    QSqlDatabase d = db();
    // A rollback that cannot reach the server is done: the server drops the
    // transaction with the link. Closing makes the next use start afresh.
    if (d.isOpen() && !d.rollback())
        d.close();
}

quint64 DbConnection::serverSessionId()
{
    if (sessionId_ || provider_ != Provider::MySQL)
        return sessionId_;
    if (ThreadIdFn fn = mysqlThreadId())
        if (void *mysql = clientHandle(db()))
            sessionId_ = fn(mysql);
    if (!sessionId_) {
        QSqlQuery q(db());
        if (q.exec(QStringLiteral("SELECT CONNECTION_ID()")) && q.next())
            sessionId_ = q.value(0).toULongLong();
    }
    return sessionId_;
}

void DbConnection::setStatementTimeout(QSqlQuery &q) const
{
    // Qt's ODBC driver has no per-statement time-out; its result hands out the statement.
    if (queryTimeout_ <= 0 || db().driverName() != u"QODBC")
        return;
    if (SQLHANDLE stmt = odbcHandle(q))
        SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(queryTimeout_)), 0);
}

DbConnection::Outcome DbConnection::runOnce(const QString &sql, const Params &params, bool fetch, Decimals decimals,
                                            bool &sent)
{
    sent = false;
    WorkTicket *work = currentWork();
    if (work)
        work->throwIfCancelled();
    const NamedSql named = parseNamedSql(sql);
    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (decimals == Decimals::Exact)
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // Armed before the prepare, which may itself wait on the server (for a table's lock).
    InterruptScope interrupt;
    if (work && provider_ == Provider::MySQL)
        armInterrupt(q, *work);
    startWait(queryTimeout_);
    // A failed prepare means the statement never ran: repeating it is always safe.
    if (!q.prepare(named.positional))
        fail(sql, q.lastError());
    endWait();
    if (provider_ == Provider::SQLServer)
        setStatementTimeout(q);
    if (work) {
        if (provider_ == Provider::SQLServer)
            interrupt.stmt_ = armInterrupt(q, *work);
        // A cancel that came before the interrupt was armed found nothing to stop.
        work->throwIfCancelled();
    }
    for (const QString &n : named.names) {
        const auto it = params.constFind(n);
        if (it == params.constEnd())
            throw DbError(QStringLiteral("Parameter '%1' not found").arg(n));
        // A null text is an empty text, as the user typed it; only an invalid value is NULL.
        const QVariant &v = it.value();
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            q.addBindValue(QStringLiteral(""));
        else
            q.addBindValue(v);
    }
    sent = true;
    startWait(queryTimeout_);
    if (!q.exec())
        fail(sql, q.lastError());
    endWait();
    Outcome out;
    if (fetch && q.isSelect()) {
        const QSqlRecord rec = q.record();
        out.table.columns.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            out.table.columns.append({rec.fieldName(i), rec.field(i).metaType()});
        const int cols = rec.count();
        // Numbers are followed as they come: what a grid needs to size their columns.
        QList<NumberReach> &reach = out.table.reach;
        reach.resize(cols);
        for (int i = 0; i < cols; ++i)
            reach[i].numeric = isNumberType(out.table.columns[i].type.id());
        // One row's values at a time, kept by the table in its compact form.
        QVarLengthArray<QVariant, 16> row(cols);
        while (q.next()) {
            for (int i = 0; i < cols; ++i) {
                row[i] = q.value(i);
                if (reach[i].numeric)
                    noteNumber(reach[i], row[i]);
            }
            out.table.rows.append(row.constData(), cols);
            if (work)
                work->addRows(1);
        }
        if (q.lastError().isValid())
            fail(sql, q.lastError());
    } else {
        out.affected = q.numRowsAffected();
    }
    return out;
}

std::shared_ptr<OdbcStatement> DbConnection::armInterrupt(QSqlQuery &q, WorkTicket &work)
{
    if (provider_ == Provider::MySQL) {
        if (const quint64 id = serverSessionId())
            work.setInterrupt([s = settings(), id] { killQuery(s, id); });
        if (SocketFn fn = mysqlSocket())
            if (void *mysql = clientHandle(db()))
                work.setAbort([s = fn(mysql)] { cutLink(s); });
        return {};
    }
    auto stmt = std::make_shared<OdbcStatement>();
    stmt->handle = odbcHandle(q);
    if (!stmt->handle)
        return {};
    work.setInterrupt([stmt] {
        std::lock_guard guard(stmt->lock);
        if (stmt->handle)
            SQLCancel(stmt->handle);
    });
    return stmt;
}

DbConnection::Outcome DbConnection::run(const QString &sql, const Params &params, bool fetch, Decimals decimals)
{
    try {
        return runRepeating(sql, params, fetch, decimals);
    } catch (const DbError &) {
        // The failure a cancel causes (an interrupted statement) is the cancel.
        if (WorkTicket *w = currentWork(); w && w->isCancelled())
            throw CancelledError();
        throw;
    }
}

DbConnection::Outcome DbConnection::runRepeating(const QString &sql, const Params &params, bool fetch,
                                                 Decimals decimals)
{
    open();
    bool sent = false;
    try {
        return runOnce(sql, params, fetch, decimals, sent);
    } catch (const DbTimeoutError &) {
        // A server that did not answer is not asked again: that would double the wait.
        // Outside a transaction the link is dropped, so the next use starts afresh.
        if (!inTransaction_)
            db().close();
        throw;
    } catch (const DbError &e) {
        const bool safe = fetch || !sent;
        if (!e.linkLost() || inTransaction_ || !safe)
            throw;
    }
    // A link cut under a cancelled request is not opened again for it.
    if (WorkTicket *w = currentWork(); w && w->isCancelled())
        throw CancelledError();
    reopenAfterLostLink();
    bool again = false;
    return runOnce(sql, params, fetch, decimals, again);
}

ResultTable DbConnection::select(const QString &sql, const Params &params, Decimals decimals)
{
    return run(sql, params, true, decimals).table;
}

int DbConnection::execute(const QString &sql, const Params &params)
{
    return run(sql, params, false).affected;
}

} // namespace zel
