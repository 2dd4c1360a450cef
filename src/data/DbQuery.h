#pragma once
#include "data/DbConnection.h"
#include "data/ResultTable.h"

namespace zel {

// A query or statement with its text, named parameters and fetched rows,
// run on a connection that can be switched between runs.
class DbQuery {
public:
    explicit DbQuery(DbConnection *connection = nullptr, const QString &sql = {})
        : connection_(connection), sql_(sql) {}

    DbConnection *connection() const { return connection_; }
    void setConnection(DbConnection *c) { connection_ = c; }

    const QString &sql() const { return sql_; }
    void setSQL(const QString &sql) { sql_ = sql; }

    // Names compare without regard to case.
    void setParam(const QString &name, const QVariant &value) { params_.insert(name.toLower(), value); }
    QVariant param(const QString &name) const { return params_.value(name.toLower()); }
    void clearParams() { params_.clear(); }
    const Params &params() const { return params_; }

    // Runs the text and keeps its rows.
    void open();
    // Runs the text as a statement; gives the rows it touched.
    int execSQL();
    void close()
    {
        result_ = {};
        active_ = false;
    }
    bool isActive() const { return active_; }
    const ResultTable &result() const { return result_; }

private:
    DbConnection &conn() const;
    DbConnection *connection_;
    QString sql_;
    Params params_;
    ResultTable result_;
    bool active_ = false;
};

}  // namespace zel
