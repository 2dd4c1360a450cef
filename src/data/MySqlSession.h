#pragma once
#include "data/NamedSql.h"
#include "data/TlsSettings.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

struct st_mysql;
struct st_mysql_res;

namespace zel {

// One MySQL/MariaDB session over the client library itself. The character set and the
// database travel in the handshake, and every statement is one COM_QUERY: the values are
// written into its text by the library's own escaping for the session's character set (which
// follows the server's NO_BACKSLASH_ESCAPES), so a statement costs one round trip.
class MySqlSession {
public:
    struct Options {
        QString host, user, password, database;
        int port = 3306;
        int connectTimeout = 15;
        int readWriteTimeout = 0;  // 0: without end
        TlsSettings tls;
    };

    MySqlSession();
    ~MySqlSession();
    MySqlSession(const MySqlSession &) = delete;
    MySqlSession &operator=(const MySqlSession &) = delete;

    // False when it failed: errorCode()/errorText() say why.
    bool open(const Options &options);
    void close();
    bool isOpen() const { return mysql_ != nullptr; }

    // Switches the current database of the open session (one INIT_DB).
    bool selectDatabase(const QString &database);
    QString database() const { return database_; }

    // The statement's text with each parameter's value written in, as its bound form would
    // have typed it: NULL, numbers, DATE/TIME/TIMESTAMP literals, X'..' for bytes, escaped
    // quoted text for the rest. Throws DbError for a value no statement can carry.
    QByteArray compose(const NamedSql &sql, const QList<QVariant> &values) const;

    // Sends a statement and reads its answer up to the first row.
    bool query(const QByteArray &statement);
    // After query(): whether it gives rows; the rows affected otherwise.
    bool hasRows() const;
    qint64 affectedRows() const;
    // Reads the further results a procedure call gives, so that the session can go on;
    // false when one of them failed.
    bool skipMoreResults();

    // After a failed open(): the Thai sentence saying which TLS check refused the link and
    // which setting decides it (empty when TLS was not the reason); errorText() has the detail.
    QString tlsRefusal() const { return tlsRefusal_; }
    // The refusal is the server not answering the TLS handshake in time.
    bool tlsTimedOut() const { return tlsTimedOut_; }
    // The open session's link, as the library knows it (no round trip).
    LinkState linkState() const;

    unsigned errorCode() const;
    // The warnings the last statement's answer counted.
    unsigned warningCount() const;
    QString errorText() const;
    quint64 threadId() const;
    // The first AUTO_INCREMENT value the last INSERT gave (0: none).
    quint64 insertId() const;
    // An idle session's server has nothing to say; data or an end waiting on the socket means
    // it ended the session (a KILL, its idle time-out, a restart): found without a round trip.
    bool linkLooksDead() const;
    // The session's socket, for cutting the link from another thread.
    qintptr socket() const;

    st_mysql *handle() const { return mysql_; }

private:
    bool setUpTls(const Options &o);
    void refuseTls(const QString &sentence, const QString &detail, bool timedOut = false);
    void explainTlsFailure(const Options &o);

    st_mysql *mysql_ = nullptr;
    QString database_, host_;
    QString peer_;  // the server's address, found once the session is open
    QString tlsRefusal_, ownError_;
    bool tlsTimedOut_ = false;
    bool connected_ = false;  // the handshake succeeded: later TLS errors are a broken link
};

// The rows of the statement just sent, read as they arrive (the session serves nothing else
// until they are all read or this ends). Values come as the program's Qt types by the column's
// MySQL type, as Qt's own driver types them.
class MySqlRows {
public:
    // exactNumbers: DECIMAL, FLOAT and DOUBLE as the server's decimal text, not as doubles.
    MySqlRows(MySqlSession &session, bool exactNumbers);
    ~MySqlRows();
    MySqlRows(const MySqlRows &) = delete;
    MySqlRows &operator=(const MySqlRows &) = delete;

    bool valid() const { return result_ != nullptr; }
    int columnCount() const { return int(names_.size()); }
    const QString &name(int i) const { return names_[i]; }
    QMetaType type(int i) const { return types_[i]; }

    // The next row; false at the end or on a failure (the session's error says which).
    bool next();
    QVariant value(int i) const;

private:
    st_mysql_res *result_ = nullptr;
    bool exact_;
    QList<QString> names_;
    QList<QMetaType> types_;
    char **row_ = nullptr;
    unsigned long *lengths_ = nullptr;
};

}  // namespace zel
