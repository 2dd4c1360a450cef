#include "login/UserLogin.h"

#include "data/DBM.h"
#include "data/SqlText.h"

namespace zel {

ResultTable UserLogin::QryUser(DbConnection &zel, const QString &user, const QString &password) const
{
    static const QString statement = sqlText(QStringLiteral(":/login/sql/QryUser.sql"));
    return zel.select(statement, {{QStringLiteral("usx"), user}, {QStringLiteral("pdx"), password}});
}

bool UserLogin::login(TDBModule &module, const QString &user, const QString &password) const
{
    module.Read_INIFile();
    module.Read_DovelINIFile();
    module.Read_TarnbeckINIFile();
    const ResultTable found = QryUser(module.ZelConn, user, password);
    if (found.isEmpty())
        return false;
    module.username = found.text(0, QStringLiteral("username"));
    module.fullname = found.text(0, QStringLiteral("fullname"));
    module.Access_log(QStringLiteral("Login"));
    return true;
}

} // namespace zel
