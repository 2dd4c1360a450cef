#include "data/DbConnection.h"

#include "base/Errors.h"
#include "data/DbSession.h"
#include "data/MySqlDbSession.h"
#include "data/NamedSql.h"
#include "data/OdbcDbSession.h"
#include "data/ServerErrors.h"
#include "data/Work.h"

#include <QHostAddress>
#include <QLocale>

#include <algorithm>
#include <atomic>

namespace zel {

QString providerName(Provider p)
{
    switch (p) {
    case Provider::MySQL:
        return QStringLiteral("MySQL");
    case Provider::SQLServer:
        return QStringLiteral("SQL Server");
    case Provider::MySqlOdbc:
        break;
    }
    return QStringLiteral("MySQL ODBC");
}

Provider providerFromName(const QString &name)
{
    const QString key = name.simplified().remove(u' ').toLower();
    if (key == u"mysql" || key == u"mariadb")
        return Provider::MySQL;
    if (key == u"sqlserver" || key == u"mssql")
        return Provider::SQLServer;
    if (key == u"mysqlodbc" || key == u"mariadbodbc")
        return Provider::MySqlOdbc;
    throw Error(QStringLiteral("Unknown database provider \"%1\"").arg(name));
}

namespace {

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

// The session of a provider; name: Qt's connection name where Qt SQL carries the session.
std::unique_ptr<DbSession> makeDbSession(Provider provider, const QString &name)
{
    if (provider == Provider::MySQL)
        return std::make_unique<MySqlDbSession>(killQuery);
    return std::make_unique<OdbcDbSession>(provider, name);
}

// How long a session waits for its cancel's KILL QUERY to be answered before it gives the
// session up instead: about what the killer takes to connect where the server answers.
constexpr std::chrono::seconds killFence{3};

// Ends the statement's cancel reach before the statement itself goes. A KILL QUERY names the
// session, not the statement: one still on its way would end whatever the session ran next.
// So nothing more is sent on the session until a started interrupt has been answered; when
// that takes longer than the fence, the session is told so, and lets its link go where the
// interrupt could reach a later statement.
class InterruptScope {
public:
    explicit InterruptScope(DbSession &session) : session_(session) {}
    ~InterruptScope()
    {
        WorkTicket *w = currentWork();
        session_.endStatement(w && !w->clearInterrupt(killFence));
    }
    InterruptScope(const InterruptScope &) = delete;
    InterruptScope &operator=(const InterruptScope &) = delete;

private:
    DbSession &session_;
};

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

}  // namespace

DbTooLargeError::DbTooLargeError(qint64 bytes, qint64 limit, const QString &server)
    : DbError(QStringLiteral("ข้อมูล") + tail(bytes, limit, server), QStringLiteral("1153")), bytes_(bytes),
      limit_(limit), server_(server)
{
}

QString DbTooLargeError::tail(qint64 bytes, qint64 limit, const QString &server)
{
    const QLocale english(QLocale::English);
    return QStringLiteral("ใหญ่เกินกว่าที่เซิร์ฟเวอร์ %1 รับได้ในคำสั่งเดียว (%2 เกิน max_allowed_packet %3 ไบต์) "
                          "จึงไม่ได้ส่งไปบันทึก ย่อข้อความที่ยาวผิดปกติในเอกสารแล้วลองใหม่ "
                          "หรือให้ผู้ดูแลฐานข้อมูลเพิ่ม max_allowed_packet")
        .arg(server, english.toString(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB"),
             english.toString(limit));
}

QString DbTooLargeError::textFor(const QString &document) const
{
    return document + QStringLiteral(" มีข้อมูล") + tail(bytes_, limit_, server_);
}

struct DbConnection::Outcome {
    ResultTable table;
    int affected = 0;
};

DbConnection::DbConnection(const QString &name, Provider provider, const QString &label)
    : name_(name), label_(label.isEmpty() ? name : label), provider_(provider), session_(makeDbSession(provider, name))
{
}

DbConnection::~DbConnection() { close(); }

void DbConnection::setProvider(Provider p)
{
    if (p == provider_)
        return;
    close();
    useProvider(p);
    dirty_ = true;
}

void DbConnection::useProvider(Provider p)
{
    if (p == provider_)
        return;
    provider_ = p;
    session_ = makeDbSession(p, name_);
}

void DbConnection::setServer(const QString &v)
{
    server_ = v;
    dirty_ = true;
}
void DbConnection::setUsername(const QString &v)
{
    username_ = v;
    dirty_ = true;
}
void DbConnection::setPassword(const QString &v)
{
    password_ = v;
    dirty_ = true;
}
void DbConnection::setPort(int v)
{
    port_ = v;
    dirty_ = true;
}
void DbConnection::setOdbcDriver(const QString &v)
{
    odbcDriver_ = v;
    dirty_ = true;
}
void DbConnection::setOdbcEncryption(const OdbcEncryption &v)
{
    odbcEncryption_ = v;
    dirty_ = true;
}
void DbConnection::setConnectTimeout(int seconds)
{
    connectTimeout_ = seconds;
    dirty_ = true;
}
void DbConnection::setQueryTimeout(int seconds)
{
    queryTimeout_ = seconds;
    dirty_ = true;
}
void DbConnection::setTls(const TlsSettings &tls)
{
    tls_ = tls;
    dirty_ = true;
}

LinkState DbConnection::linkState() const
{
    if (const std::optional<LinkState> open = session_->linkState())
        return *open;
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
    qsizetype end = 0;
    while (end < server.size() && server[end] != u',' && server[end] != u'\\')
        ++end;
    return server.left(end).trimmed();
}
}  // namespace

bool RowSource::exposed() const
{
    if (provider == Provider::MySQL)
        return open && link.exposed();
    // The MySQL ODBC path passes no encryption setting to its driver.
    if (provider == Provider::SQLServer && odbc.mode != OdbcEncryption::Mode::No)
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
        if (provider == Provider::MySqlOdbc)
            text = QStringLiteral("ไม่ได้ขอให้ไดรเวอร์เข้ารหัส (MySQL ODBC)");
        else if (odbc.mode == Mode::No)
            text = QStringLiteral("ไม่ได้ขอให้ไดรเวอร์เข้ารหัส (ERP_ENCRYPT=no)");
        else if (odbc.mode == Mode::Yes && odbc.trustServerCertificate)
            text = QStringLiteral("ขอให้ไดรเวอร์เข้ารหัสโดยไม่ตรวจใบรับรอง (ERP_ENCRYPT=yes, ERP_TRUST_SERVER_CERTIFICATE=yes)");
        else
            text = QStringLiteral("ขอให้ไดรเวอร์เข้ารหัส (ERP_ENCRYPT=%1)").arg(QLatin1String(OdbcEncryption::modeName(odbc.mode)));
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
    useProvider(s.provider);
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
    // The session switches on its next use (MySQL: one INIT_DB); only "no database" needs a
    // new session.
    if (v.isEmpty())
        dirty_ = true;
}

bool DbConnection::isOpen() const { return session_->isOpen(); }

void DbConnection::dropLink() { session_->close(); }

void DbConnection::close()
{
    dropLink();
    inTransaction_ = false;
}

void DbConnection::failSession(const QString &what) const { fail(what, session_->errorText().trimmed(), session_->errorCode()); }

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
            if (!limit && session_->saysTimedOut(text, code))
                limit = connectTimeout_;
        } else if (reached(waitLimitS_) || session_->saysTimedOut(text, code)) {
            limit = waitLimitS_;
        }
    }
    if (limit > 0)
        throw DbTimeoutError(timeoutText(limit) + u'\n' + text, code, false);
    if (openPhase_ && session_->followsOdbcEncryption()) {
        const QString advice = odbcEncryptionAdvice(code, text, odbcEncryption_.mode != OdbcEncryption::Mode::No);
        if (!advice.isEmpty())
            throw DbError(advice + u'\n' + text, code, false);
    }
    const bool lost = isLostLinkError(provider_, code);
    throw DbError(serverErrorText(provider_, code, lost, text), code, lost);
}

QString DbConnection::serverText() const
{
    const int port = port_ > 0 ? port_ : session_->defaultPort();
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
        // A string the driver cannot honour throws here and leaves the connection to be configured again.
        session_->configure(settings());
        dirty_ = false;
    }
    if (session_->isOpen()) {
        if (session_->database() == database_)
            return;
        // A database switched while the session was open: a MySQL session switches with one
        // INIT_DB, an ODBC one closes to open with it.
        startWait(queryTimeout_);
        if (!session_->selectDatabase(database_)) {
            if (!isLostLinkError(provider_, session_->errorCode()))
                failSession(database_);
            session_->close();  // reconnected below, the database in the handshake
        } else if (session_->isOpen()) {
            endWait();
            return;
        }
    }
    // From here to the end of the session's set-up, one clock: the driver itself reads
    // after the login, and a stall there may show only later.
    startWait(std::max(connectTimeout_, queryTimeout_));
    openPhase_ = true;
    if (!session_->open(database_)) {
        // Refused before any login: nothing to repeat, never a lost link.
        if (const DbSession::Refusal r = session_->openRefusal(); !r.sentence.isEmpty()) {
            const QString text = session_->errorText(), code = session_->errorCode();
            endWait();
            if (r.timedOut)
                throw DbTimeoutError(r.sentence + u'\n' + text, code, false);
            throw DbError(r.sentence + u'\n' + text, code, false);
        }
        failSession(QStringLiteral("Cannot connect to %1").arg(server_));
    }
    endWait();
}

void DbConnection::reopenAfterLostLink()
{
    dropLink();
    ++reconnects_;
    open();
}

void DbConnection::startTransaction()
{
    if (inTransaction_)
        throw DbError(QStringLiteral("A transaction is already open on %1").arg(label_));
    open();
    startWait(queryTimeout_);
    if (!session_->startTransaction()) {
        if (isLostLinkError(provider_, session_->errorCode())) {  // nothing ran yet: a fresh link is safe
            reopenAfterLostLink();
            startWait(queryTimeout_);
            if (session_->startTransaction()) {
                endWait();
                inTransaction_ = true;
                return;
            }
        }
        failSession(QStringLiteral("Cannot start a transaction"));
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
    if (!session_->commit())
        failSession(QStringLiteral("Commit failed"));
    endWait();
}

void DbConnection::rollback()
{
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    // A rollback that cannot reach the server is done: the server drops the
    // transaction with the link. Closing makes the next use start afresh.
    if (isOpen() && !session_->rollback())
        dropLink();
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
    // A session the server ended while idle is replaced before anything is sent to it.
    if (!inTransaction_ && session_->linkLooksDead())
        reopenAfterLostLink();
    InterruptScope interrupt(*session_);
    startWait(queryTimeout_);
    if (!session_->prepare(named, decimals == Decimals::Exact))
        failSession(sql);
    endWait();
    if (work) {
        armInterrupt(*work);
        // A cancel that came before the interrupt was armed found nothing to stop.
        work->throwIfCancelled();
    }
    if (!session_->bind(values))
        failSession(sql);
    // A packet over the server's limit would be cut off by the server with the link, which
    // reads as a lost link. A small one every server takes, and nothing is asked.
    if (const qint64 bytes = session_->statementBytes(); bytes > SmallStatementBytes) {
        startWait(queryTimeout_);
        const qint64 limit = session_->packetLimit();
        endWait();
        if (work)
            work->throwIfCancelled();
        if (limit > 0 && bytes > limit)
            throw DbTooLargeError(bytes, limit, QStringLiteral("%1 (%2)").arg(serverText(), label_));
    }
    sent = true;
    startWait(queryTimeout_);
    if (!session_->execute())
        failSession(sql);
    // Where only the execution waits by the time-out, a failure among the rows is no silence.
    if (!session_->fetchWaitsForServer())
        endWait();
    Outcome out;
    if (!session_->fetch(fetch, out.table, out.affected, work))
        failSession(sql);
    endWait();
    return out;
}

void DbConnection::armInterrupt(WorkTicket &work)
{
    work.setInterrupt(session_->interrupt());
    work.setAbort(session_->abortLink());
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
        if (!e.linkLost() || inTransaction_ || !safe) {
            // A link known lost is let go, so that the next request opens a new one: Qt's ODBC
            // connection still counts itself open and would answer "Connection not open".
            if (e.linkLost() && !inTransaction_)
                dropLink();
            throw;
        }
    }
    // A link cut under a cancelled request is not opened again for it.
    if (WorkTicket *w = currentWork(); w && w->isCancelled())
        throw CancelledError();
    reopenAfterLostLink();
    bool again = false;
    try {
        return runOnce(sql, params, fetch, decimals, again);
    } catch (const DbError &e) {
        if (e.linkLost() && !inTransaction_)
            dropLink();
        throw;
    }
}

ResultTable DbConnection::select(const QString &sql, const Params &params, Decimals decimals)
{
    return run(sql, params, true, decimals).table;
}

int DbConnection::execute(const QString &sql, const Params &params)
{
    return run(sql, params, false).affected;
}

quint64 DbConnection::serverSessionId() const { return session_->isOpen() ? session_->serverSessionId() : 0; }

qint64 DbConnection::packetLimit()
{
    open();
    if (!inTransaction_ && session_->linkLooksDead())
        reopenAfterLostLink();
    startWait(queryTimeout_);
    const qint64 limit = session_->packetLimit();
    endWait();
    return limit;
}

quint64 DbConnection::lastInsertId() const { return session_->isOpen() ? session_->lastInsertId() : 0; }

QList<DbConnection::Warning> DbConnection::lastWarnings(unsigned *count)
{
    if (count)
        *count = 0;
    if (!session_->isOpen())
        return {};
    // The count came with the statement's answer (MySQL): nothing is asked when there are none.
    const unsigned n = session_->warningCount();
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

}  // namespace zel