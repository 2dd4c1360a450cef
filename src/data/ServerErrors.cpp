#include "data/ServerErrors.h"

#include <initializer_list>

namespace zel {

namespace {

enum class Kind { None, LostLink, LockWait, Deadlock, AccessDenied, UnknownDatabase, ReadOnly, DiskFull, QueryTimeout };

struct Codes {
    Kind kind;
    std::initializer_list<int> mysql;
    std::initializer_list<int> sqlServer;
};

// The same cases on both systems. MySQL/MariaDB: server errno and the client library's
// CR_* numbers (Connector/ODBC hands on the same as its native code); SQL Server: the native
// error numbers (the drivers' socket errors included).
const Codes table[] = {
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

} // namespace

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
    if (provider != Provider::SQLServer)
        return kindOf(provider, nativeCode, false) == Kind::LostLink;
    return nativeCode.contains(QStringLiteral("08S01")) || nativeCode.contains(QStringLiteral("08003"))
        || nativeCode.contains(QStringLiteral("08007"));
}

} // namespace zel
