#pragma once
#include "data/AppSettings.h"
#include "data/DbConnection.h"
#include "data/DbQuery.h"
#include "data/Profiles.h"
#include "data/Workers.h"

#include <QObject>
#include <memory>

namespace zel {

class ChatNotifier;

// The data module: the four connections, the two shared statement queries, the
// chat notifications and the values that pass between windows. One instance.
class TDBModule : public QObject {
    Q_OBJECT
public:
    // folder: where the profiles and Settings.ini live (the executable's folder).
    explicit TDBModule(const QString &folder, QObject *parent = nullptr);
    ~TDBModule() override;

    DbConnection ZelConn{QStringLiteral("ZelConn"), Provider::MySQL};
    DbConnection DovelConn{QStringLiteral("DovelConn"), Provider::SQLServer};
    DbConnection TarnbeckConn{QStringLiteral("TarnbeckConn"), Provider::SQLServer};
    DbConnection KRConnection{QStringLiteral("KRConnection"), Provider::MySQL};
    DbQuery QryExec{&ZelConn};
    DbQuery QryKRReportExec{&KRConnection};

    QString username, fullname, app_version, ARCode;

    // The window thread's connection of each kind, and their settings for a worker's copies.
    DbConnection &connection(ConnectionId id);
    ConnectionSet connectionSettings();
    // Where the windows' database and HTTP work runs, one thread per connection.
    Workers workers;
    // The workers with the settings of this module's connections, for a window's runner.
    WorkSource workSource();

    const AppSettings &settings() const { return settings_; }
    const QString &folder() const { return folder_; }

    enum class Profile {
        Zel,
        Dovel,
        Tarnbeck
    };
    QString profilePath(Profile p) const;
    DbConnection &profileConnection(Profile p);

    void DataModuleCreate();
    void Read_INIFile();
    void Read_DovelINIFile();
    void Read_TarnbeckINIFile();
    void Write_INIFile(const QString &server, const QString &db, const QString &user, const QString &pass, const QString &dbport);
    void Write_DovelINIFile(const QString &server, const QString &db, const QString &user, const QString &pass, const QString &dbport);
    void Write_TarnbeckINIFile(const QString &server, const QString &db, const QString &user, const QString &pass, const QString &dbport);
    void readProfile(Profile p);
    // What the program takes for a profile without a file: server from Settings.ini, the
    // profile's database and user name, no password, the standard port.
    ProfileValues profileDefaults(Profile p) const;
    // What the connection dialog starts from: the file's values, each empty one (all of them
    // for a missing or damaged file) its default, a missing or bad port 0. Throws Error for a
    // file that cannot be read. found, when given, gets the file as checked.
    ProfileValues profileForEditing(Profile p, ProfileCheck *found = nullptr) const;
    ProfileCheck checkProfile(Profile p) const;
    void writeProfile(Profile p, const ProfileValues &v);

    // One statement on QryExec: busy cursor; a failure shows "Error" and its text, and the caller goes on.
    // Never use it inside a TransactionGuard: it reports and swallows errors, so the guard
    // would go on to commit a transaction with a failed statement in it.
    void Exceute_SQL(const QString &StrSQL, const Params &params = {});
    void Access_log(const QString &module_name);

    void LineSendNotify(const QString &msg);
    void SlackSendNotify(const QString &msg);
    ChatNotifier &chat() { return *chat_; }

private:
    QString folder_;
    AppSettings settings_;
    std::unique_ptr<ChatNotifier> chat_;
};

// The one instance, set while it lives.
extern TDBModule *DBModule;

}  // namespace zel
