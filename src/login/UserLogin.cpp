#include "login/UserLogin.h"

#include "data/DBM.h"
#include "data/SqlText.h"

namespace zel {

UserLogin::UserLogin() : QryUser(nullptr, sqlText(QStringLiteral(":/login/sql/QryUser.sql"))) {}

bool UserLogin::login(TDBModule &module, const QString &user, const QString &password)
{
    module.Read_INIFile();
    module.Read_DovelINIFile();
    module.Read_TarnbeckINIFile();
    QryUser.setConnection(&module.ZelConn);
    QryUser.setParam(QStringLiteral("usx"), user);
    QryUser.setParam(QStringLiteral("pdx"), password);
    QryUser.open();
    if (QryUser.result().isEmpty())
        return false;
    module.username = QryUser.result().text(0, QStringLiteral("username"));
    module.fullname = QryUser.result().text(0, QStringLiteral("fullname"));
    module.Access_log(QStringLiteral("Login"));
    return true;
}

} // namespace zel
