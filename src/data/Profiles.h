#pragma once
#include <QString>

namespace zel {

class DbConnection;

// The five values of a connection profile file, as text (the port too).
struct ProfileValues {
    QString server, database, username, password, port;
    // PASSWORD is in protected form but does not open for this user (another user's
    // key, or none): password is empty then, never the protected text.
    bool passwordLocked = false;
};

// What keeps a profile file from being applied as it stands.
enum class ProfileProblem {
    None,
    Missing,         // no such file
    NoPort,          // DB_PORT missing or empty
    BadPort,         // DB_PORT no whole number from 0 to 65535
    LockedPassword,  // PASSWORD protected for another user
    Unreadable,      // not a readable regular file of sane size
    Damaged,         // not text: NUL bytes (a UTF-16 file, a binary)
};

// A profile file as found: its values (empty where it could not be read) and what is wrong.
struct ProfileCheck {
    ProfileValues values;
    ProfileProblem problem = ProfileProblem::None;
    QString reason;  // Unreadable: the system's words
};

// Section and keys of a profile file.
namespace profile {
inline const QString section = QStringLiteral("SECURITY");
inline const QString server = QStringLiteral("DB_SERVER");
inline const QString database = QStringLiteral("DB_NAME");
inline const QString username = QStringLiteral("USERNAME");
inline const QString password = QStringLiteral("PASSWORD");
inline const QString port = QStringLiteral("DB_PORT");
}

// Missing file or keys read as empty texts; the password comes back opened. Throws Error
// (in Thai, the path as the system writes it) for a file that cannot be read.
ProfileValues readProfile(const QString &path);
// Never throws.
ProfileCheck checkProfile(const QString &path);
// What is wrong with the file at path and what to do, in Thai, naming it as the system
// writes paths; empty for None.
QString profileProblemText(const QString &path, const ProfileCheck &check);
// The same in a few words, for a list of the profiles still to set up.
QString profileProblemBrief(const QString &fileName, ProfileProblem problem);
// Closes c and sets its server, database, user name and password from v.
void setProfileTexts(DbConnection &c, const ProfileValues &v);
// Closes c and sets server, database, user name and password, even when empty; then
// the port, which throws ConversionError unless it is a whole number from 0 to 65535.
// A password that does not open is applied as empty, then it throws Error naming the file,
// so that the login asks for it to be entered again.
void applyProfile(DbConnection &c, const QString &path);
// Writes the five keys in order, the password protected; the rest of the file is kept. A
// damaged file is first kept beside it (backupOfDamaged names the copy) and a new one
// written. A read-only file or one that cannot be written throws Error in Thai and stays as
// it was.
void writeProfile(const QString &path, const ProfileValues &v);
QString backupOfDamaged(const QString &path);

}  // namespace zel
