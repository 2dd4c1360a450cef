#include "data/OdbcConnectionString.h"

#include "base/Errors.h"

#include <QRegularExpression>

namespace zel {

OdbcDriverKind odbcDriverKind(const QString &driverName)
{
    if (driverName.contains(QStringLiteral("FreeTDS"), Qt::CaseInsensitive))
        return OdbcDriverKind::FreeTds;
    static const QRegularExpression numbered(QStringLiteral("ODBC Driver (\\d+) for SQL Server"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = numbered.match(driverName);
    return m.hasMatch() && m.captured(1).toInt() >= 18 ? OdbcDriverKind::Driver18 : OdbcDriverKind::Driver17;
}

QString odbcValue(const QString &v)
{
    QString out = v;
    out.replace(u'}', QStringLiteral("}}"));
    return u'{' + out + u'}';
}

namespace {

[[noreturn]] void refuseStrict(const QString &driver)
{
    throw DbError(QStringLiteral("ไดรเวอร์ \"%1\" เข้ารหัสแบบ strict (TDS 8.0) ไม่ได้ จึงไม่เชื่อมต่อ: "
                                 "ใช้ ODBC Driver 18 for SQL Server (ERP_ODBC_DRIVER) หรือตั้ง ERP_ENCRYPT=yes "
                                 "ซึ่งยังเข้ารหัสและตรวจใบรับรอง แต่การทักทายแรกกับเซิร์ฟเวอร์ไม่เข้ารหัส\n"
                                 "(the driver does not know Encrypt=strict; Settings.ini: ERP_ENCRYPT)")
                      .arg(driver));
}

// Microsoft's drivers: their own keywords; strict checks the certificate whatever
// TrustServerCertificate says, so the string does not pretend otherwise.
QString microsoftEncryption(OdbcDriverKind kind, const ConnectionSettings &s)
{
    using Mode = OdbcEncryption::Mode;
    const OdbcEncryption &e = s.odbcEncryption;
    if (e.mode == Mode::Strict) {
        if (kind != OdbcDriverKind::Driver18)
            refuseStrict(s.odbcDriver);
        return QStringLiteral("Encrypt=strict;");
    }
    const auto yesNo = [](bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); };
    return QStringLiteral("Encrypt=%1;TrustServerCertificate=%2;").arg(yesNo(e.mode == Mode::Yes), yesNo(e.trustServerCertificate));
}

// FreeTDS 1.3 takes no CA file from a connection string, so it never checks the certificate:
// encryption with a check is refused rather than done without one. "request" is Microsoft's
// Encrypt=no: the login encrypted where the server can, the data only where the server insists.
QString freeTdsEncryption(const ConnectionSettings &s)
{
    using Mode = OdbcEncryption::Mode;
    const OdbcEncryption &e = s.odbcEncryption;
    if (e.mode == Mode::Strict)
        refuseStrict(s.odbcDriver);
    if (e.mode == Mode::No)
        return QStringLiteral("Encryption=request;");
    if (!e.trustServerCertificate)
        throw DbError(QStringLiteral("FreeTDS ตรวจใบรับรองของเซิร์ฟเวอร์ ERP ไม่ได้ จึงไม่เชื่อมต่อตาม "
                                     "ERP_TRUST_SERVER_CERTIFICATE=no: ใช้ ODBC Driver 18 for SQL Server "
                                     "(ERP_ODBC_DRIVER) ซึ่งตรวจได้ หรือตั้ง ERP_TRUST_SERVER_CERTIFICATE=yes "
                                     "ซึ่งยังเข้ารหัสแต่ไม่ตรวจว่าเป็นเซิร์ฟเวอร์จริง (เสี่ยงถูกดักกลางทาง) "
                                     "หรือ ERP_ENCRYPT=no ซึ่งไม่เข้ารหัสข้อมูล\n"
                                     "(FreeTDS cannot verify the server certificate from a connection string; "
                                     "Settings.ini: ERP_TRUST_SERVER_CERTIFICATE, ERP_ENCRYPT)"));
    return QStringLiteral("Encryption=require;");
}

// Connector/ODBC's keywords: the character set and the time-outs a MySQL session puts in its
// handshake given as keywords.
QString mysqlOdbcConnectionString(const ConnectionSettings &s)
{
    // No ';' after the last pair: Connector/ODBC 3.1's wide-character entry refuses one.
    QStringList pairs{QStringLiteral("DRIVER=%1").arg(odbcValue(s.odbcDriver)),
                      QStringLiteral("SERVER=%1").arg(odbcValue(s.server)),
                      QStringLiteral("PORT=%1").arg(s.port > 0 ? s.port : 3306),
                      QStringLiteral("DATABASE=%1").arg(odbcValue(s.database)),
                      QStringLiteral("UID=%1").arg(odbcValue(s.username)),
                      QStringLiteral("PWD=%1").arg(odbcValue(s.password)),
                      QStringLiteral("CHARSET=utf8mb4"),
                      QStringLiteral("NO_PROMPT=1"),
                      QStringLiteral("CONN_TIMEOUT=%1").arg(s.connectTimeout)};
    // Connector/ODBC 3.1 takes SQL_ATTR_QUERY_TIMEOUT, set after the prepare, without ending
    // the statement: the read and write time-outs bound it, as they do a MySQL session.
    if (s.queryTimeout > 0)
        pairs << QStringLiteral("READ_TIMEOUT=%1").arg(s.queryTimeout) << QStringLiteral("WRITE_TIMEOUT=%1").arg(s.queryTimeout);
    return pairs.join(u';');
}

}  // namespace

QString odbcConnectionString(const ConnectionSettings &s)
{
    if (s.provider == Provider::MySqlOdbc)
        return mysqlOdbcConnectionString(s);
    const OdbcDriverKind kind = odbcDriverKind(s.odbcDriver);
    QString cs = QStringLiteral("DRIVER=%1;").arg(odbcValue(s.odbcDriver));
    if (kind == OdbcDriverKind::FreeTds) {
        cs += QStringLiteral("SERVER=%1;").arg(odbcValue(s.server));
        cs += QStringLiteral("PORT=%1;").arg(s.port > 0 ? s.port : 1433);
        cs += QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8;");
        cs += freeTdsEncryption(s);
    } else {
        cs += QStringLiteral("SERVER=%1;").arg(odbcValue(s.port > 0 ? QStringLiteral("%1,%2").arg(s.server).arg(s.port) : s.server));
        cs += microsoftEncryption(kind, s);
    }
    cs += QStringLiteral("DATABASE=%1;UID=%2;PWD=%3;").arg(odbcValue(s.database), odbcValue(s.username), odbcValue(s.password));
    return cs;
}

}  // namespace zel
