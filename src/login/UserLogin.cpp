/*
 * Decides whether a typed user name and password may log in. login() reads the three profiles, has
 * QryUser() fetch the rows for that name, then lets matchingRow() compare passwords locally. Only
 * a match fills the module's username and fullname and writes the access log.
 */
#include "login/UserLogin.h"

#include "data/DBM.h"
#include "data/Secrets.h"
#include "data/SqlText.h"

namespace zel {

ResultTable UserLogin::QryUser(DbConnection &zel, const QString &user) const
{
    static const QString statement = sqlText(QStringLiteral(":/login/sql/QryUser.sql"));
    return zel.select(statement, {{QStringLiteral("usx"), user}});
}

int UserLogin::matchingRow(const ResultTable &users, const QString &password)
{
    QByteArray typed = password.toUtf8();
    int found = -1;
    // Without a password column the loop never runs, and -1 refuses the login.
    const int column = users.columnIndex(QStringLiteral("password"));
    // Every row is compared, so the time says nothing about which row matched.
    for (int r = 0; column >= 0 && r < users.rowCount(); ++r) {
        const QVariant stored = users.value(r, column);
        if (stored.isNull())
            continue;
        QByteArray bytes = stored.toString().toUtf8();
        // sameSecret() stands first so it still runs after a match; with rows 1 and 3 matching,
        // found stays 1.
        if (sameSecret(bytes, typed) && found < 0)
            found = r;
        wipeSecret(bytes);
    }
    wipeSecret(typed);
    return found;
}

namespace {
// However the login ends.
struct WipeOnExit {
    QString &secret;
    ~WipeOnExit() { wipeSecret(secret); }
};
}

bool UserLogin::login(TDBModule &module, const QString &user, QString password) const
{
    // Declared before the profile reads, so an exception from them or the query wipes the password
    // too.
    const WipeOnExit wipe{password};
    module.Read_INIFile();
    module.Read_DovelINIFile();
    module.Read_TarnbeckINIFile();
    const ResultTable found = QryUser(module.ZelConn, user);
    const int row = matchingRow(found, password);
    if (row < 0)
        return false;
    module.username = found.text(row, QStringLiteral("username"));
    module.fullname = found.text(row, QStringLiteral("fullname"));
    module.Access_log(QStringLiteral("Login"));
    return true;
}

}  // namespace zel
