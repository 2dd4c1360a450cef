#pragma once
#include "data/ConnectionSettings.h"
#include "data/NamedSql.h"
#include "data/ResultTable.h"
#include "data/Work.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace zel {

// What differs between the providers' sessions: their library's calls and words. The policy
// both follow (opening on demand, the wait clock and what a failure means, repeating after a
// lost link, transactions, the commit fence, arming a cancel) is DbConnection's. A failed call
// answers false and leaves errorCode()/errorText() to say why.
class DbSession {
public:
    virtual ~DbSession() = default;

    // The settings the next open() takes. Throws DbError, before anything is sent, when the
    // driver cannot honour them.
    virtual void configure(const ConnectionSettings &s) = 0;
    // Opens the link in database (which a switch may have made another than the settings')
    // and sets the session up (character set and the like).
    virtual bool open(const QString &database) = 0;
    // Drops the link (from the session's own thread), keeping the settings.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Why a failed open() was refused before any login, in a sentence of its own, and whether
    // the refusal is the server not answering in time; empty when the server's error says it.
    struct Refusal {
        QString sentence;
        bool timedOut = false;
    };
    virtual Refusal openRefusal() const { return {}; }

    // The database the open session works in, and a switch to another: true once the session
    // has it, or once it is closed to open in it (ODBC); false with the error otherwise.
    virtual QString database() const = 0;
    virtual bool selectDatabase(const QString &database) = 0;

    // One statement, in steps: prepare() may ask the server; bind() takes its values;
    // execute() sends it and waits for its answer; fetch() reads the answer: its rows into
    // table when rows is set, the rows it touched otherwise. endStatement() lets the statement
    // go, also when a step failed or threw.
    virtual bool prepare(const NamedSql &sql, bool exactDecimals) = 0;
    virtual bool bind(const QList<QVariant> &values) = 0;
    virtual bool execute() = 0;
    // After bind(): the bytes the statement takes as one packet to the server (0: not known).
    virtual qint64 statementBytes() const { return 0; }
    // The most one packet may take on the open session (0: not known); asks the server at
    // most once per session.
    virtual qint64 packetLimit() { return 0; }
    virtual bool fetch(bool rows, ResultTable &table, int &affected, WorkTicket *work) = 0;
    // The rows of an answer come from the server while they are fetched, so the statement's
    // time-out bounds their fetch too; otherwise it bounds the execution only.
    virtual bool fetchWaitsForServer() const = 0;
    // How a cancel stops the statement once prepared, run on a thread of its own (empty: nothing
    // reaches it), and how the link under it is cut there when a cancel cannot reach the
    // server (empty: none).
    virtual WorkTicket::Interrupt interrupt() = 0;
    virtual WorkTicket::Interrupt abortLink() = 0;
    // interruptOverdue: a cancel's interrupt was still under way when the statement's reach
    // ended; what the session sends next must not be what it ends.
    virtual void endStatement(bool interruptOverdue) = 0;

    virtual bool startTransaction() = 0;
    virtual bool commit() = 0;
    virtual bool rollback() = 0;

    // The last failure: the native code (an error number, or an SQLSTATE where none is given)
    // and the library's text.
    virtual QString errorCode() const = 0;
    virtual QString errorText() const = 0;
    // Whether a failure's words say the library's own wait ran out.
    virtual bool saysTimedOut(const QString &text, const QString &code) const = 0;

    // A session the server ended while idle, found without a round trip (false: not known).
    virtual bool linkLooksDead() const = 0;
    // The open link as the library knows it (no round trip); none where the driver does not say.
    virtual std::optional<LinkState> linkState() const = 0;
    // The warnings the last statement's answer counted.
    virtual unsigned warningCount() const = 0;
    // The server's number of the open session (MySQL's thread id, what KILL names); 0 where
    // none is open or the driver does not say.
    virtual quint64 serverSessionId() const = 0;
    // The first AUTO_INCREMENT value the last INSERT gave (MySQL); 0 where none or not known.
    virtual quint64 lastInsertId() const = 0;
    // The port the server listens on when the settings give none.
    virtual int defaultPort() const = 0;
    // The link is encrypted as ERP_ENCRYPT and ERP_TRUST_SERVER_CERTIFICATE say, so a refused
    // open gets the advice about them.
    virtual bool followsOdbcEncryption() const = 0;
};

// MariaDB Connector/C's words for ETIMEDOUT, under the MySQL session and Connector/ODBC alike
// (over TLS the same time-out reads as the TLS layer's failed read).
bool connectorSaysTimedOut(const QString &text);

}  // namespace zel
