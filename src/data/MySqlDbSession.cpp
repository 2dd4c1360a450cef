#include "data/MySqlDbSession.h"

#include "data/FetchRows.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <windows.h>
#else
#include <sys/socket.h>
#endif

namespace zel {

namespace {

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

}  // namespace

bool MySqlDbSession::open(const QString &database)
{
    settings_.database = database;
    refusal_ = {};
    openFailure_.reset();
    // The character set and the database go in the handshake: nothing is asked after it.
    MySqlSession::Options o;
    o.host = settings_.server;
    o.user = settings_.username;
    o.password = settings_.password;
    o.database = settings_.database;
    o.port = settings_.port > 0 ? settings_.port : defaultPort();
    o.connectTimeout = settings_.connectTimeout;
    o.readWriteTimeout = settings_.queryTimeout;
    o.tls = settings_.tls;
    packetLimit_ = -1;
    if (mysql_.open(o))
        return true;
    openFailure_ = Failure{QString::number(mysql_.errorCode()), mysql_.errorText()};
    refusal_ = {mysql_.tlsRefusal(), mysql_.tlsTimedOut()};
    mysql_.close();
    return false;
}

bool MySqlDbSession::selectDatabase(const QString &database)
{
    if (!mysql_.selectDatabase(database))
        return false;
    settings_.database = database;
    return true;
}

bool MySqlDbSession::prepare(const NamedSql &sql, bool exactDecimals)
{
    sql_ = sql;
    exactDecimals_ = exactDecimals;
    return true;
}

bool MySqlDbSession::bind(const QList<QVariant> &values)
{
    // One COM_QUERY: the values written in by the library's escaping for this session.
    statement_ = mysql_.compose(sql_, values);
    return true;
}

qint64 MySqlDbSession::packetLimit()
{
    if (packetLimit_ >= 0 || !mysql_.isOpen())
        return qMax<qint64>(packetLimit_, 0);
    // Not in the handshake: read once, and kept for the session (its value is fixed at login).
    packetLimit_ = 0;
    if (mysql_.query(QByteArrayLiteral("SELECT @@max_allowed_packet")) && mysql_.hasRows()) {
        MySqlRows answer(mysql_, false);
        if (answer.valid() && answer.next())
            packetLimit_ = answer.value(0).toLongLong();
        while (answer.valid() && answer.next()) {
        }
    }
    return packetLimit_;
}

bool MySqlDbSession::fetch(bool rows, ResultTable &table, int &affected, WorkTicket *work)
{
    if (mysql_.hasRows()) {
        MySqlRows answer(mysql_, exactDecimals_);
        if (!answer.valid())
            return false;
        if (rows)
            fetchRows(answer, table, work);
        else
            while (answer.next()) {
            }
        if (mysql_.errorCode())
            return false;
    } else {
        affected = int(mysql_.affectedRows());
    }
    return mysql_.skipMoreResults();
}

WorkTicket::Interrupt MySqlDbSession::interrupt()
{
    if (const quint64 id = mysql_.threadId(); id && killQuery_)
        return [kill = killQuery_, s = settings_, id] { kill(s, id); };
    return {};
}

WorkTicket::Interrupt MySqlDbSession::abortLink()
{
    if (const qintptr fd = mysql_.socket(); fd >= 0)
        return [s = Socket(fd)] { cutLink(s); };
    return {};
}

void MySqlDbSession::endStatement(bool interruptOverdue)
{
    // A KILL QUERY names the session, not the statement: one still on its way would end
    // whatever the session ran next. Without the link it finds no later statement.
    if (interruptOverdue)
        mysql_.close();
    sql_ = {};
    statement_.clear();
}

QString MySqlDbSession::errorCode() const { return openFailure_ ? openFailure_->code : QString::number(mysql_.errorCode()); }

QString MySqlDbSession::errorText() const { return openFailure_ ? openFailure_->text : mysql_.errorText(); }

std::optional<LinkState> MySqlDbSession::linkState() const
{
    if (!mysql_.isOpen())
        return {};
    return mysql_.linkState();
}

}  // namespace zel
