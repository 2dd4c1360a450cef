#pragma once
#include "data/DbSession.h"

#include <memory>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

namespace zel {

struct OdbcStatement;
class OdbcParams;

// The session of a provider reached through ODBC (SQL Server, or MySQL through its own ODBC
// driver) over Qt's QODBC: values bound by ODBC's own rules, a statement time-out of its own,
// a cancel by SQLCancel on the statement's handle.
class OdbcDbSession final : public DbSession {
public:
    // name: Qt's connection name, unique per thread.
    OdbcDbSession(Provider provider, const QString &name);
    ~OdbcDbSession() override;

    void configure(const ConnectionSettings &s) override;
    bool open(const QString &database) override;
    void close() override;
    bool isOpen() const override;

    QString database() const override { return settings_.database; }
    bool selectDatabase(const QString &database) override;

    bool prepare(const NamedSql &sql, bool exactDecimals) override;
    bool bind(const QList<QVariant> &values) override;
    bool execute() override;
    bool fetch(bool rows, ResultTable &table, int &affected, WorkTicket *work) override;
    bool fetchWaitsForServer() const override { return false; }
    WorkTicket::Interrupt interrupt() override;
    WorkTicket::Interrupt abortLink() override { return {}; }
    void endStatement(bool interruptOverdue) override;

    bool startTransaction() override;
    bool commit() override;
    bool rollback() override;

    QString errorCode() const override { return errorCode_; }
    QString errorText() const override { return errorText_; }
    bool saysTimedOut(const QString &text, const QString &code) const override;

    bool linkLooksDead() const override { return false; }
    std::optional<LinkState> linkState() const override { return {}; }
    unsigned warningCount() const override { return 0; }
    quint64 serverSessionId() const override { return 0; }
    quint64 lastInsertId() const override { return 0; }
    int defaultPort() const override;
    bool followsOdbcEncryption() const override;

private:
    QSqlDatabase db() const;
    bool failed(const QSqlError &e);
    bool failed(const QString &code, const QString &text);
    void setExecuting(bool executing);

    Provider provider_;
    QString name_;
    ConnectionSettings settings_;
    bool qtRegistered_ = false;  // Qt SQL holds a connection of this name
    std::unique_ptr<QSqlQuery> query_;
    std::unique_ptr<OdbcParams> params_;
    std::shared_ptr<OdbcStatement> cancelReach_;
    QString errorCode_, errorText_;
};

}  // namespace zel
