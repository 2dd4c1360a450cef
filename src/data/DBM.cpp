/*
 * Owns the program's four database connections, its chat sender and the workers, and sets them all
 * up from one settings folder. The constructor loads the settings, gives each connection its
 * limits and defaults, and publishes the module through a global pointer. Profile files are
 * applied to a connection only when one of the read methods is called; the write methods change
 * the file alone. Statements run through Exceute_SQL report failures in a box, whereas chat sends
 * let their errors reach the caller.
 */
#include "data/DBM.h"

#include "base/Seam.h"
#include "data/ChatNotifier.h"
#include "base/Errors.h"
#include "data/SqlText.h"

namespace zel {

// Set by the constructor and cleared by the destructor, so it is null before a module exists and
// after it is gone.
TDBModule *DBModule = nullptr;

TDBModule::TDBModule(const QString &folder, QObject *parent) : QObject(parent), folder_(folder)
{
    // Must come first: every step below takes its values from settings_.
    settings_ = AppSettings::load(folder_);
    for (DbConnection *c : {&ZelConn, &DovelConn, &TarnbeckConn, &KRConnection}) {
        c->setConnectTimeout(settings_.connectTimeoutSeconds);
        c->setQueryTimeout(settings_.queryTimeoutSeconds);
        c->setTls(settings_.exchangeTls);
    }

    // The provider, ODBC driver and encryption settings apply to these two alone; ZelConn and
    // KRConnection keep the provider they were built with.
    for (DbConnection *c : {&DovelConn, &TarnbeckConn}) {
        c->setProvider(settings_.erpProvider);
        c->setOdbcDriver(settings_.odbcDriver);
        c->setOdbcEncryption(settings_.erpEncryption);
    }
    // Only server, database and user name are preset; port and password are left for readProfile
    // to supply.
    for (Profile p : {Profile::Zel, Profile::Dovel, Profile::Tarnbeck}) {
        const ProfileValues d = profileDefaults(p);
        DbConnection &c = profileConnection(p);
        c.setServer(d.server);
        c.setDatabase(d.database);
        c.setUsername(d.username);
    }

    KRConnection.setServer(settings_.krServer);
    KRConnection.setPort(settings_.krPort);
    KRConnection.setDatabase(settings_.krDatabase);
    KRConnection.setUsername(settings_.krUsername);
    KRConnection.setPassword(settings_.krPassword);

    // The notifier holds its own copy of the chat settings, so a later change to settings_.chat
    // does not reach it without setSettings.
    chat_ = std::make_unique<ChatNotifier>(settings_.chat);

    DBModule = this;
    DataModuleCreate();
    // Only now: the box runs an event loop, and the start-up timer may fire in it.
    if (!settings_.problems.isEmpty())
        seam().errorBox(settings_.problems.join(u'\n'));
}

TDBModule::~TDBModule()
{
    // Members are destroyed only after this body ends, so the workers stop while the connections
    // and settings they may ask for still exist.
    workers.stop();
    // A module constructed later may have taken over the pointer; in that case it is left alone.
    if (DBModule == this)
        DBModule = nullptr;
}

void TDBModule::DataModuleCreate()
{
    ZelConn.close();
    KRConnection.close();
}

DbConnection &TDBModule::connection(ConnectionId id)
{
    switch (id) {
    case ConnectionId::Zel: return ZelConn;
    case ConnectionId::Dovel: return DovelConn;
    case ConnectionId::Tarnbeck: return TarnbeckConn;
    case ConnectionId::KR: return KRConnection;
    }
    // Reached only by a value outside the enumeration; the function returns a reference and so
    // needs some connection to give.
    return ZelConn;
}

// The result points at workers and captures this, so it must not be used after the module is
// destroyed. Settings are collected each time the function is called, so a profile read in the
// meantime is included.
WorkSource TDBModule::workSource()
{
    return {&workers, [this] { return connectionSettings(); }};
}

ConnectionSet TDBModule::connectionSettings()
{
    ConnectionSet s;
    // Relies on the ConnectionId values running from 0 to connectionCount - 1 without gaps; a
    // number with no case would quietly yield ZelConn's settings under the wrong index.
    for (int i = 0; i < connectionCount; ++i)
        s[size_t(i)] = connection(ConnectionId(i)).settings();
    return s;
}

QString TDBModule::profilePath(Profile p) const
{
    switch (p) {
    case Profile::Zel: return folder_ + QStringLiteral("/Zel.ini");
    case Profile::Dovel: return folder_ + QStringLiteral("/Dovel.ini");
    case Profile::Tarnbeck: return folder_ + QStringLiteral("/Tarnbeck.ini");
    }
    return {};
}

DbConnection &TDBModule::profileConnection(Profile p)
{
    switch (p) {
    case Profile::Zel: return ZelConn;
    case Profile::Dovel: return DovelConn;
    case Profile::Tarnbeck: return TarnbeckConn;
    }
    return ZelConn;
}

ProfileValues TDBModule::profileDefaults(Profile p) const
{
    ProfileValues d;
    d.port = QStringLiteral("0");
    switch (p) {
    case Profile::Zel:
        d.server = settings_.zelServer;
        d.database = QStringLiteral("zel");
        d.username = QStringLiteral("apps");
        break;
    case Profile::Dovel:
        d.server = settings_.dovelServer;
        d.database = QStringLiteral("Zel63");
        d.username = QStringLiteral("qad");
        break;
    case Profile::Tarnbeck:
        d.server = settings_.tarnbeckServer;
        d.database = QStringLiteral("Tarnbeck63");
        d.username = QStringLiteral("sa");
        break;
    }
    return d;
}

ProfileCheck TDBModule::checkProfile(Profile p) const { return zel::checkProfile(profilePath(p)); }

// Gives the values to show in an editor: the file's own where usable, defaults where blank. An
// unreadable file throws instead, so that defaults are not presented as its contents.
ProfileValues TDBModule::profileForEditing(Profile p, ProfileCheck *found) const
{
    const ProfileCheck check = checkProfile(p);
    // Filled before the throw below, so the caller learns the problem even when no values come
    // back.
    if (found)
        *found = check;
    if (check.problem == ProfileProblem::Unreadable)
        throw Error(profileProblemText(profilePath(p), check));
    const ProfileValues d = profileDefaults(p);
    ProfileValues v = check.values;
    // Blanks alone count as empty, but a value that is kept is not trimmed. The password has no
    // default and stays as read, even when empty.
    for (auto [value, fallback] : {std::pair{&v.server, &d.server}, {&v.database, &d.database}, {&v.username, &d.username}})
        if (value->trimmed().isEmpty())
            *value = *fallback;
    // A port that failed the check is replaced as well as a missing one, so either way the editor
    // starts from "0".
    if (check.problem == ProfileProblem::BadPort || v.port.trimmed().isEmpty())
        v.port = d.port;
    return v;
}

void TDBModule::readProfile(Profile p) { applyProfile(profileConnection(p), profilePath(p)); }
// The zel:: prefix is needed because the member of the same name hides the free function. The open
// connection keeps its old values until readProfile runs.
void TDBModule::writeProfile(Profile p, const ProfileValues &v) { zel::writeProfile(profilePath(p), v); }

void TDBModule::Read_INIFile() { readProfile(Profile::Zel); }
void TDBModule::Read_DovelINIFile() { readProfile(Profile::Dovel); }
void TDBModule::Read_TarnbeckINIFile() { readProfile(Profile::Tarnbeck); }

void TDBModule::Write_INIFile(const QString &server, const QString &db, const QString &user, const QString &pass,
                              const QString &dbport)
{
    // The braces fill ProfileValues by position and every argument is a string, so swapping two
    // would still compile and write them to the wrong keys.
    writeProfile(Profile::Zel, {server, db, user, pass, dbport});
}

void TDBModule::Write_DovelINIFile(const QString &server, const QString &db, const QString &user, const QString &pass,
                                   const QString &dbport)
{
    writeProfile(Profile::Dovel, {server, db, user, pass, dbport});
}

void TDBModule::Write_TarnbeckINIFile(const QString &server, const QString &db, const QString &user,
                                      const QString &pass, const QString &dbport)
{
    writeProfile(Profile::Tarnbeck, {server, db, user, pass, dbport});
}

// No std::exception leaves this method and nothing is returned, so a caller cannot tell from the
// call whether the statement succeeded. The busy cursor lives inside the try block and is
// therefore gone before the error box opens.
void TDBModule::Exceute_SQL(const QString &StrSQL, const Params &params)
{
    try {
        BusyCursor busy;
        QryExec.setSQL(StrSQL);
        // QryExec is shared by all calls; clearing keeps a previous statement's parameters from
        // being carried into this one.
        QryExec.clearParams();
        for (auto it = params.begin(); it != params.end(); ++it)
            QryExec.setParam(it.key(), it.value());
        QryExec.execSQL();
    } catch (const std::exception &e) {
        seam().errorBox(QStringLiteral("Error") + errorText(e));
    }
}

void TDBModule::Access_log(const QString &module_name)
{
    // Loading the text has its own try block because it happens before Exceute_SQL is entered,
    // outside the handler there. Without the text, nothing is logged and the caller carries on.
    QString sql;
    try {
        sql = sqlText(QStringLiteral(":/data/sql/Access_log.sql"));
    } catch (const std::exception &e) {
        seam().errorBox(QStringLiteral("Error") + errorText(e));
        return;
    }
    Exceute_SQL(sql, {{QStringLiteral("username"), username},
                      {QStringLiteral("module"), module_name},
                      {QStringLiteral("version"), app_version}});
}

// LINE's token is looked up through ZelConn and Slack's webhook through KRConnection, so each send
// depends on a different database.
void TDBModule::LineSendNotify(const QString &msg) { chat_->LineSendNotify(ZelConn, msg); }
void TDBModule::SlackSendNotify(const QString &msg) { chat_->SlackSendNotify(KRConnection, msg); }

}  // namespace zel
