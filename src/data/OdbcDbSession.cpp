#include "data/OdbcDbSession.h"

#include "data/FetchRows.h"
#include "data/OdbcConnectionString.h"
#include "data/OdbcDrivers.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVarLengthArray>

#include <algorithm>
#include <mutex>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

namespace zel {

// An ODBC statement a cancel may reach only while it lives.
struct OdbcStatement {
    std::mutex lock;
    SQLHANDLE handle = nullptr;
    // Only while it executes: Connector/ODBC's SQLCancel on a statement that is not executing
    // closes its cursor (ODBC 2's rule), under a fetch running on the worker. A fetch ends at
    // a cancel by itself.
    bool executing = false;
};

// The values of one ODBC statement, bound by the rules of SQLBindParameter: a text's length
// in bytes without a terminator, its column size in characters. Qt's own binding (6.4) counts
// the terminator into the length, so a driver that honours the length sends "A1\0" for "A1".
// The buffers live until the statement has run.
class OdbcParams {
public:
    // False with the driver's diagnostics in error() when a value cannot be bound.
    bool bind(SQLHANDLE stmt, const QList<QVariant> &values)
    {
        buffers_.resize(values.size());
        lengths_.resize(values.size());
        for (qsizetype i = 0; i < values.size(); ++i)
            if (!SQL_SUCCEEDED(bindOne(stmt, SQLUSMALLINT(i + 1), values[i], buffers_[i], lengths_[i])))
                return false;
        return true;
    }

private:
    template <class T>
    static SQLPOINTER store(QByteArray &buf, const T &v)
    {
        buf = QByteArray(reinterpret_cast<const char *>(&v), sizeof v);
        return buf.data();
    }
    static SQLRETURN bindOne(SQLHANDLE stmt, SQLUSMALLINT n, const QVariant &v, QByteArray &buf, SQLLEN &len)
    {
        const auto bindAs = [&](SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits, SQLPOINTER data,
                                SQLLEN bufLen) {
            return SQLBindParameter(stmt, n, SQL_PARAM_INPUT, cType, sqlType, size, digits, data, bufLen, &len);
        };
        if (!v.isValid() || v.isNull()) {
            len = SQL_NULL_DATA;
            return bindAs(SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0);
        }
        len = 0;
        switch (v.typeId()) {
        case QMetaType::Bool:
            return bindAs(SQL_C_BIT, SQL_BIT, 1, 0, store(buf, SQLCHAR(v.toBool() ? 1 : 0)), 0);
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::LongLong:
            return bindAs(SQL_C_SBIGINT, SQL_BIGINT, 19, 0, store(buf, SQLBIGINT(v.toLongLong())), 0);
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            return bindAs(SQL_C_UBIGINT, SQL_BIGINT, 20, 0, store(buf, SQLUBIGINT(v.toULongLong())), 0);
        case QMetaType::Float:
        case QMetaType::Double:
            return bindAs(SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, store(buf, v.toDouble()), 0);
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            const SQL_DATE_STRUCT ds{SQLSMALLINT(d.year()), SQLUSMALLINT(d.month()), SQLUSMALLINT(d.day())};
            return bindAs(SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, store(buf, ds), 0);
        }
        case QMetaType::QTime: {
            const QTime t = v.toTime();
            const SQL_TIME_STRUCT ts{SQLUSMALLINT(t.hour()), SQLUSMALLINT(t.minute()), SQLUSMALLINT(t.second())};
            return bindAs(SQL_C_TYPE_TIME, SQL_TYPE_TIME, 8, 0, store(buf, ts), 0);
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            const QDate d = dt.date();
            const QTime t = dt.time();
            const SQL_TIMESTAMP_STRUCT ts{SQLSMALLINT(d.year()), SQLUSMALLINT(d.month()), SQLUSMALLINT(d.day()),
                                          SQLUSMALLINT(t.hour()), SQLUSMALLINT(t.minute()), SQLUSMALLINT(t.second()),
                                          SQLUINTEGER(t.msec()) * 1000000u};
            // yyyy-mm-dd hh:mm:ss.fff: milliseconds, what DATETIME(3) and SQL Server's datetime hold.
            return bindAs(SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, store(buf, ts), 0);
        }
        case QMetaType::QByteArray:
            buf = v.toByteArray();
            len = buf.size();
            return bindAs(SQL_C_BINARY, buf.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY, SQLULEN(std::max<qsizetype>(buf.size(), 1)),
                          0, buf.data(), buf.size());
        default:
            break;
        }
        const QString text = v.toString();
        static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
        buf = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * qsizetype(sizeof(SQLWCHAR)));
        len = buf.size();
        // Past 4,000 characters NVARCHAR(n) ends; the long type carries any length.
        return bindAs(SQL_C_WCHAR, text.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR,
                      SQLULEN(std::max<qsizetype>(text.size(), 1)), 0, buf.data(), buf.size());
    }

    QList<QByteArray> buffers_;
    QList<SQLLEN> lengths_;  // a stable place for each length: the driver reads it at SQLExecute
};

namespace {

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

// The driver's diagnostics of a statement: its text, and its native code (SQLSTATE when none).
std::pair<QString, QString> odbcDiagnostics(SQLHANDLE stmt)
{
    SQLWCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER native = 0;
    QVarLengthArray<SQLWCHAR, 512> message(SQL_MAX_MESSAGE_LENGTH);
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRecW(SQL_HANDLE_STMT, stmt, 1, state, &native, message.data(), SQLSMALLINT(message.size()), &length)))
        return {};
    const auto text = [](const SQLWCHAR *p, qsizetype n) { return QString::fromUtf16(reinterpret_cast<const char16_t *>(p), n); };
    return {text(message.data(), std::min<qsizetype>(length, message.size() - 1)),
            native ? QString::number(native) : text(state, SQL_SQLSTATE_SIZE)};
}

// A query's columns and rows, as fetchRows reads them.
// A cancel ends the fetch here, between rows: SQLCancel reaches only an executing statement.
struct QtRows {
    QSqlQuery &q;
    const WorkTicket *work = nullptr;
    QSqlRecord rec = q.record();
    int columnCount() const { return rec.count(); }
    QString name(int i) const { return rec.fieldName(i); }
    QMetaType type(int i) const { return rec.field(i).metaType(); }
    bool next()
    {
        if (work)
            work->throwIfCancelled();
        return q.next();
    }
    QVariant value(int i) const { return q.value(i); }
};

}  // namespace

OdbcDbSession::OdbcDbSession(Provider provider, const QString &name) : provider_(provider), name_(name) {}

OdbcDbSession::~OdbcDbSession()
{
    endStatement(false);
    close();
    // Only a session Qt knows touches its registry: a MySQL one may end after it (a cancel's
    // KILL QUERY finishing as the program exits).
    if (qtRegistered_ && QSqlDatabase::contains(name_))
        QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase OdbcDbSession::db() const { return QSqlDatabase::database(name_, false); }

void OdbcDbSession::configure(const ConnectionSettings &s)
{
    // A string the driver cannot honour throws here and leaves the session to be configured again.
    const QString cs = odbcConnectionString(s);
    settings_ = s;
    const QString driver = QStringLiteral("QODBC");
    if (QSqlDatabase::contains(name_) && db().driverName() != driver)
        QSqlDatabase::removeDatabase(name_);
    QSqlDatabase d = QSqlDatabase::contains(name_) ? db() : QSqlDatabase::addDatabase(driver, name_);
    qtRegistered_ = true;
    d.setDatabaseName(cs);
    d.setUserName(QString());
    d.setPassword(QString());
    QString options = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(s.connectTimeout);
    // Requests on the connection other than statements; statements get theirs in prepare().
    // Connector/ODBC takes its read and write time-outs in the connection string instead.
    if (s.queryTimeout > 0 && provider_ == Provider::SQLServer)
        options += QStringLiteral(";SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(s.queryTimeout);
    d.setConnectOptions(options);
}

bool OdbcDbSession::open(const QString &database)
{
    if (database != settings_.database) {
        ConnectionSettings s = settings_;
        s.database = database;
        configure(s);
    } else if (!QSqlDatabase::contains(name_)) {
        configure(settings_);
    }
    QSqlDatabase d = db();
#ifdef Q_OS_WIN
    // Windows' driver manager answers a missing driver with "data source name not found".
    if (!odbcDriverInstalled(settings_.odbcDriver))
        throw DbError(QStringLiteral("ไม่พบ ODBC driver \"%1\" ในเครื่องนี้ กรุณาติดตั้งก่อน "
                                     "(the ODBC driver \"%1\" is not installed; Settings.ini: ERP_ODBC_DRIVER)")
                          .arg(settings_.odbcDriver));
#endif
    if (!d.open())
        return failed(d.lastError());
    // T-SQL's double quotes as string delimiters, as the statements are written; a MySQL
    // server reads them so already.
    if (provider_ != Provider::SQLServer)
        return true;
    const QString init = QStringLiteral("SET QUOTED_IDENTIFIER OFF");
    QSqlQuery q(d);
    if (q.exec(init))
        return true;
    const QSqlError e = q.lastError();
    d.close();
    const QString text = e.text().trimmed();
    return failed(e.nativeErrorCode(), text.isEmpty() ? init : text);
}

void OdbcDbSession::close()
{
    if (!qtRegistered_ || !QSqlDatabase::contains(name_))
        return;
    QSqlDatabase d = db();
    if (d.isOpen())
        d.close();
}

bool OdbcDbSession::isOpen() const { return qtRegistered_ && QSqlDatabase::contains(name_) && db().isOpen(); }

bool OdbcDbSession::selectDatabase(const QString &)
{
    // The database is part of the connection string: the session opens anew in it.
    close();
    return true;
}

bool OdbcDbSession::prepare(const NamedSql &sql, bool exactDecimals)
{
    query_ = std::make_unique<QSqlQuery>(db());
    query_->setForwardOnly(true);
    if (exactDecimals)
        query_->setNumericalPrecisionPolicy(QSql::HighPrecision);
    // Qt looks for ":name" placeholders of its own, in comments too, and at exec() binds a NULL
    // over the value at each one it found: it is given the text without comments.
    // A failed prepare means the statement never ran: repeating it is always safe.
    if (!query_->prepare(parseNamedSql(sql.positional, Comments::Drop).positional))
        return failed(query_->lastError());
    if (!query_->boundValues().isEmpty())
        throw DbError(QStringLiteral("%1: Qt reads a placeholder of its own in the statement\n%2").arg(name_, sql.positional));
    // Qt's ODBC driver has no per-statement time-out; its result hands out the statement.
    if (settings_.queryTimeout > 0)
        if (SQLHANDLE stmt = odbcHandle(*query_))
            SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(settings_.queryTimeout)), 0);
    return true;
}

bool OdbcDbSession::bind(const QList<QVariant> &values)
{
    // Bound here, not through Qt: its exec() then binds nothing and executes these.
    if (values.isEmpty())
        return true;
    params_ = std::make_unique<OdbcParams>();
    SQLHANDLE stmt = odbcHandle(*query_);
    if (!stmt)
        throw DbError(QStringLiteral("%1: no ODBC statement to bind the values to").arg(name_));
    if (params_->bind(stmt, values))
        return true;
    const auto [text, code] = odbcDiagnostics(stmt);
    return failed(code, text);
}

bool OdbcDbSession::execute()
{
    setExecuting(true);
    const bool ok = query_->exec();
    setExecuting(false);
    return ok || failed(query_->lastError());
}

void OdbcDbSession::setExecuting(bool executing)
{
    if (cancelReach_) {
        std::lock_guard guard(cancelReach_->lock);
        cancelReach_->executing = executing;
    }
}

bool OdbcDbSession::fetch(bool rows, ResultTable &table, int &affected, WorkTicket *work)
{
    if (!rows || !query_->isSelect()) {
        affected = query_->numRowsAffected();
        return true;
    }
    QtRows answer{*query_, work};
    fetchRows(answer, table, work);
    return !query_->lastError().isValid() || failed(query_->lastError());
}

WorkTicket::Interrupt OdbcDbSession::interrupt()
{
    auto stmt = std::make_shared<OdbcStatement>();
    stmt->handle = odbcHandle(*query_);
    if (!stmt->handle)
        return {};
    cancelReach_ = stmt;
    return [stmt] {
        std::lock_guard guard(stmt->lock);
        if (stmt->handle && stmt->executing)
            SQLCancel(stmt->handle);
    };
}

void OdbcDbSession::endStatement(bool)
{
    // An SQLCancel holds the statement's lock while it runs: waiting for the lock is its
    // fence, and the handle never outlives its statement.
    if (cancelReach_) {
        std::lock_guard guard(cancelReach_->lock);
        cancelReach_->handle = nullptr;
    }
    cancelReach_.reset();
    params_.reset();
    query_.reset();
}

bool OdbcDbSession::startTransaction()
{
    QSqlDatabase d = db();
    return d.transaction() || failed(d.lastError());
}

bool OdbcDbSession::commit()
{
    QSqlDatabase d = db();
    return d.commit() || failed(d.lastError());
}

bool OdbcDbSession::rollback()
{
    QSqlDatabase d = db();
    return d.rollback() || failed(d.lastError());
}

bool OdbcDbSession::saysTimedOut(const QString &text, const QString &code) const
{
    // MySQL's ODBC driver is Connector/C underneath, and says so in its words.
    if (provider_ != Provider::SQLServer && connectorSaysTimedOut(text))
        return true;
    return code.contains(QStringLiteral("HYT00")) || code.contains(QStringLiteral("HYT01"));
}

int OdbcDbSession::defaultPort() const { return provider_ == Provider::SQLServer ? 1433 : 3306; }

bool OdbcDbSession::followsOdbcEncryption() const { return provider_ == Provider::SQLServer; }

bool OdbcDbSession::failed(const QSqlError &e) { return failed(e.nativeErrorCode(), e.text()); }

bool OdbcDbSession::failed(const QString &code, const QString &text)
{
    errorCode_ = code;
    errorText_ = text;
    return false;
}

}  // namespace zel
