#pragma once
#include "data/DbConnection.h"
#include "data/ResultTable.h"

namespace zel {

class TDBModule;

// The login's own steps, without the dialog: apply the three profiles, look the
// user up, and on a match remember who logged in and write the access log.
// QryUser compares the password byte for byte (a case-, accent- or tone-mark-blind
// collation must not open another password's account); the user name keeps the
// table's collation.
class UserLogin {
public:
    // The rows of users that match the user name and password.
    ResultTable QryUser(DbConnection &zel, const QString &user, const QString &password) const;

    // True when the user name and password match a row of users. Errors of the
    // profiles and of the query go to the caller; a failed access-log entry does not.
    bool login(TDBModule &module, const QString &user, const QString &password) const;
};

} // namespace zel
