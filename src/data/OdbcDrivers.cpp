/*
 * Walks the ODBC driver manager's enumeration to collect driver names, and answers a name query by
 * building a fresh list and searching it.
 */
#include "data/OdbcDrivers.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <vector>

namespace zel {

QStringList installedOdbcDrivers()
{
    QStringList names;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return names;
    // The environment must declare its ODBC version before the first SQLDriversW call, which
    // otherwise fails as out of sequence.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    std::vector<SQLWCHAR> name(512), attrs(4096);
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLSMALLINT nameLen = 0, attrsLen = 0;
        const SQLRETURN r = SQLDriversW(env, direction, name.data(), SQLSMALLINT(name.size()), &nameLen, attrs.data(),
                                        SQLSMALLINT(attrs.size()), &attrsLen);
        if (!SQL_SUCCEEDED(r))
            break;
        // nameLen gives the full length even when the name was cut to fit, so at most 511
        // characters are read from the 512.
        names << QString::fromUtf16(reinterpret_cast<const char16_t *>(name.data()), qMin<qsizetype>(nameLen, name.size() - 1));
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}

bool odbcDriverInstalled(const QString &name)
{
    return installedOdbcDrivers().contains(name.trimmed(), Qt::CaseInsensitive);
}

}  // namespace zel
