#pragma once
#include <QString>

namespace zel {

class DbConnection;

// The five values of a connection profile file, as text (the port too).
struct ProfileValues {
    QString server, database, username, password, port;
    bool fileFound = false;
    // PASSWORD is in protected form but does not open for this user (another user's
    // key, or none): password is empty then, never the protected text.
    bool passwordLocked = false;
};

// What applyProfile does with a password that does not open.
enum class LockedPassword { Refuse, Blank };

// Section and keys of a profile file.
namespace profile {
inline const QString section = QStringLiteral("SECURITY");
inline const QString server = QStringLiteral("DB_SERVER");
inline const QString database = QStringLiteral("DB_NAME");
inline const QString username = QStringLiteral("USERNAME");
inline const QString password = QStringLiteral("PASSWORD");
inline const QString port = QStringLiteral("DB_PORT");
}

// Missing file or keys read as empty texts; the password comes back opened.
ProfileValues readProfile(const QString &path);
// Closes c and sets server, database, user name and password, even when empty; then
// the port, which throws ConversionError unless it is a whole number from 0 to 65535.
// A password that does not open is applied as empty; with Refuse it then throws Error
// naming the file, so that the login asks for it to be entered again.
void applyProfile(DbConnection &c, const QString &path, LockedPassword locked = LockedPassword::Refuse);
// Writes the five keys in order, the password protected; the rest of the file is kept.
void writeProfile(const QString &path, const ProfileValues &v);

} // namespace zel
