#pragma once
#include "data/Provider.h"

#include <QString>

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

// What a user can do when the ERP's ODBC driver refused the encrypted link: the server's certificate
// not trusted, or encryption not to be had from the server or the client. One Thai sentence naming
// ERP_ENCRYPT and ERP_TRUST_SERVER_CERTIFICATE and what each gives up; empty for any other error.
// nativeCode and driverText are what Qt's ODBC driver gives (the last record's native number, the
// records' texts); encryptionRequired: the link was asked for encryption (ERP_ENCRYPT yes or strict).
QString odbcEncryptionAdvice(const QString &nativeCode, const QString &driverText, bool encryptionRequired);

// The advice for a statement the program stopped waiting for.
QString noAnswerAdvice(const QString &server, const QString &label, int seconds);

}  // namespace zel
