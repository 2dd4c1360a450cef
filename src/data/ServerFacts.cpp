#include "data/ServerFacts.h"

namespace zel {

MySqlServerFacts mySqlServerFacts(DbConnection &conn, const QStringList &tables)
{
    // One statement: the packet limit on every row, one row per table found.
    QString in;
    Params params;
    for (int i = 0; i < tables.size(); ++i) {
        const QString name = QStringLiteral("t%1").arg(i);
        in += (i ? QStringLiteral(", :") : QStringLiteral(":")) + name;
        params.insert(name, tables[i]);
    }
    const QString sql = QStringLiteral("SELECT @@max_allowed_packet AS max_packet, t.TABLE_NAME AS table_name, t.ENGINE AS engine "
                                       "FROM (SELECT 1 AS one) x LEFT JOIN information_schema.TABLES t "
                                       "ON t.TABLE_SCHEMA = DATABASE() AND t.TABLE_NAME IN (%1)")
                            .arg(in.isEmpty() ? QStringLiteral("NULL") : in);
    const ResultTable r = conn.select(sql, params);
    MySqlServerFacts facts;
    for (int i = 0; i < r.rowCount(); ++i) {
        facts.maxAllowedPacket = r.value(i, QStringLiteral("max_packet")).toLongLong();
        const QString table = r.text(i, QStringLiteral("table_name"));
        if (!table.isEmpty())
            facts.engines.insert(table.toLower(), r.text(i, QStringLiteral("engine")));
    }
    return facts;
}

bool isTransactionalEngine(const QString &engine)
{
    static const QStringList transactional{QStringLiteral("InnoDB"), QStringLiteral("XtraDB"),
                                           QStringLiteral("RocksDB"), QStringLiteral("TokuDB")};
    return transactional.contains(engine, Qt::CaseInsensitive);
}

}  // namespace zel
