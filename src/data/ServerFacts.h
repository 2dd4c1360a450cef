#pragma once
#include "data/DbConnection.h"

#include <QMap>
#include <QStringList>

namespace zel {

// What a MySQL server holds, asked in one round trip.
struct MySqlServerFacts {
    QMap<QString, QString> engines;  // lower-cased table name -> storage engine; absent when the table is missing
};

// Reads the storage engine of the given tables of the current database.
MySqlServerFacts mySqlServerFacts(DbConnection &conn, const QStringList &tables);

// Engines whose tables take part in a transaction (rolled back with it).
bool isTransactionalEngine(const QString &engine);

}  // namespace zel
