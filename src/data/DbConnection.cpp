#include "data/DbConnection.h"

#include "base/Errors.h"
#include "data/MySqlSession.h"
#include "data/NamedSql.h"
#include "data/OdbcConnectionString.h"
#include "data/OdbcDrivers.h"
#include "data/ServerErrors.h"
#include "data/Work.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QVarLengthArray>
#include <mutex>

#include <QSqlDatabase>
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

// ETIMEDOUT in the client library's text, or ODBC's time-out states.
bool saysTimedOut(Provider p, const QString &text, const QString &code)
{
    if (p == Provider::MySQL)
        // Over TLS the library words the same time-out as the TLS layer's failed read.
        return text.contains(QStringLiteral("system error: 110")) || text.contains(QStringLiteral("Connection timed out (110)"));
    return code.contains(QStringLiteral("HYT00")) || code.contains(QStringLiteral("HYT01"));
}

// The session's socket, which shutdown() can cut from another thread.
#ifdef Q_OS_WIN
using Socket = SOCKET;
#else
using Socket = int;
#endif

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

// How long a session waits for its cancel's KILL QUERY to be answered before it gives the
// session up instead: about what the killer takes to connect where the server answers.
constexpr std::chrono::seconds killFence{3};

// Ends the statement's cancel reach before the statement itself goes. A KILL QUERY names the
// session, not the statement: one still on its way would end whatever the session ran next.
// So nothing more is sent on the session until a started interrupt has been answered; when
// that takes longer than the fence, `giveUpSession` drops the link, and the kill finds no
// later statement. An SQLCancel holds the statement's lock while it runs, so that waiting
// for the lock is its fence too (and the handle never outlives its statement).
class InterruptScope {
public:
    explicit InterruptScope(std::function<void()> giveUpSession = {}) : giveUpSession_(std::move(giveUpSession)) {}
    ~InterruptScope()
    {
        if (WorkTicket *w = currentWork(); w && !w->clearInterrupt(killFence) && giveUpSession_)
            giveUpSession_();
        if (stmt_) {
            std::lock_guard guard(stmt_->lock);
            stmt_->handle = nullptr;
        }
    }
    std::shared_ptr<OdbcStatement> stmt_;

private:
    std::function<void()> giveUpSession_;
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

// A query's columns and rows into a table, the numbers followed as they come: what a grid
// needs to size their columns. Source: Qt's query or the MySQL session's rows.
struct QtRows {
    QSqlQuery &q;
    QSqlRecord rec = q.record();
    int columnCount() const { return rec.count(); }
    QString name(int i) const { return rec.fieldName(i); }
    QMetaType type(int i) const { return rec.field(i).metaType(); }
    bool next() { return q.next(); }
    QVariant value(int i) const { return q.value(i); }
};

template <class Source>
void fetchRows(Source &src, ResultTable &table, WorkTicket *work)
{
    const int cols = src.columnCount();
    table.columns.reserve(cols);
    for (int i = 0; i < cols; ++i)
        table.columns.append({src.name(i), src.type(i)});
    QList<NumberReach> &reach = table.reach;
    reach.resize(cols);
    for (int i = 0; i < cols; ++i)
        reach[i].numeric = isNumberType(table.columns[i].type.id());
    // One row's values at a time, kept by the table in its compact form.
    QVarLengthArray<QVariant, 16> row(cols);
    while (src.next()) {
        for (int i = 0; i < cols; ++i) {
            row[i] = src.value(i);
            if (reach[i].numeric)
                noteNumber(reach[i], row[i]);
        }
        table.rows.append(row.constData(), cols);
        if (work)
            work->addRows(1);
    }
}

} // namespace

struct DbConnection::Outcome {
    ResultTable table;
    int affected = 0;
};

DbConnection::DbConnection(const QString &name, Provider provider, const QString &label)
    : name_(name), label_(label.isEmpty() ? name : label), provider_(provider), mysql_(std::make_unique<MySqlSession>())
{
}

DbConnection::~DbConnection()
{
    close();
    // Only a connection Qt knows touches its registry: a MySQL one may end after it (a cancel's
    // KILL QUERY finishing as the program exits).
    if (qtRegistered_ && QSqlDatabase::contains(name_))
        QSqlDatabase::removeDatabase(name_);
}

void DbConnection::setProvider(Provider p) { if (p != provider_) { close(); provider_ = p; dirty_ = true; } }
void DbConnection::setServer(const QString &v) { server_ = v; dirty_ = true; }
void DbConnection::setUsername(const QString &v) { username_ = v; dirty_ = true; }
void DbConnection::setPassword(const QString &v) { password_ = v; dirty_ = true; }
void DbConnection::setPort(int v) { port_ = v; dirty_ = true; }
void DbConnection::setOdbcDriver(const QString &v) { odbcDriver_ = v; dirty_ = true; }
void DbConnection::setOdbcEncryption(const OdbcEncryption &v)
{
    odbcEncryption_ = v;
    dirty_ = true;
}
void DbConnection::setConnectTimeout(int seconds) { connectTimeout_ = seconds; dirty_ = true; }
void DbConnection::setQueryTimeout(int seconds) { queryTimeout_ = seconds; dirty_ = true; }
void DbConnection::setTls(const TlsSettings &tls) { tls_ = tls; dirty_ = true; }

LinkState DbConnection::linkState() const
{
    if (provider_ == Provider::MySQL && mysql_->isOpen())
        return mysql_->linkState();
    LinkState s;
    s.host = server_;
    return s;
}

RowSource DbConnection::rowSource() const
{
    RowSource r;
    r.provider = provider_;
    r.server = server_;
    r.database = database_;
    r.open = isOpen();
    r.link = linkState();
    r.odbc = odbcEncryption_;
    return r;
}

namespace {
// The host of an ODBC server value: "tcp:host\instance,port" gives "host".
QString odbcHost(QString server)
{
    if (server.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        server = server.mid(4);
    // An IPv6 address may be bracketed; a comma or a backslash ends the host.
    if (server.startsWith(u'['))
        return server.mid(1, server.indexOf(u']') - 1);
    const qsizetype end = server.indexOf(QRegularExpression(QStringLiteral("[,\\\\]")));
    return (end < 0 ? server : server.left(end)).trimmed();
}
}  // namespace

bool RowSource::exposed() const
{
    if (provider == Provider::MySQL)
        return open && link.exposed();
    if (odbc.mode != OdbcEncryption::Mode::No)
        return false;
    LinkState plain;
    plain.host = odbcHost(server);
    return !QHostAddress(plain.host).isNull() && plain.exposed();
}

QString RowSource::linkText() const
{
    QString text;
    if (provider == Provider::MySQL) {
        if (!open)
            return {};
        text = link.text();
    } else {
        using Mode = OdbcEncryption::Mode;
        const QString mode = odbc.mode == Mode::Yes ? QStringLiteral("yes") : odbc.mode == Mode::No ? QStringLiteral("no")
                                                                                                    : QStringLiteral("strict");
        if (odbc.mode == Mode::No)
            text = QStringLiteral("ไม่ได้ขอให้ไดรเวอร์เข้ารหัส (ERP_ENCRYPT=no)");
        else if (odbc.mode == Mode::Yes && odbc.trustServerCertificate)
            text = QStringLiteral("ขอให้ไดรเวอร์เข้ารหัสโดยไม่ตรวจใบรับรอง (ERP_ENCRYPT=yes, ERP_TRUST_SERVER_CERTIFICATE=yes)");
        else
            text = QStringLiteral("ขอให้ไดรเวอร์เข้ารหัส (ERP_ENCRYPT=%1)").arg(mode);
    }
    if (exposed())
        text += QStringLiteral(" ผ่านเครือข่ายภายนอก");
    return text;
}

ConnectionSettings DbConnection::settings() const
{
    return {provider_, server_, database_, username_, password_, odbcDriver_, port_, connectTimeout_, queryTimeout_,
            odbcEncryption_, tls_};
}

void DbConnection::applySettings(const ConnectionSettings &s)
{
    if (s == settings())
        return;
    if (inTransaction_)
        throw DbError(QStringLiteral("Cannot change the settings of %1 inside a transaction").arg(label_));
    ConnectionSettings sameSession = s;
    sameSession.database = database_;
    if (sameSession == settings()) {  // only the database: the open session switches
        setDatabase(s.database);
        return;
    }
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
    odbcEncryption_ = s.odbcEncryption;
    tls_ = s.tls;
    dirty_ = true;
}

void DbConnection::setDatabase(const QString &v)
{
    if (v == database_)
        return;
    if (inTransaction_)
        throw DbError(QStringLiteral("Cannot change the database of %1 inside a transaction").arg(label_));
    database_ = v;
    // A MySQL session switches with one INIT_DB on its next use (the ODBC one reopens); only
    // "no database" needs a new session.
    if (provider_ != Provider::MySQL || v.isEmpty())
        dirty_ = true;
}

QSqlDatabase DbConnection::db() const { return QSqlDatabase::database(name_, false); }

bool DbConnection::isOpen() const
{
    if (provider_ == Provider::MySQL)
        return mysql_->isOpen();
    return qtRegistered_ && QSqlDatabase::contains(name_) && db().isOpen();
}

void DbConnection::dropLink()
{
    if (provider_ == Provider::MySQL) {
        mysql_->close();
        return;
    }
    if (!qtRegistered_ || !QSqlDatabase::contains(name_))
        return;
    QSqlDatabase d = db();
    if (d.isOpen())
        d.close();
}

void DbConnection::close()
{
    dropLink();
    inTransaction_ = false;
}

void DbConnection::configure()
{
    if (provider_ == Provider::MySQL) {
        dirty_ = false;
        // The MySQL session takes its settings when it opens; Qt's connection is not used.
        if (qtRegistered_ && QSqlDatabase::contains(name_))
            QSqlDatabase::removeDatabase(name_);
        qtRegistered_ = false;
        return;
    }
    // A string the driver cannot honour throws here and leaves the connection to be configured again.
    const QString cs = odbcConnectionString(settings());
    dirty_ = false;
    const QString driver = QStringLiteral("QODBC");
    if (QSqlDatabase::contains(name_) && db().driverName() != driver)
        QSqlDatabase::removeDatabase(name_);
    QSqlDatabase d = QSqlDatabase::contains(name_) ? db() : QSqlDatabase::addDatabase(driver, name_);
    qtRegistered_ = true;
    d.setDatabaseName(cs);
    d.setUserName(QString());
    d.setPassword(QString());
    QString options = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(connectTimeout_);
    // Requests on the connection other than statements; statements get theirs in runOnce.
    if (queryTimeout_ > 0)
        options += QStringLiteral(";SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(queryTimeout_);
    d.setConnectOptions(options);
}

void DbConnection::fail(const QString &what, const QSqlError &e) const
{
    fail(what, e.text().trimmed(), e.nativeErrorCode());
}

void DbConnection::failMySql(const QString &what) const
{
    fail(what, mysql_->errorText().trimmed(), QString::number(mysql_->errorCode()));
}

void DbConnection::fail(const QString &what, const QString &serverMessage, const QString &code) const
{
    const QString text = serverMessage.isEmpty() ? what : serverMessage;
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
            if (!limit && saysTimedOut(provider_, text, code))
                limit = connectTimeout_;
        } else if (reached(waitLimitS_) || saysTimedOut(provider_, text, code)) {
            limit = waitLimitS_;
        }
    }
    if (limit > 0)
        throw DbTimeoutError(timeoutText(limit) + u'\n' + text, code, false);
    if (provider_ == Provider::SQLServer && openPhase_) {
        const QString advice = odbcEncryptionAdvice(code, text, odbcEncryption_.mode != OdbcEncryption::Mode::No);
        if (!advice.isEmpty())
            throw DbError(advice + u'\n' + text, code, false);
    }
    const bool lost = isLostLinkError(provider_, code);
    throw DbError(serverErrorText(provider_, code, lost, text), code, lost);
}

QString DbConnection::serverText() const
{
    const int port = port_ > 0 ? port_ : (provider_ == Provider::MySQL ? 3306 : 1433);
    return QStringLiteral("%1:%2").arg(server_.isEmpty() ? QStringLiteral("localhost") : server_).arg(port);
}

QString DbConnection::timeoutText(int seconds) const { return noAnswerAdvice(serverText(), label_, seconds); }

void DbConnection::startWait(int limitSeconds)
{
    waitLimitS_ = limitSeconds;
    openPhase_ = false;
    waitClock_.start();
}

void DbConnection::endWait() { waitLimitS_ = 0; }

void DbConnection::open()
{
    if (dirty_) {
        close();
        configure();
    }
    if (provider_ == Provider::MySQL) {
        openMySql();
        return;
    }
    if (!QSqlDatabase::contains(name_))
        configure();
    QSqlDatabase d = db();
    if (d.isOpen())
        return;
#ifdef Q_OS_WIN
    // Windows' driver manager answers a missing driver with "data source name not found".
    if (!odbcDriverInstalled(odbcDriver_))
        throw DbError(QStringLiteral("ไม่พบ ODBC driver \"%1\" ในเครื่องนี้ กรุณาติดตั้งก่อน "
                                     "(the ODBC driver \"%1\" is not installed; Settings.ini: ERP_ODBC_DRIVER)").arg(odbcDriver_));
#endif
    // From here to the end of the session's set-up, one clock: the driver itself reads
    // after the login, and a stall there may show only later.
    startWait(std::max(connectTimeout_, queryTimeout_));
    openPhase_ = true;
    sessionId_ = 0;
    if (!d.open())
        fail(QStringLiteral("Cannot connect to %1").arg(server_), d.lastError());
    QSqlQuery q(d);
    const QString init = QStringLiteral("SET QUOTED_IDENTIFIER OFF");
    if (!q.exec(init)) {
        const QSqlError e = q.lastError();
        d.close();
        fail(init, e);
    }
    endWait();
}

void DbConnection::openMySql()
{
    if (mysql_->isOpen()) {
        // A database switched while the session was open: one INIT_DB, not a new session.
        if (mysql_->database() != database_) {
            startWait(queryTimeout_);
            if (!mysql_->selectDatabase(database_)) {
                const bool lost = isLostLinkError(provider_, QString::number(mysql_->errorCode()));
                if (!lost)
                    failMySql(database_);
                mysql_->close();  // reconnected below, the database in the handshake
            } else {
                endWait();
                return;
            }
        } else {
            return;
        }
    }
    // The character set and the database go in the handshake: nothing is asked after it.
    startWait(std::max(connectTimeout_, queryTimeout_));
    openPhase_ = true;
    sessionId_ = 0;
    MySqlSession::Options o;
    o.host = server_;
    o.user = username_;
    o.password = password_;
    o.database = database_;
    o.port = port_ > 0 ? port_ : 3306;
    o.connectTimeout = connectTimeout_;
    o.readWriteTimeout = queryTimeout_;
    o.tls = tls_;
    if (!mysql_->open(o)) {
        const QString text = mysql_->errorText(), code = QString::number(mysql_->errorCode());
        const QString refusal = mysql_->tlsRefusal();
        const bool timedOut = mysql_->tlsTimedOut();
        mysql_->close();
        // Refused before any login: nothing to repeat, never a lost link.
        if (!refusal.isEmpty()) {
            endWait();
            if (timedOut)
                throw DbTimeoutError(refusal + u'\n' + text, code, false);
            throw DbError(refusal + u'\n' + text, code, false);
        }
        fail(QStringLiteral("Cannot connect to %1").arg(server_), text, code);
    }
    endWait();
}

void DbConnection::reopenAfterLostLink()
{
    dropLink();
    ++reconnects_;
    open();
}

bool DbConnection::sendControl(const char *statement)
{
    if (provider_ == Provider::MySQL)
        return mysql_->query(QByteArray(statement));
    QSqlDatabase d = db();
    if (qstrcmp(statement, "START TRANSACTION") == 0)
        return d.transaction();
    if (qstrcmp(statement, "COMMIT") == 0)
        return d.commit();
    return d.rollback();
}

void DbConnection::failControl(const QString &what) const
{
    if (provider_ == Provider::MySQL)
        failMySql(what);
    fail(what, db().lastError());
}

QString DbConnection::lastErrorCode() const
{
    return provider_ == Provider::MySQL ? QString::number(mysql_->errorCode()) : db().lastError().nativeErrorCode();
}

void DbConnection::startTransaction()
{
    if (inTransaction_)
        throw DbError(QStringLiteral("A transaction is already open on %1").arg(label_));
    open();
    startWait(queryTimeout_);
    if (!sendControl("START TRANSACTION")) {
        if (isLostLinkError(provider_, lastErrorCode())) {  // nothing ran yet: a fresh link is safe
            reopenAfterLostLink();
            startWait(queryTimeout_);
            if (sendControl("START TRANSACTION")) { endWait(); inTransaction_ = true; return; }
        }
        failControl(QStringLiteral("Cannot start a transaction"));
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
    startWait(queryTimeout_);
    if (!sendControl("COMMIT"))
        failControl(QStringLiteral("Commit failed"));
    endWait();
}

void DbConnection::rollback()
{
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    // A rollback that cannot reach the server is done: the server drops the
    // transaction with the link. Closing makes the next use start afresh.
    if (isOpen() && !sendControl("ROLLBACK"))
        dropLink();
}

quint64 DbConnection::serverSessionId()
{
    if (!sessionId_ && provider_ == Provider::MySQL)
        sessionId_ = mysql_->threadId();
    return sessionId_;
}

void DbConnection::setStatementTimeout(QSqlQuery &q) const
{
    // Qt's ODBC driver has no per-statement time-out; its result hands out the statement.
    if (queryTimeout_ <= 0)
        return;
    if (SQLHANDLE stmt = odbcHandle(q))
        SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(queryTimeout_)), 0);
}

namespace {
// The values in the order of the statement's parameters; a name used twice binds twice.
QList<QVariant> boundValues(const NamedSql &named, const Params &params)
{
    QList<QVariant> values;
    values.reserve(named.names.size());
    for (const QString &n : named.names) {
        const auto it = params.constFind(n);
        if (it == params.constEnd())
            throw DbError(QStringLiteral("Parameter '%1' not found").arg(n));
        // A null text is an empty text, as the user typed it; only an invalid value is NULL.
        const QVariant &v = it.value();
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            values.append(QStringLiteral(""));
        else
            values.append(v);
    }
    return values;
}
}

DbConnection::Outcome DbConnection::runOnce(const QString &sql, const Params &params, bool fetch, Decimals decimals,
                                            bool &sent)
{
    sent = false;
    WorkTicket *work = currentWork();
    if (work)
        work->throwIfCancelled();
    const NamedSql named = parseNamedSql(sql);
    const QList<QVariant> values = boundValues(named, params);
    if (provider_ == Provider::MySQL)
        return runMySql(sql, named, values, fetch, decimals, sent);

    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (decimals == Decimals::Exact)
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    InterruptScope interrupt;
    startWait(queryTimeout_);
    // A failed prepare means the statement never ran: repeating it is always safe.
    if (!q.prepare(named.positional))
        fail(sql, q.lastError());
    endWait();
    setStatementTimeout(q);
    if (work) {
        interrupt.stmt_ = armInterrupt(q, *work);
        // A cancel that came before the interrupt was armed found nothing to stop.
        work->throwIfCancelled();
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    sent = true;
    startWait(queryTimeout_);
    if (!q.exec())
        fail(sql, q.lastError());
    endWait();
    Outcome out;
    if (fetch && q.isSelect()) {
        QtRows rows{q};
        fetchRows(rows, out.table, work);
        if (q.lastError().isValid())
            fail(sql, q.lastError());
    } else {
        out.affected = q.numRowsAffected();
    }
    return out;
}

DbConnection::Outcome DbConnection::runMySql(const QString &sql, const NamedSql &named, const QList<QVariant> &values,
                                             bool fetch, Decimals decimals, bool &sent)
{
    WorkTicket *work = currentWork();
    // A session the server ended while idle is replaced before anything is sent to it.
    if (!inTransaction_ && mysql_->linkLooksDead())
        reopenAfterLostLink();
    // One COM_QUERY: the values written in by the library's escaping for this session.
    const QByteArray statement = mysql_->compose(named, values);
    InterruptScope interrupt([this] { dropLink(); });
    if (work) {
        armInterrupt(*work);
        work->throwIfCancelled();
    }
    sent = true;
    startWait(queryTimeout_);
    if (!mysql_->query(statement))
        failMySql(sql);
    Outcome out;
    if (mysql_->hasRows()) {
        MySqlRows rows(*mysql_, decimals == Decimals::Exact);
        if (!rows.valid())
            failMySql(sql);
        if (fetch)
            fetchRows(rows, out.table, work);
        else
            while (rows.next()) {
            }
        if (mysql_->errorCode())
            failMySql(sql);
    } else {
        out.affected = int(mysql_->affectedRows());
    }
    if (!mysql_->skipMoreResults())
        failMySql(sql);
    endWait();
    return out;
}

void DbConnection::armInterrupt(WorkTicket &work)
{
    if (const quint64 id = serverSessionId())
        work.setInterrupt([s = settings(), id] { killQuery(s, id); });
    if (const qintptr fd = mysql_->socket(); fd >= 0)
        work.setAbort([s = Socket(fd)] { cutLink(s); });
}

std::shared_ptr<OdbcStatement> DbConnection::armInterrupt(QSqlQuery &q, WorkTicket &work)
{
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
            dropLink();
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

QList<DbConnection::Warning> DbConnection::lastWarnings(unsigned *count)
{
    if (count)
        *count = 0;
    if (provider_ != Provider::MySQL || !mysql_->isOpen())
        return {};
    // The count came with the statement's answer: nothing is asked when there are none.
    const unsigned n = mysql_->warningCount();
    if (count)
        *count = n;
    if (n == 0)
        return {};
    const ResultTable t = select(QStringLiteral("SHOW WARNINGS"));
    QList<Warning> out;
    for (int i = 0; i < t.rowCount(); ++i)
        out.append({t.value(i, QStringLiteral("Code")).toInt(), t.text(i, QStringLiteral("Message"))});
    return out;
}

} // namespace zel
