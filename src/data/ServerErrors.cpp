#include "data/ServerErrors.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace zel {

namespace {

enum class Kind {
    None,
    ServerNotFound,
    Unreachable,
    LostLink,
    LockWait,
    Deadlock,
    AccessDenied,
    UnknownDatabase,
    ReadOnly,
    DiskFull,
    QueryTimeout
};

struct Codes {
    Kind kind;
    std::initializer_list<int> mysql;
    std::initializer_list<int> sqlServer;
};

// The same cases on both systems. MySQL/MariaDB: server errno and the client library's
// CR_* numbers (Connector/ODBC hands on the same as its native code); SQL Server: the native
// error numbers (the drivers' socket errors included: Winsock's WSAHOST_NOT_FOUND 11001 and
// WSANO_DATA 11004; WSAECONNREFUSED 10061, WSAENETUNREACH 10051, WSAEHOSTUNREACH 10065;
// FreeTDS's 20009 "unavailable or does not exist", 20012 "server name not found").
const Codes table[] = {
    {Kind::ServerNotFound, {2005}, {11001, 11004, 20012}},
    {Kind::Unreachable, {2002, 2003}, {10061, 10051, 10065, 20009}},
    {Kind::LostLink, {2006, 2013, 2055}, {10053, 10054, 20004, 20006, 20047}},
    {Kind::LockWait, {1205}, {1222}},
    {Kind::Deadlock, {1213}, {1205}},
    {Kind::AccessDenied, {1044, 1045, 1142, 1143, 1227, 1370, 1698}, {229, 230, 262, 297, 300, 18456}},
    {Kind::UnknownDatabase, {1049}, {911, 4060}},
    {Kind::ReadOnly, {1290, 1792, 1836}, {3906}},
    {Kind::DiskFull, {1021, 1114}, {1101, 1105, 9002}},
    {Kind::QueryTimeout, {1969, 3024}, {}},
};

Kind kindOf(Provider provider, const QString &nativeCode, bool linkLost)
{
    bool ok = false;
    const int code = nativeCode.trimmed().toInt(&ok);
    if (ok)
        for (const Codes &c : table)
            for (int n : provider == Provider::SQLServer ? c.sqlServer : c.mysql)
                if (n == code)
                    return c.kind;
    return linkLost ? Kind::LostLink : Kind::None;
}

QString advice(Kind kind)
{
    switch (kind) {
    case Kind::ServerNotFound:
        return QStringLiteral("ไม่พบเซิร์ฟเวอร์ฐานข้อมูลตามชื่อที่ตั้งไว้ ตรวจสอบชื่อเซิร์ฟเวอร์ (Server) ในการตั้งค่า "
                              "และการเชื่อมต่อเครือข่าย แล้วลองใหม่อีกครั้ง");
    case Kind::Unreachable:
        return QStringLiteral("เชื่อมต่อเซิร์ฟเวอร์ฐานข้อมูลไม่ได้ ไม่มีบริการฐานข้อมูลรอรับที่เซิร์ฟเวอร์และพอร์ตที่ตั้งไว้ "
                              "หรือเครือข่ายไปไม่ถึงเครื่องนั้น ตรวจสอบ Server และ Port ในการตั้งค่า "
                              "ว่าเซิร์ฟเวอร์ฐานข้อมูลเปิดอยู่ และการเชื่อมต่อเครือข่าย");
    case Kind::LostLink:
        return QStringLiteral("การเชื่อมต่อกับเซิร์ฟเวอร์ฐานข้อมูลขาดหาย ตรวจสอบเครือข่ายหรือเซิร์ฟเวอร์ แล้วลองใหม่อีกครั้ง");
    case Kind::LockWait:
        return QStringLiteral("มีผู้อื่นกำลังแก้ไขข้อมูลแถวเดียวกันอยู่ รอนานเกินกำหนดจึงหยุดไว้ กรุณาลองใหม่อีกครั้ง");
    case Kind::Deadlock:
        return QStringLiteral("งานนี้ชนกับงานของผู้อื่นที่แก้ไขข้อมูลเดียวกันพร้อมกัน เซิร์ฟเวอร์จึงยกเลิกงานนี้ "
                              "กรุณาลองใหม่อีกครั้ง");
    case Kind::AccessDenied:
        return QStringLiteral("เซิร์ฟเวอร์ไม่อนุญาตให้ผู้ใช้นี้ทำรายการนี้ ตรวจสอบชื่อผู้ใช้และรหัสผ่านในการตั้งค่า "
                              "หรือขอสิทธิ์จากผู้ดูแลฐานข้อมูล");
    case Kind::UnknownDatabase:
        return QStringLiteral("ไม่พบฐานข้อมูลที่ระบุบนเซิร์ฟเวอร์ ตรวจสอบชื่อฐานข้อมูลในการตั้งค่า");
    case Kind::ReadOnly:
        return QStringLiteral("เซิร์ฟเวอร์ฐานข้อมูลเปิดให้อ่านได้อย่างเดียว จึงบันทึกไม่ได้ "
                              "แจ้งผู้ดูแลฐานข้อมูล แล้วลองใหม่ภายหลัง");
    case Kind::DiskFull:
        return QStringLiteral("พื้นที่เก็บข้อมูลของเซิร์ฟเวอร์ฐานข้อมูลเต็ม จึงบันทึกไม่ได้ "
                              "แจ้งผู้ดูแลฐานข้อมูลให้เพิ่มพื้นที่ แล้วลองใหม่อีกครั้ง");
    case Kind::QueryTimeout:
        return QStringLiteral("คำสั่งทำงานนานเกินเวลาที่เซิร์ฟเวอร์กำหนดจึงถูกหยุด "
                              "ลองเลือกช่วงข้อมูลให้แคบลง หรือลองใหม่อีกครั้ง");
    case Kind::None:
        break;
    }
    return {};
}

enum class Refusal {
    None,
    Certificate,   // the server's certificate is not trusted here
    NoEncryption,  // the server or this machine's driver cannot encrypt
};

// The drivers' native numbers for a refused encrypted link. Schannel's (Windows, ODBC Driver 17 and
// 18): SEC_E_UNTRUSTED_ROOT, SEC_E_WRONG_PRINCIPAL; SEC_E_ALGORITHM_MISMATCH and the drivers' own 21,
// "Encryption not supported on the client". FreeTDS's 20002 (TDSEFCON) follows a failed TLS
// handshake as it follows any failure after the socket opened: it counts only with encryption
// required and no other record beside the driver's summary.
const int certificateRefused[] = {-2146893019, -2146893022};
const int encryptionRefused[] = {21, -2146893007};
const int freeTdsConnectionFailed = 20002;

template <size_t N>
bool among(int code, const int (&list)[N])
{
    return std::find(std::begin(list), std::end(list), code) != std::end(list);
}

Refusal refusalOf(const QString &nativeCode, const QString &driverText, bool encryptionRequired)
{
    bool numbered = false;
    const int code = nativeCode.trimmed().toInt(&numbered);
    if (numbered && code != -1) {
        if (among(code, certificateRefused))
            return Refusal::Certificate;
        if (among(code, encryptionRefused))
            return Refusal::NoEncryption;
        if (code == freeTdsConnectionFailed && encryptionRequired
            && driverText.count(QStringLiteral("[FreeTDS]")) == 2)
            return Refusal::NoEncryption;
        return Refusal::None;
    }
    // The drivers on Linux and macOS give no number (-1) for OpenSSL's refusals: OpenSSL's own
    // reason strings, which are never translated, tell them apart.
    if (!driverText.contains(QStringLiteral("SSL Provider")) && !driverText.contains(QStringLiteral("Encryption not supported")))
        return Refusal::None;
    if (driverText.contains(QStringLiteral("certificate verify failed")))
        return Refusal::Certificate;
    if (driverText.contains(QStringLiteral("unsupported protocol")) || driverText.contains(QStringLiteral("Encryption not supported")))
        return Refusal::NoEncryption;
    return Refusal::None;
}

}  // namespace

QString odbcEncryptionAdvice(const QString &nativeCode, const QString &driverText, bool encryptionRequired)
{
    switch (refusalOf(nativeCode, driverText, encryptionRequired)) {
    case Refusal::Certificate:
        return QStringLiteral("เซิร์ฟเวอร์ ERP ใช้ใบรับรองที่เครื่องนี้ไม่เชื่อถือ จึงไม่เชื่อมต่อ: "
                              "ติดตั้งใบรับรองของเซิร์ฟเวอร์หรือของผู้ออกใบรับรองในเครื่องนี้ "
                              "หรือตั้ง ERP_TRUST_SERVER_CERTIFICATE=yes ซึ่งยังเข้ารหัสแต่ไม่ตรวจว่าเป็นเซิร์ฟเวอร์จริง "
                              "(เสี่ยงถูกดักกลางทาง) หรือ ERP_ENCRYPT=no ซึ่งไม่เข้ารหัสข้อมูลเลย "
                              "(ใช้ได้ในเครือข่ายที่ไว้ใจเท่านั้น)");
    case Refusal::NoEncryption:
        return QStringLiteral("เซิร์ฟเวอร์ ERP หรือไดรเวอร์ในเครื่องนี้เข้ารหัสการเชื่อมต่อตาม ERP_ENCRYPT ไม่ได้ "
                              "จึงไม่เชื่อมต่อ: ให้ผู้ดูแลเปิดการเข้ารหัส (TLS 1.2 ขึ้นไป) บนเซิร์ฟเวอร์ "
                              "หรือตั้ง ERP_ENCRYPT=no ซึ่งส่งข้อมูลโดยไม่เข้ารหัส (ใช้ได้ในเครือข่ายที่ไว้ใจเท่านั้น); "
                              "ERP_TRUST_SERVER_CERTIFICATE=yes ยอมไม่ตรวจใบรับรองแต่ไม่ช่วยในกรณีนี้");
    case Refusal::None:
        break;
    }
    return {};
}

QString serverErrorAdvice(Provider provider, const QString &nativeCode, bool linkLost)
{
    return advice(kindOf(provider, nativeCode, linkLost));
}

QString serverErrorText(Provider provider, const QString &nativeCode, bool linkLost, const QString &serverText)
{
    const QString first = serverErrorAdvice(provider, nativeCode, linkLost);
    return first.isEmpty() ? serverText : first + u'\n' + serverText;
}

QString noAnswerAdvice(const QString &server, const QString &label, int seconds)
{
    return QStringLiteral("เซิร์ฟเวอร์ %1 (%2) ไม่ตอบภายใน %3 วินาที ตรวจสอบเครือข่ายหรือเซิร์ฟเวอร์ "
                          "แล้วลองใหม่อีกครั้ง: the server did not answer in time")
        .arg(server, label)
        .arg(seconds);
}

bool isLostLinkError(Provider provider, const QString &nativeCode)
{
    if (kindOf(provider, nativeCode, false) == Kind::LostLink)
        return true;
    // Qt's ODBC driver hands on the native number; SQLSTATEs where a driver gives them instead.
    return provider == Provider::SQLServer
           && (nativeCode.contains(QStringLiteral("08S01")) || nativeCode.contains(QStringLiteral("08003"))
               || nativeCode.contains(QStringLiteral("08007")));
}

}  // namespace zel
