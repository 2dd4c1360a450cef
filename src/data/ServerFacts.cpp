/*
 * Looks up the storage engines of a set of tables with a single information_schema query, and
 * tells whether an engine name belongs to a transactional engine. Lookups in the returned map need
 * a lower-cased table name; engine names keep the server's spelling, because the engine test
 * ignores case.
 */
#include "data/ServerFacts.h"

namespace zel {

MySqlServerFacts mySqlServerFacts(DbConnection &conn, const QStringList &tables)
{
    MySqlServerFacts facts;
    // With no tables the text would end in "IN ()", which is no SQL, so the connection is left
    // alone.
    if (tables.isEmpty())
        return facts;
    // One statement, one row per table found.
    QString in;
    Params params;
    for (int i = 0; i < tables.size(); ++i) {
        // Names go in as parameters, not as SQL text: two tables give "IN (:t0, :t1)".
        const QString name = QStringLiteral("t%1").arg(i);
        in += (i ? QStringLiteral(", :") : QStringLiteral(":")) + name;
        params.insert(name, tables[i]);
    }
    const QString sql = QStringLiteral("SELECT TABLE_NAME AS table_name, ENGINE AS engine FROM information_schema.TABLES "
                                       "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME IN (%1)")
                            .arg(in);
    const ResultTable r = conn.select(sql, params);
    for (int i = 0; i < r.rowCount(); ++i)
        facts.engines.insert(r.text(i, QStringLiteral("table_name")).toLower(), r.text(i, QStringLiteral("engine")));
    return facts;
}

bool isTransactionalEngine(const QString &engine)
{
    static const QStringList transactional{QStringLiteral("InnoDB"), QStringLiteral("XtraDB"),
                                           QStringLiteral("RocksDB"), QStringLiteral("TokuDB")};
    return transactional.contains(engine, Qt::CaseInsensitive);
}

}  // namespace zel
