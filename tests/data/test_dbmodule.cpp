/*
 * Runs TDBModule against the test server and against temporary settings folders, checking its
 * access log, its error messages, its handling of a bad setting and its defaults. RecordingSeam
 * collects the error texts and busy signals that the module sends to the user interface. Tests
 * that check messages create it before the module, since the constructor can already report an
 * error. The module also registers itself in the global DBModule, which the tests check during and
 * after construction. Log rows are read back through the test helpers, so they can be checked even
 * when the module's own connection cannot reach the server.
 */
#include "data/DBM.h"
#include "support/RecordingSeam.h"
#include "support/TestDb.h"

#include <QFile>
#include <QStandardPaths>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;

class TestDbModule : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Writes the test server's address and login to Zel.ini first, then builds the module on that
    // folder and has it read the file. The version is set by hand because the log test expects it
    // in the stored row.
    std::unique_ptr<TDBModule> module()
    {
        const auto s = test::testServer();
        test::writePlainProfile(dir.filePath(QStringLiteral("Zel.ini")), s.host, QStringLiteral("zel"), s.user, s.password,
                                QString::number(s.port));
        auto m = std::make_unique<TDBModule>(dir.path());
        m->Read_INIFile();
        m->app_version = QStringLiteral("ZEL Build(63.8.26.1)");
        return m;
    }
    static ResultTable logRows()
    {
        // The server computes the age from two of its own times, so a client clock or time zone
        // that differs does not distort it.
        return test::query(QStringLiteral("SELECT access_datetime, access_username, access_module, access_version, "
                                          "TIMESTAMPDIFF(SECOND, access_datetime, NOW()) AS age FROM zel.access_log ORDER BY id"));
    }

private slots:
    // Test mode moves Qt's standard locations to separate folders, so the user's real settings are
    // neither read nor changed.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { test::exec(QStringLiteral("DELETE FROM zel.access_log")); }

    void accessLogStoresParametersAndServerTime_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("moduleText");
        // With no user logged in, the row must still be written, with an empty name.
        QTest::newRow("before any login") << ""
                                          << "Update ระบบ";
        // Pasted into the SQL, the apostrophe would end the string and the rest would run as a
        // statement; bound as a parameter, it comes back unchanged.
        QTest::newRow("apostrophe and SQL text") << "o'brien'); DROP TABLE users; --"
                                                 << "Login";
        QTest::newRow("Thai and backslash") << "สมชาย\\ใจดี"
                                            << "Login";
    }
    void accessLogStoresParametersAndServerTime()
    {
        QFETCH(QString, user);
        QFETCH(QString, moduleText);
        test::RecordingSeam ui;
        auto m = module();
        m->username = user;
        m->Access_log(moduleText);
        // Compared with an empty list rather than by size, so a failure prints the message itself.
        QCOMPARE(ui.errors, QStringList());
        const ResultTable r = logRows();
        QCOMPARE(r.rowCount(), 1);
        QCOMPARE(r.text(0, QStringLiteral("access_username")), user);
        QCOMPARE(r.text(0, QStringLiteral("access_module")), moduleText);
        QCOMPARE(r.text(0, QStringLiteral("access_version")), QStringLiteral("ZEL Build(63.8.26.1)"));
        const int age = r.value(0, QStringLiteral("age")).toInt();
        // Five seconds leave room for a slow run, while a time that is one hour off would give
        // 3600 or -3600 and fail.
        QVERIFY2(age >= 0 && age <= 5, "the time is the server's NOW()");
        QCOMPARE(ui.busyCount, 1);
        // Each start of the busy state must have been matched by an end, or the interface would
        // stay busy.
        QCOMPARE(ui.busyDepth, 0);
        QVERIFY(test::query(QStringLiteral("SHOW TABLES FROM zel LIKE 'users'")).rowCount() == 1);
    }

    void failureShowsOneMessageAndTheCallerGoesOn()
    {
        test::RecordingSeam ui;
        auto m = module();
        // The table does not exist, so the server refuses the statement. The call must return
        // normally, because an exception here would fail the test.
        m->Exceute_SQL(QStringLiteral("INSERT INTO no_such_table VALUES (1)"));
        QCOMPARE(ui.errors.size(), 1);
        QVERIFY(ui.errors[0].startsWith(QStringLiteral("Error")));
        QVERIFY2(ui.errors[0].contains(QStringLiteral("no_such_table")), qPrintable(ui.errors[0]));
        // Together with the check above, this fixes the start of the text: "Error" comes first,
        // but neither a space nor a colon may follow it directly.
        QVERIFY(!ui.errors[0].startsWith(QStringLiteral("Error ")) && !ui.errors[0].startsWith(QStringLiteral("Error:")));
        QCOMPARE(ui.busyDepth, 0);

        // An unreachable server: one message, no row, nothing thrown.
        ui.clear();
        m->ZelConn.setPort(1);
        m->Access_log(QStringLiteral("Login"));
        QCOMPARE(ui.errors.size(), 1);
        QVERIFY(ui.errors[0].startsWith(QStringLiteral("Error")));
        QVERIFY(!ui.errors[0].contains(test::testServer().password));
        // This count does not use ZelConn, so it still reaches the server although the module's
        // port is wrong.
        QCOMPARE(logRows().rowCount(), 0);
    }

    void badSettingsAreReportedOnceTheModuleIsInPlace()
    {
        // The start-up timer may fire while the message box runs its event loop.
        struct Seam : test::RecordingSeam {
            QList<bool> moduleSet;
            void errorBox(const QString &text) override
            {
                // Notes whether the global pointer is already set at the moment the box opens,
                // which happens inside the constructor.
                moduleSet << (DBModule != nullptr);
                // The zero timer fires once an event loop runs, and its lambda uses DBModule
                // without a check, as start-up code might.
                QTimer::singleShot(0, [] { DBModule->app_version = QStringLiteral("touched"); });
                // Runs the event loop as a message box would. If the value never arrives, the
                // macro returns, and the text is not recorded below.
                QTRY_COMPARE(DBModule->app_version, QStringLiteral("touched"));
                RecordingSeam::errorBox(text);
            }
        } ui;
        QTemporaryDir d;
        QFile f(d.filePath(QStringLiteral("Settings.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The bad value comes first, so the checks on the later keys show that reading goes on
        // after it.
        f.write("[ZEL]\nCONNECT_TIMEOUT_S=abc\nERP_PROVIDER=MySQL\nKR_SERVER=ex.host\nQUERY_TIMEOUT_S=42\n");
        f.close();
        // The constructor reads Settings.ini by itself; no Read_INIFile call is needed for the
        // message to appear.
        TDBModule m(d.path());
        QCOMPARE(ui.moduleSet, QList<bool>{true});
        QCOMPARE(ui.errors.size(), 1);
        QVERIFY2(ui.errors[0].contains(f.fileName()) && ui.errors[0].contains(QStringLiteral("CONNECT_TIMEOUT_S"))
                     && ui.errors[0].contains(QStringLiteral("abc")),
                 qPrintable(ui.errors[0]));
        // The timer changed this while the constructor was still running, so the constructor may
        // not reset it after the box closes.
        QCOMPARE(m.app_version, QStringLiteral("touched"));
        QCOMPARE(m.DovelConn.provider(), Provider::MySQL);  // the other keys keep their values
        QCOMPARE(m.KRConnection.server(), QStringLiteral("ex.host"));
        // A single QUERY_TIMEOUT_S applies to all four connections.
        for (DbConnection *c : {&m.ZelConn, &m.DovelConn, &m.TarnbeckConn, &m.KRConnection})
            QCOMPARE(c->queryTimeout(), 42);
    }

    void defaultsBeforeAnyProfile()
    {
        // An empty folder has no settings file, so what follows are the values the constructor
        // sets by itself.
        QTemporaryDir empty;
        TDBModule m(empty.path());
        QCOMPARE(DBModule, &m);
        QCOMPARE(m.ZelConn.database(), QStringLiteral("zel"));
        QCOMPARE(m.ZelConn.username(), QStringLiteral("apps"));
        QCOMPARE(m.DovelConn.database(), QStringLiteral("Zel63"));
        QCOMPARE(m.DovelConn.username(), QStringLiteral("qad"));
        // SQL Server is the provider until a setting such as ERP_PROVIDER=MySQL in the test above
        // replaces it.
        QCOMPARE(m.DovelConn.provider(), Provider::SQLServer);
        QCOMPARE(m.TarnbeckConn.database(), QStringLiteral("Tarnbeck63"));
        QCOMPARE(m.TarnbeckConn.username(), QStringLiteral("sa"));
        QCOMPARE(m.KRConnection.database(), QStringLiteral("kr_report"));
        QCOMPARE(m.KRConnection.username(), QStringLiteral("apps"));
        for (DbConnection *c : {&m.ZelConn, &m.DovelConn, &m.TarnbeckConn, &m.KRConnection}) {
            QCOMPARE(c->port(), 0);
            QVERIFY(c->password().isEmpty());
            // Building the module must not connect to a server; a connection is opened later, when
            // it is needed.
            QVERIFY(!c->isOpen());
        }
        for (DbConnection *c : {&m.ZelConn, &m.DovelConn, &m.TarnbeckConn, &m.KRConnection})
            QCOMPARE(c->queryTimeout(), 600);
        QVERIFY(m.username.isEmpty() && m.fullname.isEmpty() && m.app_version.isEmpty() && m.ARCode.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDbModule)
#include "test_dbmodule.moc"
