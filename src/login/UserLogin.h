#pragma once
#include "data/DbConnection.h"
#include "data/ResultTable.h"

namespace zel {

class TDBModule;

// The login's own steps, without the dialog: apply the three profiles, look the
// user up, and on a match remember who logged in and write the access log.
// The typed password never goes to the server, where a statement's text reaches the
// general log and the process list: the rows of the user name come back, and the program
// compares each stored password with the typed one byte for byte (a case-, accent- or
// tone-mark-blind comparison must not open another password's account). The user name
// keeps the table's collation.
class UserLogin {
public:
    // The rows of users with that user name, in the server's order.
    ResultTable QryUser(DbConnection &zel, const QString &user) const;
    // The first of those rows whose stored password is the typed one, or -1. A NULL
    // password matches nothing.
    static int matchingRow(const ResultTable &users, const QString &password);

    // True when the user name and password match a row of users. Errors of the
    // profiles and of the query go to the caller; a failed access-log entry does not.
    // The typed password is wiped once compared.
    bool login(TDBModule &module, const QString &user, QString password) const;
};

}  // namespace zel
