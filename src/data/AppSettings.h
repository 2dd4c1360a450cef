#pragma once
#include "data/ChatSettings.h"
#include "data/DbConnection.h"
#include "data/TlsSettings.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace zel {

// Which era dates show in: the user's system setting, or one chosen for the program.
enum class DateCalendar {
    System,
    Buddhist,
    Gregorian
};

// The name MariaDB Connector/ODBC registers under: Debian's odbc-mariadb, the Windows installer.
inline QString mariaDbOdbcDriver()
{
#ifdef Q_OS_WIN
    return QStringLiteral("MariaDB ODBC 3.1 Driver");
#else
    return QStringLiteral("MariaDB Unicode");
#endif
}

// What the profiles leave open, from the optional Settings.ini beside them
// (section [ZEL]); every key has a default, so a missing file is fine.
struct AppSettings {
    // The supplier's exchange connection, which has no profile file of its own.
    QString krServer = QStringLiteral("localhost");
    int krPort = 0;
    QString krDatabase = QStringLiteral("kr_report");
    QString krUsername = QStringLiteral("apps");
    QString krPassword;  // opened from its protected form

    // Servers the connections carry until a profile is read.
    QString zelServer = QStringLiteral("localhost");
    QString dovelServer = QStringLiteral("localhost");
    QString tarnbeckServer = QStringLiteral("localhost");

    // The two ERP profiles: SQL Server through ODBC unless set otherwise.
    Provider erpProvider = Provider::SQLServer;
#ifdef Q_OS_WIN
    QString odbcDriver = QStringLiteral("ODBC Driver 18 for SQL Server");
#else
    QString odbcDriver = QStringLiteral("FreeTDS");
#endif
    // How the ERP connections encrypt over ODBC (ERP_ENCRYPT, ERP_TRUST_SERVER_CERTIFICATE).
    OdbcEncryption erpEncryption;
    int connectTimeoutSeconds = 15;
    // How long a server may stay silent during a statement: ten minutes, which the
    // longest report on a slow ERP server still fits in.
    int queryTimeoutSeconds = 600;
    // How many parts a long ERP report splits into, each on a connection of its own, run
    // side by side; 1 runs it as one statement.
    int erpParallel = 4;
    // TLS of every MySQL/MariaDB session (EXCHANGE_TLS, EXCHANGE_TLS_CA, EXCHANGE_TLS_FINGERPRINT).
    TlsSettings exchangeTls;

    QUrl downloadUrl = QUrl(QStringLiteral("http://localhost/downloads/"));
    ChatSettings chat;  // defaults in ChatSettings.h
    DateCalendar dateCalendar = DateCalendar::System;

    // Kerrow's purchase orders: how long an order may wait for its sale order before it
    // counts as late, how often the open list reads itself again (0: never), and for how long
    // after an order's notice went an upload of it asks before announcing it again (0: never asks).
    int poAnswerHours = 24;
    int poRefreshMinutes = 5;
    int poNoticeRepeatMinutes = 10;

    // What was wrong with the file, one line each (the file, the key, its value); a
    // bad key keeps its default and the others their values.
    QStringList problems;

    static QString fileName() { return QStringLiteral("Settings.ini"); }
    // Never throws: a file that cannot be read gives the defaults and one problem.
    static AppSettings load(const QString &folder);
};

}  // namespace zel
