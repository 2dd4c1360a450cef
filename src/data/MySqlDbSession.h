#pragma once
#include "data/DbSession.h"
#include "data/MySqlSession.h"

#include <QByteArray>
#include <functional>
#include <optional>

namespace zel {

// The MySQL provider's session over the client library (MySqlSession): values written into
// the statement's text, its rows read as they arrive, a cancel by KILL QUERY.
class MySqlDbSession final : public DbSession {
public:
    // Runs KILL QUERY for a session id on a short-lived connection opened with the settings:
    // the connection that holds this session makes that one, not the session.
    using KillQuery = std::function<void(const ConnectionSettings &settings, quint64 sessionId)>;
    explicit MySqlDbSession(KillQuery killQuery) : killQuery_(std::move(killQuery)) {}

    void configure(const ConnectionSettings &s) override { settings_ = s; }
    bool open(const QString &database) override;
    void close() override { mysql_.close(); }
    bool isOpen() const override { return mysql_.isOpen(); }
    Refusal openRefusal() const override { return refusal_; }

    QString database() const override { return mysql_.database(); }
    bool selectDatabase(const QString &database) override;

    bool prepare(const NamedSql &sql, bool exactDecimals) override;
    bool bind(const QList<QVariant> &values) override;
    bool execute() override { return mysql_.query(statement_); }
    qint64 statementBytes() const override { return statement_.size() + 1; }  // COM_QUERY's own byte
    qint64 packetLimit() override;
    bool fetch(bool rows, ResultTable &table, int &affected, WorkTicket *work) override;
    bool fetchWaitsForServer() const override { return true; }
    WorkTicket::Interrupt interrupt() override;
    WorkTicket::Interrupt abortLink() override;
    void endStatement(bool interruptOverdue) override;

    bool startTransaction() override { return mysql_.query(QByteArrayLiteral("START TRANSACTION")); }
    bool commit() override { return mysql_.query(QByteArrayLiteral("COMMIT")); }
    bool rollback() override { return mysql_.query(QByteArrayLiteral("ROLLBACK")); }

    QString errorCode() const override;
    QString errorText() const override;
    bool saysTimedOut(const QString &text, const QString &) const override { return connectorSaysTimedOut(text); }

    bool linkLooksDead() const override { return mysql_.linkLooksDead(); }
    std::optional<LinkState> linkState() const override;
    unsigned warningCount() const override { return mysql_.warningCount(); }
    quint64 serverSessionId() const override { return mysql_.threadId(); }
    quint64 lastInsertId() const override { return mysql_.insertId(); }
    int defaultPort() const override { return 3306; }
    bool followsOdbcEncryption() const override { return false; }

private:
    KillQuery killQuery_;
    ConnectionSettings settings_;
    MySqlSession mysql_;
    NamedSql sql_;
    bool exactDecimals_ = false;
    QByteArray statement_;
    qint64 packetLimit_ = -1;  // of the open session; -1: not asked yet
    Refusal refusal_;
    // A failed open's error, kept past the close that follows it.
    struct Failure {
        QString code, text;
    };
    std::optional<Failure> openFailure_;
};

}  // namespace zel
