#pragma once
#include "base/Errors.h"
#include "data/ConnectionSettings.h"
#include "data/ResultTable.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

namespace zel {

class DbSession;
class WorkTicket;

// The server did not answer within the connection's time-out. Never a lost link:
// nothing repeats it.
class DbTimeoutError : public DbError {
public:
    using DbError::DbError;
};

// A statement bigger than the server takes in one packet (max_allowed_packet): refused before
// anything of it was sent, so the link and an open transaction stand. Never a lost link.
class DbTooLargeError : public DbError {
public:
    DbTooLargeError(qint64 bytes, qint64 limit, const QString &server);
    // The same, naming what was to be stored ("ใบสั่งซื้อ PO6912-0001").
    QString textFor(const QString &document) const;

private:
    static QString tail(qint64 bytes, qint64 limit, const QString &server);
    qint64 bytes_, limit_;
    QString server_;
};

QString providerName(Provider p);
// "MySQL", "SQL Server" or "MySQL ODBC", without regard to case and blanks; throws Error otherwise.
Provider providerFromName(const QString &name);

// Where a read's rows came from and how their link was protected, as the connection that read
// them knew it then (no round trip): a MySQL/MariaDB session's own cipher and version; for ODBC
// what the driver was asked for, since its session is not asked.
struct RowSource {
    Provider provider = Provider::MySQL;
    QString server, database;
    bool open = false;    // a session was open, so `link` is the one the rows came over
    LinkState link;       // MySQL/MariaDB
    OdbcEncryption odbc;  // SQL Server
    // "เข้ารหัส TLS 1.3", "ไม่เข้ารหัส", for ODBC the setting ("ขอให้ไดรเวอร์เข้ารหัส (ERP_ENCRYPT=yes)");
    // an exposed link says so. Empty when no MySQL/MariaDB session was open.
    QString linkText() const;
    // A plain link to a host outside loopback and the private addresses. For ODBC: asked for
    // no encryption, to a server given by an address that is not private (where a name leads
    // is not known).
    bool exposed() const;
};

// Parameter values by lower-cased name.
using Params = QHash<QString, QVariant>;

// One database connection over Qt SQL. It opens on demand, stays open while idle,
// and after a lost link reopens and repeats an operation once where that is safe:
// a read, or a statement the server cannot have received. Never inside a transaction.
class DbConnection {
public:
    // name: Qt's connection name, unique per thread; label: what messages call it (the name
    // when empty), the same for a worker's copy as for the window thread's connection.
    DbConnection(const QString &name, Provider provider, const QString &label = {});
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    const QString &name() const { return name_; }
    const QString &label() const { return label_; }
    Provider provider() const { return provider_; }
    void setProvider(Provider p);

    QString server() const { return server_; }
    QString database() const { return database_; }
    QString username() const { return username_; }
    QString password() const { return password_; }
    int port() const { return port_; }
    void setServer(const QString &v);
    void setDatabase(const QString &v);  // switches the current database; refused inside a transaction
    void setUsername(const QString &v);
    void setPassword(const QString &v);
    void setPort(int v);
    // Name of the ODBC driver ("FreeTDS", "ODBC Driver 18 for SQL Server"; "MariaDB Unicode"
    // for MySqlOdbc).
    void setOdbcDriver(const QString &v);
    QString odbcDriver() const { return odbcDriver_; }
    void setOdbcEncryption(const OdbcEncryption &v);
    const OdbcEncryption &odbcEncryption() const { return odbcEncryption_; }
    // Seconds to wait for the server when connecting.
    void setConnectTimeout(int seconds);
    // Seconds the server may stay silent during a statement before it fails as not
    // answering in time (0: without end). Such a failure is never repeated.
    void setQueryTimeout(int seconds);
    int queryTimeout() const { return queryTimeout_; }
    // How MySQL/MariaDB sessions protect their link; the next session takes it.
    void setTls(const TlsSettings &tls);
    const TlsSettings &tls() const { return tls_; }
    // The open MySQL/MariaDB session's link (no round trip); unencrypted when none is open.
    LinkState linkState() const;
    // Where rows read now come from, with the state of their link.
    RowSource rowSource() const;

    ConnectionSettings settings() const;
    // Takes another connection's settings; reopens on next use only where they differ.
    void applySettings(const ConnectionSettings &s);

    void open();  // throws DbError
    void close();
    bool isOpen() const;

    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return inTransaction_; }

    // How a query's DECIMAL columns come: as doubles, or exactly, as their decimal text
    // ("12345678901234.5678") for values that are written on without rounding.
    enum class Decimals {
        AsDouble,
        Exact
    };
    // Runs a query and fetches every row before returning.
    ResultTable select(const QString &sql, const Params &params = {}, Decimals decimals = Decimals::AsDouble);
    // Runs a statement; gives the number of rows it touched.
    int execute(const QString &sql, const Params &params = {});
    // The server's warnings about the last statement (MySQL; none otherwise): a value cut
    // or adjusted under IGNORE, say. The server is asked only when the client library
    // counted some; the list stops at the server's max_error_count, `count` gets them all.
    struct Warning {
        int code = 0;
        QString message;
    };
    QList<Warning> lastWarnings(unsigned *count = nullptr);
    // The server's number of the open session (MySQL: what KILL names); 0 when none is open
    // or the provider does not say.
    quint64 serverSessionId() const;
    // The bytes of one packet the server takes (MySQL's max_allowed_packet), asked once per
    // session and kept; 0 when unknown or the provider has no such limit (ODBC). Opens the
    // connection.
    qint64 packetLimit();
    // A statement of up to this many bytes every server takes: it is sent without asking the limit.
    static constexpr qint64 SmallStatementBytes = 1024;
    // The first AUTO_INCREMENT value the last INSERT gave (MySQL; 0 otherwise or when none).
    quint64 lastInsertId() const;

    // How often the link was reopened after it was lost (for tests and diagnostics).
    int reconnectCount() const { return reconnects_; }

private:
    struct Outcome;
    Outcome run(const QString &sql, const Params &params, bool fetch, Decimals decimals = Decimals::AsDouble);
    Outcome runRepeating(const QString &sql, const Params &params, bool fetch, Decimals decimals);
    Outcome runOnce(const QString &sql, const Params &params, bool fetch, Decimals decimals, bool &sent);
    // A new session when the provider is another.
    void useProvider(Provider p);
    // Drops the link to the server, keeping what the connection knows.
    void dropLink();
    // The session's last failure, as fail() tells it.
    [[noreturn]] void failSession(const QString &what) const;
    [[noreturn]] void fail(const QString &what, const QString &serverMessage, const QString &code) const;
    // Around each call that waits for the server, so that fail() can tell a silence
    // as long as the time-out from any other failure.
    void startWait(int limitSeconds);
    void endWait();
    QString serverText() const;
    QString timeoutText(int seconds) const;
    void reopenAfterLostLink();
    // While the server runs a statement for the current work: how a cancel reaches it.
    void armInterrupt(WorkTicket &work);

    QString name_;
    QString label_;
    Provider provider_;
    QString server_, database_, username_, password_, odbcDriver_ = QStringLiteral("FreeTDS");
    int port_ = 0;
    int connectTimeout_ = 15;
    int queryTimeout_ = 0;
    OdbcEncryption odbcEncryption_;
    TlsSettings tls_;
    int waitLimitS_ = 0;      // the time-out of the wait under way
    bool openPhase_ = false;  // the wait is the open and the session's set-up
    QElapsedTimer waitClock_;
    bool inTransaction_ = false;
    bool dirty_ = true;  // parameters changed since the last open
    int reconnects_ = 0;
    std::unique_ptr<DbSession> session_;  // what the provider's library does
};

}  // namespace zel
