/*
 * Drives the login dialog and the connection dialog it opens against a live test database server,
 * and judges each attempt by the dialog's result, the messages caught and the rows in the access
 * log. The user accounts are created once and shared, while the profile files, settings, database
 * module and an empty access log are set up anew for each test. A recording seam, made in a test
 * before its dialog, catches messages, opened pages and quits, and its onModal hook plays the user
 * in the connection dialog. Tests that change Settings.ini build a new module afterwards, while
 * changed profiles are picked up by the next login.
 */
#include "data/DBM.h"
#include "data/Secrets.h"
#include "login/ConnectDialog.h"
#include "login/LoginU.h"
#include "login/UserLogin.h"
#include "support/FaultProxy.h"
#include "support/RecordingSeam.h"
#include "support/TestDb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;

namespace {
// Compared whole with the message shown, so any change of wording in the dialog, even of one
// letter, has to be made here too.
const QString kNoSuchUser = QStringLiteral("ไม่สามารถเข้าสู่ระบบได้ กรณาตรวจสอบ Username หรือ Password");
// Only the beginning of a message: the reason follows it, and the closing blank is part of the
// text compared.
const QString kCannotLogin = QStringLiteral("ไม่สามารถ Login ได้ ");

// Gives an empty array when the file cannot be opened, the same as for a file with nothing in it.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

// Each check that fails returns from its test function at once, so server-wide changes made in a
// test are undone before the checks where that is possible.
class TestLogin : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    // Declared after dir, so it is destroyed first even without cleanup(). The dialogs are made
    // without being handed it, yet a login shows up in its username and fullname.
    std::unique_ptr<TDBModule> db;
    // Lasts for the whole run, unlike dir, because the password key kept under it has to outlive a
    // single test.
    QTemporaryDir home;

    // Usable only between init() and cleanup(), since dir is null outside them.
    QString file(const char *name) const { return dir->filePath(QLatin1String(name)); }
    // Points the three profiles at the one test server, each with a database name of its own. Only
    // the port of Zel.ini is the caller's choice; the other two take the server's.
    void writeProfiles(const QString &zelPort)
    {
        const auto s = test::testServer();
        test::writePlainProfile(file("Zel.ini"), s.host, QStringLiteral("zel"), s.user, s.password, zelPort);
        test::writePlainProfile(file("Dovel.ini"), s.host, QStringLiteral("zel63"), s.user, s.password, QString::number(s.port));
        test::writePlainProfile(file("Tarnbeck.ini"), s.host, QStringLiteral("tarnbeck63"), s.user, s.password, QString::number(s.port));
    }
    // COUNT(*) gives one row even when nothing matches, so row 0 can be read without a check and
    // no match comes out as 0.
    static int logRows(const QString &module, const QString &user)
    {
        return test::query(QStringLiteral("SELECT COUNT(*) AS n FROM zel.access_log WHERE access_module = :m AND access_username = :u"),
                           {{QStringLiteral("m"), module}, {QStringLiteral("u"), user}})
            .value(0, QStringLiteral("n"))
            .toInt();
    }
    // Counts every row whatever its module or user. Next to logRows() it shows that nothing else
    // was logged: both giving 1 means the one row is the expected one.
    static int allLogRows() { return test::query(QStringLiteral("SELECT COUNT(*) AS n FROM zel.access_log")).value(0, QStringLiteral("n")).toInt(); }

private slots:
    void initTestCase()
    {
        // The password key under a home of our own: one test swaps it for another user's.
        QVERIFY(home.isValid());
        // Has to come before the first use of the password key, or the key of the user running the
        // tests would be the one read and later removed.
        qputenv("HOME", QFile::encodeName(home.path()));
        QStandardPaths::setTestModeEnabled(true);
        // Clears accounts left by the fixtures or an earlier run, which could otherwise match a
        // login that has to fail.
        test::exec(QStringLiteral("DELETE FROM zel.users"));
        const char *insert = "INSERT INTO zel.users (username, fullname, password, role) VALUES (:u, :f, :p, 'user')";
        // Each entry is user name, full name, password. The order of insertion counts: "twin" has
        // two rows with the same password, and the login is expected to return the first one's
        // full name.
        const QList<QStringList> users = {
            {"demo", "ผู้ใช้ทดลอง", "demo-pass"},
            {"o'neil", "เอก ใจดี ๆ", "p;=\" ไทย x"},
            {"twin", "first twin", "same"},
            {"twin", "second twin", "same"},
            {"accent", "Accent", "café"},
            {"emoji", "Emoji", "pw🐱"},
            {"thai", "Thai", "รหัสผ่าน"},
            // One name under the table's collation, two passwords: the row whose password it is.
            {"shared", "Shared one", "one"},
            {"SHARED", "Shared two", "two"},
            {"", "nobody", ""},  // an empty user name with an empty password is a row like any other
        };
        // The entry with the empty user name is passed over here, so the "empty boxes" login finds
        // no account to match.
        for (const QStringList &u : users)
            if (!u[0].isEmpty())
                test::exec(QString::fromLatin1(insert), {{QStringLiteral("u"), u[0]}, {QStringLiteral("f"), u[1]}, {QStringLiteral("p"), u[2]}});
        // Inserted on its own because the list above holds only texts and cannot carry an SQL
        // NULL.
        test::exec(QStringLiteral("INSERT INTO zel.users (username, fullname, password) VALUES ('nopass', 'No password', NULL)"));
    }
    // Qt Test runs this before each test function and again before each data row, so a profile
    // broken by one row is whole again for the next.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        writeProfiles(QString::number(test::testServer().port));
        QFile settings(file("Settings.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[ZEL]\nERP_PROVIDER=MySQL\nDOWNLOAD_URL=http://dl.velbrook.test/downloads/\n");
        // Closing flushes the text to disk, which has to happen before the module below is built
        // on this directory.
        settings.close();
        db = std::make_unique<TDBModule>(dir->path());
        // The login dialog shows this text in its version label, where login() looks for it.
        db->app_version = QStringLiteral("ZEL Build(63.8.26.1)");
        // Lets the tests compare absolute row counts instead of differences.
        test::exec(QStringLiteral("DELETE FROM zel.access_log"));
    }
    void cleanup()
    {
        // The module goes before the directory it was given, so it never outlives its files.
        db.reset();
        dir.reset();
    }

    void login_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("fullname");  // empty: the login fails with kNoSuchUser
        QTest::newRow("right user") << "demo"
                                    << "demo-pass"
                                    << "ผู้ใช้ทดลอง";
        // One letter short of the stored password, so a comparison by prefix would show up here.
        QTest::newRow("wrong password") << "demo"
                                        << "demo-pas"
                                        << "";
        QTest::newRow("password with a leading blank is sent as typed") << "demo"
                                                                        << " demo-pass"
                                                                        << "";
        // The user name is empty too, so this also covers pressing the button in an untouched
        // dialog.
        QTest::newRow("empty boxes") << ""
                                     << ""
                                     << "";
        QTest::newRow("quotes and Thai") << "o'neil"
                                         << "p;=\" ไทย x"
                                         << "เอก ใจดี ๆ";
        // Put between quotes without escaping, this text would turn the condition into username=''
        // OR '1'='1' and match every account. It has to be treated as an ordinary unknown name.
        QTest::newRow("SQL text as user name") << "' OR '1'='1"
                                               << "' OR '1'='1"
                                               << "";
        // Name and password fit both rows, so only the full name tells which one was taken.
        QTest::newRow("two matching rows: the first") << "twin"
                                                      << "same"
                                                      << "first twin";
        // The password compares byte for byte; the user name by the table's collation.
        QTest::newRow("password in other case") << "demo"
                                                << "DEMO-PASS"
                                                << "";
        // Many SQL collations pad with blanks and ignore them at the end, so this row would be
        // accepted if such a collation compared the passwords.
        QTest::newRow("password with a trailing blank") << "demo"
                                                        << "demo-pass "
                                                        << "";
        QTest::newRow("user name in other case") << "DEMO"
                                                 << "demo-pass"
                                                 << "ผู้ใช้ทดลอง";
        // A collation that ignores accents takes "cafe" and "café" as equal; the password
        // comparison must not.
        QTest::newRow("accent dropped") << "accent"
                                        << "cafe"
                                        << "";
        QTest::newRow("accent as typed") << "accent"
                                         << "café"
                                         << "Accent";
        // Some utf8mb4 collations give all characters beyond the basic plane the same weight,
        // which would make any two emoji equal.
        QTest::newRow("other emoji") << "emoji"
                                     << "pw🐶"
                                     << "";
        QTest::newRow("same emoji") << "emoji"
                                    << "pw🐱"
                                    << "Emoji";
        // The typed text lacks one combining mark of the stored password, which a collation may
        // weigh as nothing.
        QTest::newRow("Thai tone mark left out") << "thai"
                                                 << "รหัสผาน"
                                                 << "";
        QTest::newRow("Thai as stored") << "thai"
                                        << "รหัสผ่าน"
                                        << "Thai";
        QTest::newRow("same name, first row's password") << "shared"
                                                         << "one"
                                                         << "Shared one";
        // The first row matching the name has the other password, so stopping there would refuse a
        // correct login. The full name proves that the second row was found.
        QTest::newRow("same name, second row's password") << "shared"
                                                          << "two"
                                                          << "Shared two";
        QTest::newRow("same name, neither password") << "shared"
                                                     << "three"
                                                     << "";
        // A NULL read from the database turns into an empty QString, so a plain comparison with
        // the empty box would succeed. An account without a password must still be refused.
        QTest::newRow("no stored password, empty typed") << "nopass"
                                                         << ""
                                                         << "";
        // Guards against the missing password being turned into the word itself somewhere on the
        // way.
        QTest::newRow("no stored password, text typed") << "nopass"
                                                        << "NULL"
                                                        << "";
    }
    // Goes through the shown dialog and its button, with an empty expected full name choosing the
    // refused branch of the checks.
    void login()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, fullname);
        test::RecordingSeam ui;
        TLoginForm form;
        QCOMPARE(form.lbVersion->text(), QStringLiteral("ZEL Build(63.8.26.1)"));
        form.show();
        form.TxtUser->setText(user);
        form.TxtPassword->setText(password);
        QTest::mouseClick(form.BtnLogin, Qt::LeftButton);
        // Checked before the branches because the busy state has to be left again after a refusal
        // as much as after a success.
        QCOMPARE(ui.busyDepth, 0);
        if (fullname.isEmpty()) {
            QCOMPARE(ui.errors, QStringList{kNoSuchUser});
            // A dialog that was never closed also has the result Rejected, so the visibility check
            // on the next line is what proves it stayed open.
            QCOMPARE(form.result(), int(QDialog::Rejected));
            QVERIFY(form.isVisible());
            // What was typed stays in both boxes, so the user can correct it instead of starting
            // over.
            QCOMPARE(form.TxtUser->text(), user);
            QCOMPARE(form.TxtPassword->text(), password);
            // A refused login leaves nothing of the attempt in the shared module.
            QCOMPARE(db->username, QString());
            QCOMPARE(allLogRows(), 0);
            QCOMPARE(ui.quits, 0);
        } else {
            QCOMPARE(ui.errors, QStringList());
            QCOMPARE(form.result(), int(QDialog::Accepted));
            // Ignores case because "DEMO" is a valid way to type the stored "demo".
            QCOMPARE(db->username.compare(user, Qt::CaseInsensitive), 0);  // as stored
            QCOMPARE(db->fullname, fullname);
            QCOMPARE(logRows(QStringLiteral("Login"), user), 1);
            QCOMPARE(allLogRows(), 1);
            QCOMPARE(ui.quits, 0);
        }
    }

    // What the server writes down of a login (its general log, where a process list or a slow
    // log sees the same text) names the user and never holds the typed password.
    void passwordNeverReachesTheServer_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right") << "demo-pass" << true;
        // An unusual text, so that finding it in the log could only come from this attempt.
        QTest::newRow("wrong") << "typed-wrong-9" << false;
    }
    void passwordNeverReachesTheServer()
    {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        // Sends the general log to a table, so that the test can search it with SQL.
        test::execText(QStringLiteral("SET GLOBAL log_output = 'TABLE'"));
        // Emptied while logging is still off, so the counts below see only this login.
        test::execText(QStringLiteral("TRUNCATE TABLE mysql.general_log"));
        test::execText(QStringLiteral("SET GLOBAL general_log = 1"));
        // Calls the login itself without the dialog, so that the logged statements come from
        // nothing but the attempt.
        const bool loggedIn = UserLogin().login(*db, QStringLiteral("demo"), password);
        // Switched off before anything is counted, because the counting queries carry the password
        // as their value and would be logged themselves. It also comes before the first check,
        // since a failing check returns and would leave the server logging.
        test::execText(QStringLiteral("SET GLOBAL general_log = 0"));
        QCOMPARE(loggedIn, accepted);
        // The condition passed in has to refer to the value as :v, the only name bound here.
        const auto count = [](const QString &where, const QString &v) {
            return test::query(QStringLiteral("SELECT COUNT(*) AS n FROM mysql.general_log WHERE ") + where, {{QStringLiteral("v"), v}})
                .value(0, QStringLiteral("n"))
                .toInt();
        };
        // The pattern has no wildcards, so LIKE must match the whole statement: the user is looked
        // up by name alone, once, with no password condition attached.
        QCOMPARE(count(QStringLiteral("CONVERT(argument USING utf8mb4) LIKE :v"),
                       QStringLiteral("select * from users where username='demo'")),
                 1);
        QCOMPARE(count(QStringLiteral("LOCATE(:v, CONVERT(argument USING utf8mb4)) > 0"), password), 0);
        // The access-log entry contains this word, so an accepted login leaves one such statement
        // and a refused one leaves none.
        QCOMPARE(count(QStringLiteral("LOCATE(:v, CONVERT(argument USING utf8mb4)) > 0"), QStringLiteral("Login")), accepted ? 1 : 0);
        test::execText(QStringLiteral("TRUNCATE TABLE mysql.general_log"));
    }

    // Each typed character of the password shows as "*", as the designed dialog has it.
    void passwordEchoesStars()
    {
        TLoginForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.TxtPassword->setFocus();
        QTest::keyClicks(form.TxtPassword, QStringLiteral("ab1"));
        // The box itself keeps the real text; only what it displays is replaced, one star for each
        // character.
        QCOMPARE(form.TxtPassword->text(), QStringLiteral("ab1"));
        QCOMPARE(form.TxtPassword->displayText(), QStringLiteral("***"));
    }

    void enterKeys()
    {
        test::RecordingSeam ui;
        TLoginForm form;
        form.show();
        // Moving the focus is tested below, and that needs a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.TxtUser->setFocus();
        form.TxtUser->setText(QStringLiteral("demo"));
        form.TxtPassword->setText(QStringLiteral("demo-pass"));
        // Both boxes are already filled correctly, so a login started from here would succeed and
        // be noticed.
        QTest::keyClick(form.TxtUser, Qt::Key_Return);
        QCOMPARE(form.result(), int(QDialog::Rejected));  // Enter in the user box never logs in
        QCOMPARE(allLogRows(), 0);
        // Instead of logging in, Enter in the user box moves on to the password box.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form.TxtPassword));
        QTest::keyClick(form.TxtUser, Qt::Key_Escape);
        QVERIFY(form.isVisible());  // Escape does nothing
        QCOMPARE(ui.quits, 0);
        // Key_Enter is the key on the number pad and Key_Return the main one, used above; the
        // login is started here with the former.
        QTest::keyClick(form.TxtPassword, Qt::Key_Enter);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(logRows(QStringLiteral("Login"), QStringLiteral("demo")), 1);
    }

    void profileFailuresStopTheLogin_data()
    {
        QTest::addColumn<QString>("broken");      // which file
        QTest::addColumn<QByteArray>("content");  // empty: the file is removed
        // A piece of text the message must contain, so the user can tell what to mend. An empty
        // text is contained in any message and so asks for nothing.
        QTest::addColumn<QString>("inError");
        QTest::newRow("missing Tarnbeck.ini") << "Tarnbeck.ini" << QByteArray() << "Tarnbeck.ini";
        QTest::newRow("Dovel port not a number") << "Dovel.ini" << QByteArray("[SECURITY]\nDB_SERVER=x\nDB_PORT=abc\n") << "abc";
        // An empty value cannot be quoted back, so the message has to name the setting instead.
        QTest::newRow("Zel port empty") << "Zel.ini" << QByteArray("[SECURITY]\nDB_SERVER=x\nDB_PORT=\n") << "DB_PORT";
        // The profile itself is well formed and only the connection fails. The reason then comes
        // from elsewhere, so no particular text is expected.
        QTest::newRow("Zel server unreachable") << "Zel.ini" << QByteArray("[SECURITY]\nDB_SERVER=127.0.0.1\nDB_NAME=zel\nDB_PORT=1\n") << "";
    }
    void profileFailuresStopTheLogin()
    {
        QFETCH(QString, broken);
        QFETCH(QByteArray, content);
        QFETCH(QString, inError);
        const QString path = dir->filePath(broken);
        // Removed in every case; it is written again below only if the row has content, which
        // leaves the "missing" row without the file.
        QFile::remove(path);
        if (!content.isEmpty()) {
            // The file object ends with this block and so is flushed and closed before the login
            // reads the profile.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        test::RecordingSeam ui;
        TLoginForm form;
        form.TxtUser->setText(QStringLiteral("demo"));
        form.TxtPassword->setText(QStringLiteral("demo-pass"));
        form.Login();
        QCOMPARE(ui.errors.size(), 1);
        // The length check makes sure a reason follows the fixed beginning.
        QVERIFY2(ui.errors[0].startsWith(kCannotLogin) && ui.errors[0].size() > kCannotLogin.size(), qPrintable(ui.errors[0]));
        QVERIFY2(ui.errors[0].contains(inError), qPrintable(ui.errors[0]));
        // The message may describe the connection but must not give away the database password
        // from the profile.
        QVERIFY(!ui.errors[0].contains(test::testServer().password));
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(ui.busyDepth, 0);
        QCOMPARE(allLogRows(), 0);
        // Mend the profiles: the next attempt reads them again and succeeds.
        ui.clear();
        // The same dialog and module are used again, so recovery must not depend on restarting the
        // program.
        writeProfiles(QString::number(test::testServer().port));
        form.Login();
        QCOMPARE(ui.errors, QStringList());
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    void nextLoginReconnectsAfterTheServerDroppedTheLink()
    {
        test::RecordingSeam ui;
        {
            // The inner block ends the first dialog before the link is cut, leaving the module's
            // connection as the only thing carried over.
            TLoginForm first;
            first.TxtUser->setText(QStringLiteral("demo"));
            first.TxtPassword->setText(QStringLiteral("demo-pass"));
            first.Login();
            QCOMPARE(first.result(), int(QDialog::Accepted));
        }
        // The session is ended from outside, so the module's connection learns of it only when it
        // is next used.
        test::killSession(db->ZelConn);
        TLoginForm second;
        second.TxtUser->setText(QStringLiteral("demo"));
        second.TxtPassword->setText(QStringLiteral("demo-pass"));
        second.Login();
        // The reconnect has to be silent: the user sees no message about the dropped link.
        QCOMPARE(ui.errors, QStringList());
        QCOMPARE(second.result(), int(QDialog::Accepted));
        // One row from each login, so the second one's access-log entry was written over the new
        // connection too.
        QCOMPARE(logRows(QStringLiteral("Login"), QStringLiteral("demo")), 2);
    }

    void serverStoppedAndBackAgain()
    {
        // A server of its own, so that stopping it leaves the others alone.
        QTemporaryDir serverDir;
        const QString script = test::sourceDir() + QStringLiteral("/scripts/mariadb-private.sh");
        // Runs the script with the given input and reports whether it ended with exit code 0. Up
        // to two minutes are allowed, as starting a database server can be slow.
        const auto run = [&](const QStringList &args, const QByteArray &input = {}) {
            QProcess p;
            p.start(QStringLiteral("bash"), QStringList{script} + args);
            p.write(input);
            // Marks the end of the input; without it a command reading SQL from its standard input
            // would go on waiting for more.
            p.closeWriteChannel();
            p.waitForFinished(120000);
            return p.exitCode() == 0;
        };
        QVERIFY(run({"start", serverDir.path()}));
        QFile schema(test::fixturesDir() + QStringLiteral("/10_zel.sql"));
        QVERIFY(schema.open(QIODevice::ReadOnly));
        // This server has none of the shared accounts, so the one user the attempts need is added
        // after the schema.
        QVERIFY(run({"sql", serverDir.path()}, schema.readAll() + "\nINSERT INTO zel.users (username, fullname, password) VALUES ('demo', 'd', 'demo-pass');"));
        // Reads the port and password from the files in the server's directory and writes them
        // into Zel.ini. It has to run after each start, because the port may have changed;
        // trimming removes a line end that would spoil the values.
        const auto point = [&] {
            QFile port(serverDir.filePath("port")), pw(serverDir.filePath("password"));
            QVERIFY(port.open(QIODevice::ReadOnly) && pw.open(QIODevice::ReadOnly));
            test::writePlainProfile(file("Zel.ini"), "127.0.0.1", "zel", "zel_admin", QString::fromUtf8(pw.readAll()).trimmed(),
                                    QString::fromUtf8(port.readAll()).trimmed());
        };
        point();
        test::RecordingSeam ui;
        // A new dialog for each attempt, while the module with its connection stays the same
        // throughout.
        const auto attempt = [&] {
            TLoginForm form;
            form.TxtUser->setText("demo");
            form.TxtPassword->setText("demo-pass");
            form.Login();
            return form.result();
        };
        QCOMPARE(attempt(), int(QDialog::Accepted));
        // The module's connection from the first attempt has not been closed by the test, so the
        // next attempt starts out with a link to a server that is gone.
        QVERIFY(run({"stop", serverDir.path()}));
        QCOMPARE(attempt(), int(QDialog::Rejected));
        QCOMPARE(ui.errors.size(), 1);
        QVERIFY2(ui.errors[0].startsWith(kCannotLogin), qPrintable(ui.errors[0]));
        QVERIFY(run({"start", serverDir.path()}));  // back, maybe on another port
        point();
        ui.clear();
        QCOMPARE(attempt(), int(QDialog::Accepted));
        QCOMPARE(ui.errors, QStringList());
        // Stopped before serverDir goes out of scope and deletes the directory the server works
        // in.
        QVERIFY(run({"stop", serverDir.path()}));
    }

    void stalledServerEndsTheLoginInTime()
    {
        QFile settings(file("Settings.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The two limits differ on purpose: the message checked below speaks of 2 seconds, which
        // shows that the connect limit ended the wait and not the query limit of 3.
        settings.write("[ZEL]\nERP_PROVIDER=MySQL\nQUERY_TIMEOUT_S=3\nCONNECT_TIMEOUT_S=2\n");
        settings.close();
        // The module made in init() was built on the earlier settings, so a new one is needed for
        // the time limits to count.
        db = std::make_unique<TDBModule>(dir->path());
        const auto s = test::testServer();
        // Stands between the login and the real server; the profile below therefore names the
        // proxy's port.
        test::FaultProxy proxy(s.host, quint16(s.port));
        test::writePlainProfile(file("Zel.ini"), "127.0.0.1", "zel", s.user, s.password, QString::number(proxy.port()));
        test::RecordingSeam ui;
        TLoginForm form;
        form.TxtUser->setText(QStringLiteral("demo"));
        form.TxtPassword->setText(QStringLiteral("demo-pass"));
        proxy.setStalled(true);  // the server takes the connection and never answers
        QElapsedTimer clock;
        clock.start();
        form.Login();
        // Far above the 2 seconds expected, so a slow machine passes and only a login that hangs
        // fails.
        QVERIFY2(clock.elapsed() < 10000, "hang guard");
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(ui.errors.size(), 1);
        // The message has to give the time limit and the address with the port, here the proxy's,
        // so the user knows which server was silent.
        QVERIFY2(ui.errors[0].startsWith(kCannotLogin) && ui.errors[0].contains(QStringLiteral("ไม่ตอบภายใน 2 วินาที"))
                     && ui.errors[0].contains(QStringLiteral("127.0.0.1:%1").arg(proxy.port())),
                 qPrintable(ui.errors[0]));
        QCOMPARE(ui.busyDepth, 0);
    }

    void failedAccessLogDoesNotStopTheLogin()
    {
        // Renaming makes the insert fail but keeps the table and its structure for the later
        // tests.
        test::exec(QStringLiteral("RENAME TABLE zel.access_log TO zel.access_log_away"));
        test::RecordingSeam ui;
        TLoginForm form;
        form.TxtUser->setText(QStringLiteral("demo"));
        form.TxtPassword->setText(QStringLiteral("demo-pass"));
        form.Login();
        // Put back before the first check, because a failing check would return and leave every
        // later test without the table.
        test::exec(QStringLiteral("RENAME TABLE zel.access_log_away TO zel.access_log"));
        QCOMPARE(ui.errors.size(), 1);
        // A different beginning from a refused login: the user is told about the log entry, but is
        // logged in all the same.
        QVERIFY(ui.errors[0].startsWith(QStringLiteral("Error")));
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(db->username, QStringLiteral("demo"));
    }

    void updateLogsOpensThePageAndEnds()
    {
        test::RecordingSeam ui;
        TLoginForm form;
        form.show();
        form.Login();  // a failed attempt points the connections at the profiles
        // The boxes are empty, so the attempt reaches the server and is refused as an unknown user
        // rather than failing on a profile.
        QCOMPARE(ui.errors, QStringList{kNoSuchUser});
        QTest::mouseClick(form.BtnUpdate, Qt::LeftButton);
        // Nobody is logged in at this point, so the entry carries an empty user name.
        QCOMPARE(logRows(QStringLiteral("Update ระบบ"), QString()), 1);
        QCOMPARE(allLogRows(), 1);
        // The address is the DOWNLOAD_URL that init() wrote to Settings.ini.
        QCOMPARE(ui.openedUrls, QList<QUrl>{QUrl(QStringLiteral("http://dl.velbrook.test/downloads/"))});
        QCOMPARE(ui.quits, 1);
        QCOMPARE(form.result(), int(QDialog::Rejected));
    }

    void updateWithUnreachableDefaultsStillEnds()
    {
        test::RecordingSeam ui;
        // No login comes first here, so the connection has not been pointed at the profiles and
        // this port still holds when the button is clicked.
        db->ZelConn.setPort(1);  // the defaults do not reach any server here
        TLoginForm form;
        form.show();
        QTest::mouseClick(form.BtnUpdate, Qt::LeftButton);
        // Only the log entry fails and is reported; the page still opens and the program still
        // ends, so an update stays possible without a database.
        QCOMPARE(ui.errors.size(), 1);
        QVERIFY(ui.errors[0].startsWith(QStringLiteral("Error")));
        QCOMPARE(ui.openedUrls.size(), 1);
        QCOMPARE(ui.quits, 1);
    }

    void closeEndsWithoutLogging()
    {
        test::RecordingSeam ui;
        TLoginForm form;
        form.show();
        QTest::mouseClick(form.BtnClose, Qt::LeftButton);
        QCOMPARE(ui.quits, 1);
        QCOMPARE(allLogRows(), 0);
        TLoginForm other;
        other.show();
        other.close();  // as the window system would
        // One quit from the button above and one from closing this window, so both ways out end
        // the program.
        QCOMPARE(ui.quits, 2);
    }

    void connectDialogWritesOnlyAfterSuccess()
    {
        const auto s = test::testServer();
        const QString zelIni = file("Zel.ini");
        QFile f(zelIni);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The comment line, the setting the dialog does not show and the CRLF line ends are there
        // to be found again unchanged after the dialog has saved.
        f.write(QStringLiteral("; kept\r\n[SECURITY]\r\nMainDBPath=C:\\Zel\r\nDB_SERVER=%1\r\nDB_NAME=zel\r\nUSERNAME=%2\r\nPASSWORD=%3\r\nDB_PORT=%4\r\n")
                    .arg(s.host, s.user, s.password)
                    .arg(s.port)
                    .toUtf8());
        f.close();
        const QByteArray before = fileBytes(zelIni);

        test::RecordingSeam ui;
        TLoginForm form;
        // Cancel: nothing written.
        QStringList seen;
        // Called with the dialog in place of a user; the value returned serves as the dialog's
        // result.
        ui.onModal = [&](QDialog *d) {
            auto *c = qobject_cast<TConnectDialog *>(d);
            seen << c->windowTitle() << c->edServer->text() << c->edPassword->text() << QString::number(c->edPort->value());
            // A changed value is left in the box when cancelling, so the unchanged file below
            // proves that it was thrown away.
            c->edServer->setText(QStringLiteral("changed"));
            QTest::mouseClick(c->btnCancel, Qt::LeftButton);
            return c->result();
        };
        QTest::mouseClick(form.BtnSettting, Qt::LeftButton);
        // The password is remembered: the dialog shows what the profile holds.
        QCOMPARE(seen, (QStringList{QStringLiteral("Connect"), s.host, s.password, QString::number(s.port)}));
        QCOMPARE(ui.modalDialogs, QStringList{"zel::TConnectDialog"});
        QCOMPARE(fileBytes(zelIni), before);

        // Three failed attempts: closes as cancelled, file untouched.
        ui.onModal = [&](QDialog *d) {
            auto *c = qobject_cast<TConnectDialog *>(d);
            // Nothing is expected to listen on this port, so each click fails. All three go to the
            // same open dialog, which counts them.
            c->edPort->setValue(1);
            for (int i = 0; i < 3; ++i)
                QTest::mouseClick(c->btnConnect, Qt::LeftButton);
            return c->result();
        };
        QTest::mouseClick(form.BtnSettting, Qt::LeftButton);
        QCOMPARE(ui.errors.size(), 3);
        QCOMPARE(fileBytes(zelIni), before);

        // A failure, then success: written with the values entered, password protected.
        ui.clear();
        // Semicolon, equals sign and quote have meanings in profile files and connection strings,
        // and the Thai letters need the right encoding. It has no single quote, so it can be
        // placed in the SQL below as it is.
        const QString newPassword = QStringLiteral("n3w;=\" ไทย");
        test::execText(QStringLiteral("CREATE OR REPLACE USER 'zel_edit'@'127.0.0.1' IDENTIFIED BY '%1'").arg(newPassword));
        // SELECT is needed to look up the user and INSERT to write the access-log row checked at
        // the end.
        test::execText(QStringLiteral("GRANT SELECT, INSERT ON zel.* TO 'zel_edit'@'127.0.0.1'"));
        ui.onModal = [&](QDialog *d) {
            auto *c = qobject_cast<TConnectDialog *>(d);
            c->edUser->setText(QStringLiteral("zel_edit"));
            // Fails first and succeeds next in the same dialog, so the file must be written with
            // the second password and not the first.
            c->edPassword->setText(QStringLiteral("wrong"));
            QTest::mouseClick(c->btnConnect, Qt::LeftButton);
            c->edPassword->setText(newPassword);
            QTest::mouseClick(c->btnConnect, Qt::LeftButton);
            return c->result();
        };
        QTest::mouseClick(form.BtnSettting, Qt::LeftButton);
        QCOMPARE(ui.errors.size(), 1);
        const QByteArray after = fileBytes(zelIni);
        // Saving replaces only the values the dialog edits; all that stood before them is kept
        // byte for byte.
        QVERIFY(after.startsWith("; kept\r\n[SECURITY]\r\nMainDBPath=C:\\Zel\r\n"));
        QVERIFY(!after.contains(newPassword.toUtf8()));
        // The counterpart of the check above: the password is unreadable in the file but comes
        // back whole through the profile reader.
        const ProfileValues back = readProfile(zelIni);
        QCOMPARE(back.username, QStringLiteral("zel_edit"));
        QCOMPARE(back.password, newPassword);
        QCOMPARE(back.port, QString::number(s.port));
        QCOMPARE(back.server, s.host);
        // The new values log in from now on.
        form.TxtUser->setText(QStringLiteral("demo"));
        form.TxtPassword->setText(QStringLiteral("demo-pass"));
        form.Login();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // Only the final login was logged; trying out connections in the dialog leaves no row.
        QCOMPARE(test::query(QStringLiteral("SELECT COUNT(*) AS n FROM zel.access_log")).value(0, QStringLiteral("n")).toInt(), 1);
    }

    void storedPasswordThatDoesNotOpenIsNeverSent()
    {
        // A protected password made under another key, and a server account whose
        // password is that very text: sending it as it stands would log in.
        const QString stored = protectSecret(QStringLiteral("the real one"));
        const QString key = secretKeyPath();
        // Without its key file the text protected above can no longer be opened, as if it came
        // from another user.
        QVERIFY(QFile::remove(key));
        const QString other = protectSecret(QStringLiteral("made with a new key"));  // a new key
        // These two checks establish the starting point: the old text does not open under the new
        // key, while protection with the new key works.
        QVERIFY(!unprotectSecret(stored));
        QVERIFY(unprotectSecret(other));
        test::execText(QStringLiteral("CREATE OR REPLACE USER 'zel_locked'@'127.0.0.1' IDENTIFIED BY '%1'").arg(stored));
        test::execText(QStringLiteral("GRANT SELECT, INSERT ON zel.* TO 'zel_locked'@'127.0.0.1'"));
        const auto s = test::testServer();
        // Writes the protected text into the profile unchanged, so the login meets it just as it
        // would a saved password.
        test::writePlainProfile(file("Zel.ini"), s.host, QStringLiteral("zel"), QStringLiteral("zel_locked"), stored,
                                QString::number(s.port));

        test::RecordingSeam ui;
        TLoginForm form;
        form.TxtUser->setText(QStringLiteral("demo"));
        form.TxtPassword->setText(QStringLiteral("demo-pass"));
        form.Login();
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(ui.errors.size(), 1);
        // The message names the profile whose password could not be read, so the user knows which
        // one to enter again.
        QVERIFY2(ui.errors[0].startsWith(kCannotLogin) && ui.errors[0].contains(QStringLiteral("Zel.ini")), qPrintable(ui.errors[0]));
        QVERIFY(!ui.errors[0].contains(stored));
        // Shows that the protected text was not even handed to the connection, let alone sent.
        QVERIFY(db->ZelConn.password() != stored);
        QCOMPARE(allLogRows(), 0);

        // Its settings button opens the dialog with an empty password box, not the protected text.
        ui.clear();
        // Differs from an empty text, so the test can tell an empty password box from a dialog
        // that never opened.
        QString shown = QStringLiteral("not asked");
        ui.onModal = [&](QDialog *d) {
            shown = qobject_cast<TConnectDialog *>(d)->edPassword->text();
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(form.BtnSettting, Qt::LeftButton);
        QCOMPARE(ui.errors, QStringList());
        QCOMPARE(shown, QString());
        test::execText(QStringLiteral("DROP USER 'zel_locked'@'127.0.0.1'"));
    }

    // A first run: the dialog says which profiles are still to be set up and with which button;
    // each button opens the connection dialog on the defaults, and "Connect" writes the file.
    void firstRunGuides_data()
    {
        QTest::addColumn<QByteArray>("zel");  // the files' contents; empty: no file
        QTest::addColumn<QByteArray>("dovel");
        QTest::addColumn<QString>("notice");  // what the dialog lists
        QTest::newRow("no profile files") << QByteArray() << QByteArray()
                                          << "กดปุ่ม DB: ยังไม่มีไฟล์ Zel.ini\nกดปุ่ม VELBrook: ยังไม่มีไฟล์ Dovel.ini\n"
                                             "กดปุ่ม Tarnbeck: ยังไม่มีไฟล์ Tarnbeck.ini";
        // Three states in one row: the first file names no port, the second has one that is not a
        // number, and the third is missing. Each has its own wording in the notice.
        QTest::newRow("profiles without a port") << QByteArray("[SECURITY]\r\nDB_SERVER=\r\nUSERNAME=\r\n")
                                                 << QByteArray("[SECURITY]\nDB_PORT=14x33\n")
                                                 << "กดปุ่ม DB: Zel.ini ยังไม่ได้ระบุพอร์ต\nกดปุ่ม VELBrook: Dovel.ini มีพอร์ตที่ไม่ถูกต้อง\n"
                                                    "กดปุ่ม Tarnbeck: ยังไม่มีไฟล์ Tarnbeck.ini";
    }
    void firstRunGuides()
    {
        QFETCH(QByteArray, zel);
        QFETCH(QByteArray, dovel);
        QFETCH(QString, notice);
        // init() has just written all three, and a first run starts without them.
        for (const char *name : {"Zel.ini", "Dovel.ini", "Tarnbeck.ini"})
            QFile::remove(file(name));
        const auto put = [&](const char *name, const QByteArray &bytes) {
            if (bytes.isEmpty())
                return;
            QFile f(file(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        put("Zel.ini", zel);
        put("Dovel.ini", dovel);
        QFile settings(file("Settings.ini"));
        // Appended, so the two servers fall into the section init() began and its settings are
        // kept.
        QVERIFY(settings.open(QIODevice::Append));
        settings.write("ZEL_SERVER=exchange.velbrook.test\nDOVEL_SERVER=erp1.velbrook.test\n");
        settings.close();
        db = std::make_unique<TDBModule>(dir->path());

        test::RecordingSeam ui;
        TLoginForm form;
        form.show();
        QVERIFY(form.lbProfileNotice->isVisible());
        QCOMPARE(form.lbProfileNotice->text(), notice);
        // The notice can take up three lines, and its lower edge must still lie inside the dialog.
        QVERIFY2(form.lbProfileNotice->geometry().bottom() < form.height(), qPrintable(QString::number(form.lbProfileNotice->geometry().bottom())));

        // The login names the first profile that is not set up, in Thai, with the path as the system writes it.
        form.TxtUser->setText(QStringLiteral("demo"));
        form.TxtPassword->setText(QStringLiteral("demo-pass"));
        form.Login();
        QCOMPARE(ui.errors.size(), 1);
        // Where several profiles are not ready, only the first one is reported. In the first row
        // its file is missing; in the second it exists but has no port.
        QVERIFY2(ui.errors[0].startsWith(kCannotLogin + (zel.isEmpty() ? QStringLiteral("ไม่พบไฟล์การตั้งค่า ") : QStringLiteral("ไม่ได้ระบุพอร์ตในไฟล์การตั้งค่า ")) + QDir::toNativeSeparators(file("Zel.ini"))),
                 qPrintable(ui.errors[0]));

        const auto s = test::testServer();
        const struct {
            QPushButton *button;
            const char *file;
            QStringList defaults;  // server, database, user, port, password as the dialog opens
        } profiles[] = {
            {form.BtnSettting, "Zel.ini", {"exchange.velbrook.test", "zel", "apps", "0", ""}},
            {form.BtnDovelDBSetting, "Dovel.ini", {"erp1.velbrook.test", "Zel63", "qad", "0", ""}},
            {form.BtnTarnbeckDB, "Tarnbeck.ini", {"localhost", "Tarnbeck63", "sa", "0", ""}},
        };
        for (const auto &p : profiles) {
            ui.clear();
            QStringList seen;
            ui.onModal = [&](QDialog *d) {
                auto *c = qobject_cast<TConnectDialog *>(d);
                // Read before the boxes are changed, so it holds what the dialog opened with, in
                // the same order as the defaults list.
                seen << c->edServer->text() << c->edDatabase->text() << c->edUser->text() << QString::number(c->edPort->value())
                     << c->edPassword->text();
                // The database box is left alone, which is why the saved profile must contain the
                // default name.
                c->edServer->setText(s.host);
                c->edUser->setText(s.user);
                c->edPassword->setText(s.password);
                c->edPort->setValue(s.port);
                QTest::mouseClick(c->btnConnect, Qt::LeftButton);
                return c->result();
            };
            QTest::mouseClick(p.button, Qt::LeftButton);
            QCOMPARE(ui.modalDialogs, QStringList{"zel::TConnectDialog"});
            QCOMPARE(ui.errors, QStringList());
            QCOMPARE(seen, p.defaults);
            const QByteArray written = fileBytes(file(p.file));
            QVERIFY2(written.contains("DB_PORT=" + QByteArray::number(s.port)), written.constData());
            QVERIFY(!written.contains(s.password.toUtf8()));  // protected
            const ProfileValues back = readProfile(file(p.file));
            QCOMPARE(back.password, s.password);
            QCOMPARE(back.database, p.defaults[1]);
            // The notice is brought up to date after each dialog, so a finished profile drops out
            // while the others are still listed.
            QVERIFY(!form.lbProfileNotice->text().contains(QLatin1String(p.file)));
        }
        // With the third profile saved nothing is left to list, and the notice disappears.
        QVERIFY(!form.lbProfileNotice->isVisible());
        ui.clear();
        form.Login();
        QCOMPARE(ui.errors, QStringList());
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    // A file that is not a readable profile gets a clear word and loses nothing.
    void badProfileFileLosesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");  // how the first message begins
        QTest::newRow("a folder in its place") << "folder"
                                               << "อ่านไฟล์การตั้งค่า ";
        QTest::newRow("saved as UTF-16") << "utf16"
                                         << "ไฟล์การตั้งค่า ";
        QTest::newRow("read-only, no port") << "readonly"
                                            << "บันทึกไฟล์การตั้งค่า ";
    }
    void badProfileFileLosesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        const QString dovel = file("Dovel.ini");
        QFile::remove(dovel);
        QByteArray before;
        if (kind == u"folder") {
            QVERIFY(QDir().mkdir(dovel));
        } else {
            // The length is given because the text contains zero bytes, at the first of which it
            // would otherwise end: 2 bytes of byte-order mark and 12 characters of 2 bytes each
            // make 26.
            before = kind == u"utf16" ? QByteArray("\xFF\xFE[\0S\0E\0C\0U\0R\0I\0T\0Y\0]\0\r\0\n\0", 26)
                                      : QByteArray("; kept\n[SECURITY]\nDB_SERVER=erp\n");
            QFile f(dovel);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
            // Closed first, so the content is on disk before the file is made read-only.
            f.close();
            if (kind == u"readonly")
                QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        const auto s = test::testServer();
        test::RecordingSeam ui;
        TLoginForm form;
        form.show();
        // In all three cases the profile is listed as not ready, whatever is wrong with it.
        QVERIFY(form.lbProfileNotice->text().contains(QStringLiteral("กดปุ่ม VELBrook: ")));
        int connects = 0;
        QString keptPassword;
        // Starts at -1, so the 0 checked later can only have been read from a dialog that stayed
        // open.
        int failed = -1;
        // Enters correct values, so the connection itself succeeds and what happens next depends
        // only on whether the file can be written.
        ui.onModal = [&](QDialog *d) {
            auto *c = qobject_cast<TConnectDialog *>(d);
            c->edServer->setText(s.host);
            c->edUser->setText(s.user);
            c->edPassword->setText(s.password);
            c->edDatabase->setText(QStringLiteral("zel63"));
            c->edPort->setValue(s.port);
            QTest::mouseClick(c->btnConnect, Qt::LeftButton);
            ++connects;
            if (c->result() == QDialog::Accepted)
                return c->result();
            // Still open with what was entered: the user gives up here.
            keptPassword = c->edPassword->text();
            failed = c->failedAttempts();
            QTest::mouseClick(c->btnCancel, Qt::LeftButton);
            return c->result();
        };
        QTest::mouseClick(form.BtnDovelDBSetting, Qt::LeftButton);
        // A failure arrives as an error and a successful repair as information; joined, they must
        // come to exactly one message.
        const QStringList said1 = ui.errors + ui.infos;
        QCOMPARE(said1.size(), 1);
        QVERIFY2(said1[0].startsWith(said + QDir::toNativeSeparators(dovel)), qPrintable(said1[0]));
        if (kind == u"folder") {
            // A folder cannot be read as a profile, so the connection dialog does not open, and
            // the folder stays where it was.
            QCOMPARE(ui.modalDialogs, QStringList());
            QVERIFY(QFileInfo(dovel).isDir());
        } else if (kind == u"readonly") {
            QCOMPARE(connects, 1);
            QVERIFY(said1[0].contains(QStringLiteral("อ่านอย่างเดียว")));
            QCOMPARE(keptPassword, s.password);
            // Failing to save does not count towards the three failed connections, so the user may
            // go on trying with the entries kept.
            QCOMPARE(failed, 0);
            QCOMPARE(fileBytes(dovel), before);
        } else {
            // The damaged file is kept whole beside the new one.
            QCOMPARE(ui.infos.size(), 1);
            // The copy is compared byte for byte, so nothing of the unreadable file is lost
            // although a new profile takes its place.
            QCOMPARE(fileBytes(dovel + QStringLiteral(".bak")), before);
            QVERIFY(ui.infos[0].contains(QDir::toNativeSeparators(dovel + QStringLiteral(".bak"))));
            QCOMPARE(readProfile(dovel).password, s.password);
            QCOMPARE(readProfile(dovel).database, QStringLiteral("zel63"));
        }
        // Made writable again so that removing the test's directory does not stumble over a
        // read-only file.
        if (kind == u"readonly")
            QFile(dovel).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
};

// Provides main() with an application object. The test class is declared in a source file and not
// a header, so its generated meta-object code has to be included below it.
QTEST_MAIN(TestLogin)
#include "test_login.moc"
