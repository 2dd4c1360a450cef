#pragma once
#include "data/DbConnection.h"

namespace zel {

// What a user can do about a server error, by the server's own error number (MySQL/MariaDB
// errno, SQL Server's native number): a Thai sentence saying what happened and what to do,
// or an empty text for errors shown as the server words them.
QString serverErrorAdvice(Provider provider, const QString &nativeCode, bool linkLost);

// The text a user is shown for a server error: the advice first, then the server's own text
// on the next line; the server's text alone when there is no advice.
QString serverErrorText(Provider provider, const QString &nativeCode, bool linkLost, const QString &serverText);

// Whether the error says the link to the server is gone: MySQL/MariaDB by the numbers of the
// table the advice comes from, ODBC by SQLSTATE class 08 (a connection exception).
bool isLostLinkError(Provider provider, const QString &nativeCode);

// The advice for a statement the program stopped waiting for.
QString noAnswerAdvice(const QString &server, const QString &label, int seconds);

} // namespace zel
