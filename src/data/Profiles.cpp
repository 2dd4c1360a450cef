#include "data/Profiles.h"

#include "data/DbConnection.h"
#include "base/Errors.h"
#include "data/IniFile.h"
#include "data/Secrets.h"

#include <QDir>
#include <QFileInfo>

namespace zel {

ProfileValues readProfile(const QString &path)
{
    const IniFile ini = IniFile::load(path);
    ProfileValues v;
    v.server = ini.value(profile::section, profile::server);
    v.database = ini.value(profile::section, profile::database);
    v.username = ini.value(profile::section, profile::username);
    const QString stored = ini.value(profile::section, profile::password);
    if (isProtectedSecret(stored)) {
        const auto opened = unprotectSecret(stored);
        v.password = opened.value_or(QString());
        v.passwordLocked = !opened;
    } else {
        v.password = stored;
    }
    v.port = ini.value(profile::section, profile::port);
    v.fileFound = ini.existed();
    return v;
}

void applyProfile(DbConnection &c, const QString &path, LockedPassword locked)
{
    const ProfileValues v = readProfile(path);
    c.close();
    c.setServer(v.server);
    c.setDatabase(v.database);
    c.setUsername(v.username);
    c.setPassword(v.password);
    const QString name = QFileInfo(path).fileName();
    // What is wrong and what to do in Thai, the conversion's own words after it.
    if (v.passwordLocked && locked == LockedPassword::Refuse)
        throw Error(QStringLiteral("เปิดรหัสผ่านที่บันทึกไว้ใน %1 สำหรับผู้ใช้นี้ไม่ได้ "
                                   "กรุณาใส่รหัสผ่านอีกครั้งด้วยปุ่มตั้งค่าของโปรไฟล์นั้น "
                                   "(the stored password of %1 cannot be opened for this user)")
                        .arg(name));
    bool ok = false;
    const int port = v.port.trimmed().toInt(&ok);
    if (!ok || port < 0 || port > 65535) {
        if (!v.fileFound)
            throw ConversionError(QStringLiteral("ไม่พบไฟล์การตั้งค่า %1 กรุณาตั้งค่าการเชื่อมต่อด้วยปุ่มตั้งค่าของโปรไฟล์นั้น "
                                                 "('' is not a valid integer value)")
                                      .arg(QDir::toNativeSeparators(path)));
        if (v.port.isEmpty())
            throw ConversionError(QStringLiteral("ไม่ได้ระบุพอร์ตใน %1 (%2) ('' is not a valid integer value)").arg(name, profile::port));
        throw ConversionError(QStringLiteral("พอร์ต '%1' ใน %2 (%3) ไม่ใช่หมายเลขพอร์ต ('%1' is not a valid port number)")
                                  .arg(v.port, name, profile::port));
    }
    c.setPort(port);
}

void writeProfile(const QString &path, const ProfileValues &v)
{
    IniFile ini = IniFile::load(path);
    ini.setValue(profile::section, profile::server, v.server);
    ini.setValue(profile::section, profile::database, v.database);
    ini.setValue(profile::section, profile::username, v.username);
    ini.setValue(profile::section, profile::password, protectSecret(v.password));
    ini.setValue(profile::section, profile::port, v.port);
    ini.save(path);
}

} // namespace zel
