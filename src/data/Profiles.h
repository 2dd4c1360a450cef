#pragma once
#include <QString>

namespace zel {

class DbConnection;

// The five values of a connection profile file, as text (the port too).
struct ProfileValues {
    QString server, database, username, password, port;
    bool fileFound = false;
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

// Missing file or keys read as empty texts; the password comes back opened.
ProfileValues readProfile(const QString &path);
// Closes c and sets server, database, user name and password, even when empty; then
// the port, which throws ConversionError unless it is a whole number from 0 to 65535.
void applyProfile(DbConnection &c, const QString &path);
// Writes the five keys in order, the password protected; the rest of the file is kept.
void writeProfile(const QString &path, const ProfileValues &v);

} // namespace zel
