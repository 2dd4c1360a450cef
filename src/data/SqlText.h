#pragma once
#include "data/DbConnection.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zel {

// A statement text compiled in as a resource, e.g. ":/data/sql/Access_log.sql".
QString sqlText(const QString &resource);

// A statement with "in (:name)" for a list of values: the placeholder becomes
// ":name_0, :name_1, ..." and those parameters are added to params. The list must not be
// empty (an empty "in ()" is no SQL).
QString withList(const QString &sql, const QString &name, const QStringList &values, Params &params);

// Values cut into runs of at most `most`: a statement takes only so many parameters
// (SQL Server 2,100).
QList<QStringList> inRuns(const QStringList &values, int most);

}  // namespace zel
