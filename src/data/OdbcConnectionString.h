#pragma once
#include "data/ConnectionSettings.h"

#include <QString>

namespace zel {

// The ODBC drivers for SQL Server by the words their connection strings take.
enum class OdbcDriverKind {
    Driver18,  // Microsoft's ODBC Driver 18 and later: Encrypt=yes|no|strict
    Driver17,  // Microsoft's older drivers (17, 13, 11, Native Client): Encrypt=yes|no only
    FreeTds,   // FreeTDS: Encryption=off|request|require, no certificate check of its own
};
OdbcDriverKind odbcDriverKind(const QString &driverName);

// ODBC connection-string value: braces protect ';', '=' and blanks; '}' is doubled.
QString odbcValue(const QString &v);

// The connection string that opens s through its ODBC driver. Throws DbError, before anything
// is sent, when the driver cannot encrypt as s asks: nothing is quietly made weaker.
QString odbcConnectionString(const ConnectionSettings &s);

}  // namespace zel
