/*
 * Turns a connection profile file into text values plus a single verdict on what is wrong with it,
 * applies those values to a connection, and writes them back. checkProfile does the loading and
 * judging; readProfile and applyProfile call it and turn the verdicts they cannot accept into
 * exceptions worded by profileProblemText. Nothing is cached between calls, so the file is loaded
 * again each time. writeProfile loads the file too, so that it changes the existing content
 * instead of starting from nothing.
 */
#include "data/Profiles.h"

#include "data/DbConnection.h"
#include "base/Errors.h"
#include "data/IniFile.h"
#include "data/Secrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace zel {

namespace {

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// The password is the one value that is interpreted: a protected one is opened here, and one in
// any other form is taken as it stands.
ProfileValues valuesOf(const IniFile &ini)
{
    ProfileValues v;
    v.server = ini.value(profile::section, profile::server);
    v.database = ini.value(profile::section, profile::database);
    v.username = ini.value(profile::section, profile::username);
    const QString stored = ini.value(profile::section, profile::password);
    if (isProtectedSecret(stored)) {
        const auto opened = unprotectSecret(stored);
        v.password = opened.value_or(QString());
        // The flag is what tells a password that would not open from one that is really empty, as
        // both leave the text empty.
        v.passwordLocked = !opened;
    } else {
        v.password = stored;
    }
    v.port = ini.value(profile::section, profile::port);
    return v;
}

// A text file holds no NUL: one that does was saved as UTF-16 or is no text at all.
bool damaged(const IniFile &ini) { return ini.bytes().contains('\0'); }

// The whole text must be one decimal number, spaces around it aside: " 3306 " gives 3306 and "0"
// gives 0, while "33x6", "-1" and "70000" give nothing.
std::optional<int> portOf(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        return std::nullopt;
    return port;
}

// Blank text is tested first because portOf rejects it as well: "  " is NoPort, "abc" is BadPort.
ProfileProblem portProblem(const QString &text)
{
    if (text.trimmed().isEmpty())
        return ProfileProblem::NoPort;
    return portOf(text) ? ProfileProblem::None : ProfileProblem::BadPort;
}

const QString kUseTheButton = QStringLiteral("กรุณาตั้งค่าการเชื่อมต่อด้วยปุ่มตั้งค่าของโปรไฟล์นั้น");

}  // namespace

ProfileCheck checkProfile(const QString &path)
{
    ProfileCheck check;
    IniFile ini;
    try {
        ini = IniFile::load(path);
    } catch (const Error &e) {
        // Returning here leaves the values empty; only the reason goes on to the message.
        check.problem = ProfileProblem::Unreadable;
        check.reason = e.text();
        return check;
    }
    if (damaged(ini)) {
        check.problem = ProfileProblem::Damaged;
        return check;
    }
    // The values are filled in before the verdict, so a caller still gets the server and user name
    // when the port or password is at fault. Only the first problem found is reported: a locked
    // password hides a bad port until the password opens.
    check.values = valuesOf(ini);
    if (!ini.existed())
        check.problem = ProfileProblem::Missing;
    else if (check.values.passwordLocked)
        check.problem = ProfileProblem::LockedPassword;
    else
        check.problem = portProblem(check.values.port);
    return check;
}

QString profileProblemText(const QString &path, const ProfileCheck &check)
{
    const QString file = native(path);
    // What is wrong and what to do in Thai, the conversion's own words after it.
    switch (check.problem) {
    case ProfileProblem::None:
        break;
    case ProfileProblem::Missing:
        return QStringLiteral("ไม่พบไฟล์การตั้งค่า %1 %2 ('' is not a valid integer value)").arg(file, kUseTheButton);
    case ProfileProblem::NoPort:
        return QStringLiteral("ไม่ได้ระบุพอร์ตในไฟล์การตั้งค่า %1 (%2) %3 ('' is not a valid integer value)")
            .arg(file, profile::port, kUseTheButton);
    case ProfileProblem::BadPort:
        // The arguments go in together in one pass, so a percent sign in the port text or the path
        // is not taken for another placeholder.
        return QStringLiteral("พอร์ต '%1' ในไฟล์การตั้งค่า %2 (%3) ไม่ใช่หมายเลขพอร์ต %4 ('%1' is not a valid port number)")
            .arg(check.values.port, file, profile::port, kUseTheButton);
    case ProfileProblem::LockedPassword:
        return QStringLiteral("เปิดรหัสผ่านที่บันทึกไว้ใน %1 สำหรับผู้ใช้นี้ไม่ได้ "
                              "กรุณาใส่รหัสผ่านอีกครั้งด้วยปุ่มตั้งค่าของโปรไฟล์นั้น "
                              "(the stored password of %1 cannot be opened for this user)")
            .arg(file);
    case ProfileProblem::Unreadable:
        return QStringLiteral("อ่านไฟล์การตั้งค่า %1 ไม่ได้ ตรวจสอบว่าเป็นไฟล์ข้อความธรรมดาที่ผู้ใช้นี้เปิดอ่านได้ (%2)")
            .arg(file, check.reason);
    case ProfileProblem::Damaged:
        // This only names the copy by looking for the next free name; writeProfile is what makes
        // it.
        return QStringLiteral("ไฟล์การตั้งค่า %1 เสียหาย (ไม่ใช่ไฟล์ข้อความ UTF-8) %2 "
                              "ไฟล์เดิมจะถูกเก็บไว้เป็น %3 (the file is not UTF-8 text)")
            .arg(file, kUseTheButton, native(backupOfDamaged(path)));
    }
    return {};
}

QString profileProblemBrief(const QString &fileName, ProfileProblem problem)
{
    switch (problem) {
    case ProfileProblem::None: break;
    case ProfileProblem::Missing: return QStringLiteral("ยังไม่มีไฟล์ %1").arg(fileName);
    case ProfileProblem::NoPort: return QStringLiteral("%1 ยังไม่ได้ระบุพอร์ต").arg(fileName);
    case ProfileProblem::BadPort: return QStringLiteral("%1 มีพอร์ตที่ไม่ถูกต้อง").arg(fileName);
    case ProfileProblem::LockedPassword: return QStringLiteral("%1 ต้องใส่รหัสผ่านอีกครั้ง").arg(fileName);
    case ProfileProblem::Unreadable: return QStringLiteral("อ่านไฟล์ %1 ไม่ได้").arg(fileName);
    case ProfileProblem::Damaged: return QStringLiteral("ไฟล์ %1 เสียหาย").arg(fileName);
    }
    return {};
}

ProfileValues readProfile(const QString &path)
{
    const ProfileCheck check = checkProfile(path);
    // The other problems are let through, so that a profile that is missing or only partly filled
    // in can still be read as values.
    if (check.problem == ProfileProblem::Unreadable || check.problem == ProfileProblem::Damaged)
        throw Error(profileProblemText(path, check));
    return check.values;
}

void setProfileTexts(DbConnection &c, const ProfileValues &v)
{
    c.close();
    c.setServer(v.server);
    c.setDatabase(v.database);
    c.setUsername(v.username);
    c.setPassword(v.password);
}

void applyProfile(DbConnection &c, const QString &path)
{
    const ProfileCheck check = checkProfile(path);
    const ProfileValues &v = check.values;
    // The texts are set before the verdict is acted on. When this function throws, the connection
    // is therefore already closed and holds the new texts, empty ones for an unreadable or damaged
    // file, but its port has not been set.
    setProfileTexts(c, v);
    switch (check.problem) {
    case ProfileProblem::None:
        // None is given only after portOf accepted this same text, so the optional holds a number.
        c.setPort(*portOf(v.port));
        return;
    case ProfileProblem::Missing:
    case ProfileProblem::NoPort:
    case ProfileProblem::BadPort:
        throw ConversionError(profileProblemText(path, check));
    case ProfileProblem::LockedPassword:
    case ProfileProblem::Unreadable:
    case ProfileProblem::Damaged:
        break;
    }
    throw Error(profileProblemText(path, check));
}

// Picks the first name not yet taken: path.bak, then path.bak2, path.bak3 and so on, so that
// earlier copies are kept.
QString backupOfDamaged(const QString &path)
{
    QString backup = path + QStringLiteral(".bak");
    for (int n = 2; QFileInfo::exists(backup); ++n)
        backup = path + QStringLiteral(".bak%1").arg(n);
    return backup;
}

void writeProfile(const QString &path, const ProfileValues &v)
{
    const QString file = native(path);
    // The message promises that the old file is unchanged, so the steps before ini.save(path) must
    // work only in memory or on the copy beside it.
    const auto cannotWrite = [&](const QString &why) {
        return Error(QStringLiteral("บันทึกไฟล์การตั้งค่า %1 ไม่ได้ %2 ไฟล์เดิมยังอยู่เหมือนเดิม").arg(file, why));
    };
    const QFileInfo info(path);
    // The read-only mark is the owner's word even where the system would let a rename past it.
    if (info.exists() && info.isFile() && !(info.permissions() & QFileDevice::WriteOwner))
        throw cannotWrite(QStringLiteral("เพราะไฟล์เป็นแบบอ่านอย่างเดียว เอาเครื่องหมายอ่านอย่างเดียวออก "
                                         "(Properties > Read-only) แล้วกด Connect อีกครั้ง (the file is read-only)"));
    IniFile ini;
    try {
        ini = IniFile::load(path);
        // A failed copy throws into the catch below and so ends the write before the save: the
        // damaged file is not replaced unless a copy of it was made. QFile::copy also refuses to
        // overwrite a file that took the name in the meantime.
        if (damaged(ini)) {
            // Kept whole beside it; the profile starts again from a new file.
            if (!QFile::copy(path, backupOfDamaged(path)))
                throw Error(QStringLiteral("Cannot keep a copy of the damaged file"));
            ini = IniFile();
        }
        ini.setValue(profile::section, profile::server, v.server);
        ini.setValue(profile::section, profile::database, v.database);
        ini.setValue(profile::section, profile::username, v.username);
        ini.setValue(profile::section, profile::password, protectSecret(v.password));
        ini.setValue(profile::section, profile::port, v.port);
        ini.save(path);
    } catch (const Error &e) {
        throw cannotWrite(QStringLiteral("ตรวจสอบว่าผู้ใช้นี้มีสิทธิ์เขียนไฟล์และโฟลเดอร์นั้น (%1)").arg(e.text()));
    }
}

}  // namespace zel
