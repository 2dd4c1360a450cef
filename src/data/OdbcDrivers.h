#pragma once
#include <QString>
#include <QStringList>

namespace zel {

// The ODBC drivers the driver manager knows (SQLDrivers), by name.
QStringList installedOdbcDrivers();
// Whether name is one of them, without regard to case (as the driver manager looks it up).
bool odbcDriverInstalled(const QString &name);

}  // namespace zel
