// TLS of the MySQL/MariaDB sessions against the test server, which speaks TLS with the
// certificates made at its set-up (ZEL_TESTDB_DIR/tls); a fault proxy that hides the server's
// TLS offer stands in for a server without TLS.
#include "data/AppSettings.h"
#include "data/DBM.h"
#include "data/IniFile.h"
#include "support/FaultProxy.h"
#include "support/RecordingSeam.h"
#include "support/TestDb.h"

#include <QFile>
#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <QTemporaryDir>
#include <QDir>
#include <QTest>

using namespace zel;
using namespace zel::test;

namespace {
// The password is an unusual string so that a search of the server's log or of an error text finds
// it only if it was really written there.
const QString kUser = QStringLiteral("tls_user"), kPassword = QStringLiteral("Tls-Secret-7f3a");

// Wine's crypt32 refuses the chain engine Connector/C's Schannel makes for a CA file (it knows
// only older sizes of its configuration): verifying against a CA is Windows' own to show.
bool caChainRefusedHere()
{
#ifdef Q_OS_WIN
    // Wine's ntdll exports this function and Windows' own does not, so finding it tells the two
    // apart at run time in the same binary.
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}
constexpr const char *kWineCaChain = "Wine's CertCreateCertificateChainEngine refuses Connector/C's exclusive-root engine";

// The cases read certificates from this folder and also replace server.pem in it, which makes it
// state they share.
QString tlsDir() { return qEnvironmentVariable("ZEL_TESTDB_DIR") + QStringLiteral("/tls"); }

// The file holds the fingerprint with colons. Without them it is also put in lower case, "AB:CD"
// becoming "abcd", which is the form the loaded settings are compared with.
QString serverSha256(bool colons)
{
    QFile f(tlsDir() + QStringLiteral("/server.sha256"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no server.sha256");
    QString t = QString::fromLatin1(f.readAll()).trimmed();
    return colons ? t : t.remove(u':').toLower();
}

// The server's certificate from one of the stand-ins, in force from the next handshake.
void useServerCertificate(const QString &name)
{
    const QString target = tlsDir() + QStringLiteral("/server.pem");
    // QFile::copy does not overwrite an existing file, so the old certificate has to go first.
    QFile::remove(target);
    // A failure here returns from this helper only: the case is marked failed, but its caller goes
    // on.
    QVERIFY(QFile::copy(tlsDir() + u'/' + name, target));
    // The server reads its certificate files again on this statement, so it must follow the copy.
    // Sessions already open keep their link.
    execText(QStringLiteral("FLUSH SSL"));
}

// The error a first statement on c gives, empty when it runs.
QString firstError(DbConnection &c, bool *timedOut = nullptr)
{
    // Handlers are tried in order, so the time-out has to be caught before the general Error.
    // timedOut is set there and never cleared, so the caller must start it at false.
    try {
        c.select(QStringLiteral("SELECT 1 AS one"));
    } catch (const DbTimeoutError &e) {
        if (timedOut)
            *timedOut = true;
        return e.text();
    } catch (const Error &e) {
        return e.text();
    }
    return {};
}

QString serverStatus(DbConnection &c, const QString &name)
{
    // SESSION_STATUS shows the values of the session that asks, so the query has to run on c
    // itself and not on the helper's connection.
    return c.select(QStringLiteral("SELECT VARIABLE_VALUE AS v FROM information_schema.SESSION_STATUS "
                                   "WHERE VARIABLE_NAME = :n"),
                    {{QStringLiteral("n"), name}})
        .value(0, QStringLiteral("v"))
        .toString();
}
// Empty on a session without TLS, which is how the cases tell encrypted from plain as the server
// sees it.
QString serverCipher(DbConnection &c) { return serverStatus(c, QStringLiteral("Ssl_cipher")); }

// A session of the case before may log its Quit after the case's log was emptied: the end of a
// session says nothing of what was sent.
int loggedLinesOfUser()
{
    // The session that counts is left out because its own statement, logged too, carries the user
    // name and the password it searches for. Both user_host and argument are searched, so a login
    // and a statement naming the account are each found.
    return query(QStringLiteral("SELECT COUNT(*) AS n FROM mysql.general_log WHERE thread_id <> CONNECTION_ID() AND command_type <> 'Quit' "
                                "AND (user_host LIKE :u OR argument LIKE :u OR argument LIKE :p)"),
                 {{QStringLiteral("u"), QStringLiteral("%tls_user%")}, {QStringLiteral("p"), u'%' + kPassword + u'%'}})
        .value(0, QStringLiteral("n"))
        .toInt();
}
}  // namespace

// Opens sessions with chosen TLS settings and compares what the client says of them with what the
// server knows: its status variables for an accepted session, its general log for a refused one.
// The account and the log last from initTestCase to cleanupTestCase, and plain_ serves as the
// server without TLS throughout. Log, certificate and account belong to the one test server, so
// the cases must run one after another.
class TestTls : public QObject {
    Q_OBJECT
    std::unique_ptr<FaultProxy> plain_;

    // Only fills in the settings; the link is made by the first statement. The caller owns the
    // returned object and must delete it.
    DbConnection *connection(const QString &name, const TlsSettings &tls, bool plainServer)
    {
        auto *c = new DbConnection(name, Provider::MySQL);
        const ServerInfo s = testServer();
        c->setServer(s.host);
        // The two kinds of server differ in the port alone: the proxy leads to the same server and
        // the same account.
        c->setPort(plainServer ? plain_->port() : s.port);
        c->setUsername(kUser);
        c->setPassword(kPassword);
        c->setConnectTimeout(5);
        c->setTls(tls);
        return c;
    }

private slots:
    void initTestCase()
    {
        const ServerInfo s = testServer();
        plain_ = std::make_unique<FaultProxy>(s.host, quint16(s.port));
        plain_->setHidingTls(true);
        // A run that was broken off may have left the account behind, and CREATE USER would then
        // fail.
        execText(QStringLiteral("DROP USER IF EXISTS 'tls_user'@'127.0.0.1'"));
        execText(QStringLiteral("CREATE USER 'tls_user'@'127.0.0.1' IDENTIFIED BY '%1'").arg(kPassword));
        // With the log in a table, mysql.general_log can be counted and truncated by SQL.
        execText(QStringLiteral("SET GLOBAL log_output = 'TABLE'"));
        // Switched on after the account is made, since the CREATE USER statement holds the
        // password in its text and would itself be logged.
        execText(QStringLiteral("SET GLOBAL general_log = 1"));
    }

    void cleanupTestCase()
    {
        // Global settings and accounts outlive the sessions that made them, so both are taken back
        // here.
        execText(QStringLiteral("SET GLOBAL general_log = 0"));
        execText(QStringLiteral("DROP USER IF EXISTS 'tls_user'@'127.0.0.1'"));
    }

    // The data module's sessions and a worker's copies of them, as the server sees them.
    void everySessionIsEncryptedByDefault_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("encrypted");
        // An empty setting leaves EXCHANGE_TLS out altogether and must give the same result as
        // "preferred".
        QTest::newRow("default") << QString() << true;
        QTest::newRow("preferred") << QStringLiteral("EXCHANGE_TLS=preferred\n") << true;
        // Written with a capital: the value is expected to be understood whatever its case.
        QTest::newRow("off") << QStringLiteral("EXCHANGE_TLS=Off\n") << false;
    }
    void everySessionIsEncryptedByDefault()
    {
        QFETCH(QString, setting);
        QFETCH(bool, encrypted);
        QTemporaryDir dir;
        RecordingSeam seam;
        auto db = windowsModule(dir.path(), setting);
        QVERIFY(seam.errors.isEmpty());
        const ConnectionSet set = db->connectionSettings();
        for (ConnectionId id : {ConnectionId::Zel, ConnectionId::KR, ConnectionId::Dovel}) {
            DbConnection &own = db->connection(id);
            const QString cipher = serverCipher(own);
            QCOMPARE(!cipher.isEmpty(), encrypted);
            // Schannel does not name every cipher it uses; where the library names one, it is the server's.
            if (!own.linkState().cipher.isEmpty())
                QCOMPARE(own.linkState().cipher, cipher);
            // What the user reads: the protocol the server saw ("TLSv1.3" as "TLS 1.3").
            const QString version = serverStatus(own, QStringLiteral("Ssl_version")).replace(QStringLiteral("TLSv"), QStringLiteral("TLS "));
            // The text is built from the server's own answer, so a client that only claimed a
            // protocol would not match. With TLS off the version is empty and the text says
            // plainly that the link is not encrypted.
            QCOMPARE(own.linkState().text(), encrypted ? QStringLiteral("เข้ารหัส ") + version : QStringLiteral("ไม่เข้ารหัส"));
#ifndef Q_OS_WIN
            // Outside Windows the protocol is pinned to TLS 1.3; on Windows the check above, that
            // client and server agree, is all that is asked.
            QCOMPARE(version, encrypted ? QStringLiteral("TLS 1.3") : QString());
#endif
            // Where the rows come from: the same state, the loopback peer as the socket saw it.
            const RowSource source = own.rowSource();
            QCOMPARE(source.linkText(), own.linkState().text());
            QCOMPARE(source.link.peer, QStringLiteral("127.0.0.1"));
            // Holds for the "off" row as well: a plain link to the loopback address does not leave
            // the machine, so it does not count as exposed.
            QVERIFY(!source.exposed());
            // A worker's copy, and the cancel's short-lived session, open from these settings.
            DbConnection copy(QStringLiteral("tls-copy"), Provider::MySQL);
            // The set is indexed by the value of the ConnectionId, so its order has to follow that
            // enum.
            copy.applySettings(set[size_t(id)]);
            QCOMPARE(!serverCipher(copy).isEmpty(), encrypted);
        }
    }

    void refusedOrAccepted_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("ca");           // a file of the test server's tls folder
        QTest::addColumn<QString>("fingerprint");  // "right", "right:" (with colons) or a value
        QTest::addColumn<bool>("plainServer");
        QTest::addColumn<QString>("refusal");  // what the first line says; empty: accepted
        const QString noTls = QStringLiteral("ไม่เสนอการเข้ารหัส TLS");
        // The one plain link that is accepted: "preferred" goes on without TLS where the server
        // offers none, while "required" and "verify" refuse the same server in the rows below.
        QTest::newRow("preferred, plain server") << "preferred"
                                                 << ""
                                                 << "" << true << "";
        QTest::newRow("required, TLS server") << "required"
                                              << ""
                                              << "" << false << "";
        QTest::newRow("required, plain server") << "required"
                                                << ""
                                                << "" << true << noTls;
        QTest::newRow("verify, its CA") << "verify"
                                        << "ca.pem"
                                        << "" << false << "";
        QTest::newRow("verify, its CA, plain server") << "verify"
                                                      << "ca.pem"
                                                      << "" << true << noTls;
        QTest::newRow("verify, another CA") << "verify"
                                            << "other-ca.pem"
                                            << "" << false
                                            << QStringLiteral("ไม่ได้ออกโดยผู้ออกใบรับรองที่เชื่อถือ");
        // With neither a CA file nor a fingerprint, only the system's own roots can vouch for the
        // server, and they do not know the test CA.
        QTest::newRow("verify, system CAs only") << "verify"
                                                 << ""
                                                 << "" << false
                                                 << QStringLiteral("ไม่ได้ออกโดยผู้ออกใบรับรองที่เชื่อถือ");
        // The fingerprint is enough by itself: no CA is named, and the same certificate is refused
        // in the row above.
        QTest::newRow("verify, right fingerprint") << "verify"
                                                   << ""
                                                   << "right" << false << "";
        QTest::newRow("verify, right fingerprint with colons") << "verify"
                                                               << ""
                                                               << "right:" << false << "";
        QTest::newRow("verify, right fingerprint, plain server") << "verify"
                                                                 << ""
                                                                 << "right" << true << noTls;
        // 64 hex digits have the right form for a SHA-256, so this one fails in the comparison
        // with the server's certificate. The next two rows, with 40 digits and with letters beyond
        // f, are refused for their form.
        QTest::newRow("verify, wrong fingerprint") << "verify"
                                                   << "" << QString(64, u'a') << false
                                                   << QStringLiteral("ลายนิ้วมือ SHA-256 ของใบรับรองเซิร์ฟเวอร์");
        QTest::newRow("verify, fingerprint of 40 digits") << "verify"
                                                          << "" << QString(40, u'a') << false
                                                          << QStringLiteral("ไม่ใช่ SHA-256");
        QTest::newRow("verify, fingerprint not hex") << "verify"
                                                     << "" << QString(64, u'g') << false
                                                     << QStringLiteral("ไม่ใช่ SHA-256");
        QTest::newRow("verify, CA file missing") << "verify"
                                                 << "no-such.pem"
                                                 << "" << false
                                                 << QStringLiteral("ไม่พบไฟล์ใบรับรอง CA");
        // The file exists in the folder, so this reaches the reading of its contents, unlike the
        // missing file in the row before.
        QTest::newRow("verify, CA file not PEM") << "verify"
                                                 << "server.ext"
                                                 << "" << false
                                                 << QStringLiteral("ไม่ใช่ใบรับรองแบบ PEM");
    }
    void refusedOrAccepted()
    {
        QFETCH(QString, mode);
        QFETCH(QString, ca);
        QFETCH(QString, fingerprint);
        QFETCH(bool, plainServer);
        QFETCH(QString, refusal);
        IniFile ini;
        // Filled by the reading below but not checked in this case: a bad value has to come out as
        // the error of the session.
        QStringList problems;
        // The settings pass through a real Settings.ini, because the refusal has to name the file
        // they came from.
        QString text = QStringLiteral("[ZEL]\nEXCHANGE_TLS=%1\n").arg(mode);
        if (!ca.isEmpty())
            text += QStringLiteral("EXCHANGE_TLS_CA=%1\n").arg(ca);
        // Matches both "right" and "right:"; the colon at the end then chooses the form with
        // colons. Other values go into the file as they stand.
        if (fingerprint.startsWith(QLatin1String("right")))
            fingerprint = serverSha256(fingerprint.endsWith(u':'));
        if (!fingerprint.isEmpty())
            text += QStringLiteral("EXCHANGE_TLS_FINGERPRINT=%1\n").arg(fingerprint);
        QTemporaryDir dir;
        QFile f(dir.path() + QStringLiteral("/Settings.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        // Closed before the load, so that the buffered text is on disk when the file is read.
        f.close();
        ini = IniFile::load(f.fileName());
        TlsSettings tls;
        // The CA is named relative to the settings folder: the tls folder here.
        TlsSettings::read(ini, QStringLiteral("ZEL"), f.fileName(), tlsDir(), tls, problems);
        // Emptied just before the session is made, or lines of an earlier row would be counted for
        // this one.
        execText(QStringLiteral("TRUNCATE mysql.general_log"));
        std::unique_ptr<DbConnection> c(connection(QStringLiteral("tls-case"), tls, plainServer));
        const QString error = firstError(*c);
        if (refusal.isEmpty()) {
            // Concerns the row "verify, its CA": the plain-server row with the same CA has a
            // refusal and does not come here. Abort ends the row at the next check when it fails
            // as expected; should that check pass, Qt Test reports the unexpected pass as a
            // failure.
            if (ca == u"ca.pem" && caChainRefusedHere())
                QEXPECT_FAIL("", kWineCaChain, Abort);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // Among the accepted rows, only "preferred" against the plain server ends up without
            // encryption.
            QCOMPARE(c->linkState().encrypted(), !plainServer);
            // Shows that the count does find a session that logged in. Without this, the 0 asked
            // of a refused one would prove nothing.
            QVERIFY(loggedLinesOfUser() > 0);
            return;
        }
        // The form of a refusal: the first line says what is wrong, the settings file is named,
        // and at least one more line that is not blank follows.
        QVERIFY2(error.section(u'\n', 0, 0).contains(refusal), qPrintable(error));
        QVERIFY2(error.contains(QLatin1String("Settings.ini: ")), qPrintable(error));
        QVERIFY2(error.contains(u'\n') && !error.section(u'\n', 1).trimmed().isEmpty(), qPrintable(error));
        // Refused before the login: the server logged nothing of the session, no password anywhere.
        QCOMPARE(loggedLinesOfUser(), 0);
        QVERIFY(!error.contains(kPassword));
    }

    // A certificate for another name, and one that expired after a first session.
    void certificateChangesOnTheServer_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("another host name") << "wrong-name.pem" << QStringLiteral("ไม่ได้ออกให้ชื่อ 127.0.0.1");
        QTest::newRow("expired") << "expired.pem" << QStringLiteral("หมดอายุ");
    }
    void certificateChangesOnTheServer()
    {
        QFETCH(QString, certificate);
        QFETCH(QString, refusal);
        TlsSettings tls;
        tls.mode = TlsSettings::Mode::Verify;
        tls.caFile = tlsDir() + QStringLiteral("/ca.pem");
        std::unique_ptr<DbConnection> first(connection(QStringLiteral("tls-first"), tls, false));
        if (caChainRefusedHere())
            QEXPECT_FAIL("", kWineCaChain, Abort);
        // Opens the first session while the valid certificate is in place; this session is used
        // again after the change.
        QCOMPARE(firstError(*first), QString());
        useServerCertificate(certificate);
        QTest::qWait(1100);  // the expired one's last second has passed
        execText(QStringLiteral("TRUNCATE mysql.general_log"));
        std::unique_ptr<DbConnection> second(connection(QStringLiteral("tls-second"), tls, false));
        const QString error = firstError(*second);
        // Put back before the checks, since a failed check returns from the test and would leave
        // the wrong certificate to the cases after it.
        useServerCertificate(QStringLiteral("valid.pem"));
        QVERIFY2(error.section(u'\n', 0, 0).contains(refusal), qPrintable(error));
        QCOMPARE(loggedLinesOfUser(), 0);
        // The first session goes on over its link.
        QCOMPARE(firstError(*first), QString());
        // The refused connection works once the certificate is valid again: the refusal is not
        // remembered in the object.
        QCOMPARE(firstError(*second), QString());
    }

    void handshakeNeverAnswered()
    {
        const ServerInfo s = testServer();
        FaultProxy silent(s.host, quint16(s.port));
        // The proxy takes the connection but passes nothing on, so the wait falls in the opening
        // of the session, before any statement.
        silent.setStalled(true);
        TlsSettings tls;
        tls.mode = TlsSettings::Mode::Required;
        std::unique_ptr<DbConnection> c(connection(QStringLiteral("tls-silent"), tls, false));
        // Replaces the port that connection() set, as this case needs a proxy of its own and not
        // plain_.
        c->setPort(silent.port());
        // Shorter than the 5 s from connection(), and the message below must give this very
        // number.
        c->setConnectTimeout(1);
        bool timedOut = false;
        const QString error = firstError(*c, &timedOut);
        QVERIFY2(error.contains(QStringLiteral("ไม่ตอบการเริ่มเข้ารหัส TLS ภายใน 1 วินาที")), qPrintable(error));
        // The message names the setting that governs this wait, so that the user knows what to
        // change.
        QVERIFY(error.contains(QLatin1String("CONNECT_TIMEOUT_S")));
        // It must arrive as a DbTimeoutError, so that callers can tell a silent server from one
        // refused for its TLS.
        QVERIFY(timedOut);
    }

    void settingsFileProblems()
    {
        QTemporaryDir dir;
        QFile f(dir.path() + QStringLiteral("/Settings.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Three faults in one file: an unknown mode, a CA file that does not exist and a
        // fingerprint far too short. Loading must not stop at the first.
        f.write("[ZEL]\nEXCHANGE_TLS=sometimes\nEXCHANGE_TLS_CA=certs/none.pem\nEXCHANGE_TLS_FINGERPRINT=ab:cd\n");
        f.close();
        const AppSettings s = AppSettings::load(dir.path());
        // An unknown mode falls back to Preferred, the same as when none is given.
        QCOMPARE(s.exchangeTls.mode, TlsSettings::Mode::Preferred);
        // A relative path is taken from the settings folder and kept although no such file is
        // there.
        QCOMPARE(s.exchangeTls.caFile, dir.path() + QStringLiteral("/certs/none.pem"));
        QCOMPARE(s.problems.size(), 3);
        // Each problem has to quote its entry as key and value, so that the user can find the line
        // in the file.
        for (const char *key : {"EXCHANGE_TLS=sometimes", "EXCHANGE_TLS_CA=certs/none.pem", "EXCHANGE_TLS_FINGERPRINT=ab:cd"})
            QVERIFY2(s.problems.join(u'\n').contains(QLatin1String(key)), key);
        // An absolute CA and a fingerprint with colons in capitals are taken as they are meant.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[ZEL]\nEXCHANGE_TLS=VERIFY\nEXCHANGE_TLS_CA=%1/ca.pem\nEXCHANGE_TLS_FINGERPRINT=%2\n")
                    .arg(tlsDir(), serverSha256(true))
                    .toUtf8());
        f.close();
        const AppSettings v = AppSettings::load(dir.path());
        QVERIFY2(v.problems.isEmpty(), qPrintable(v.problems.join(u'\n')));
        QCOMPARE(v.exchangeTls.mode, TlsSettings::Mode::Verify);
        // The folder comes from an environment variable and may have backslashes on Windows, while
        // the loaded path uses forward slashes.
        QCOMPARE(v.exchangeTls.caFile, QDir::fromNativeSeparators(tlsDir() + QStringLiteral("/ca.pem")));
        // Given with colons, kept without them and in lower case, so later comparisons need only
        // one form.
        QCOMPARE(v.exchangeTls.fingerprint, serverSha256(false));
    }

    void linkStateMarksAnExposedPlainLink_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("exposed");
        for (const char *h : {"127.0.0.1", "localhost", "::1", "10.1.2.3", "172.20.0.5", "192.168.1.10", "fd00::5"})
            QTest::newRow(h) << QString::fromLatin1(h) << QString() << false;
        for (const char *h : {"203.0.113.7", "172.32.0.1", "exchange.example.com", "2001:db8::1"})
            QTest::newRow(h) << QString::fromLatin1(h) << QString() << true;
        // Where the socket went decides, whatever the profile's name for it.
        QTest::newRow("name to a private peer") << "erp.velbrook.lan"
                                                << "192.168.7.20" << false;
        QTest::newRow("name to a public peer") << "exchange.example.com"
                                               << "203.0.113.7" << true;
        // The opposite of the first of these rows: the host looks private, yet the socket went to
        // a public address, so the link is exposed.
        QTest::newRow("private name, public peer") << "10.0.0.9"
                                                   << "198.51.100.4" << true;
        QTest::newRow("v4-mapped public peer") << "exchange.example.com"
                                               << "::ffff:203.0.113.7" << true;
        QTest::newRow("v4-mapped loopback peer") << "localhost"
                                                 << "::ffff:127.0.0.1" << false;
    }
    void linkStateMarksAnExposedPlainLink()
    {
        QFETCH(QString, host);
        QFETCH(QString, peer);
        QFETCH(bool, exposed);
        // With neither cipher nor version filled in, a LinkState stands for a plain link.
        LinkState plain;
        plain.host = host;
        plain.peer = peer;
        QCOMPARE(plain.exposed(), exposed);
        RowSource source;
        source.open = true;
        source.link = plain;
        QCOMPARE(source.exposed(), exposed);
        QCOMPARE(source.linkText(), exposed ? QStringLiteral("ไม่เข้ารหัส ผ่านเครือข่ายภายนอก") : QStringLiteral("ไม่เข้ารหัส"));
        // No session, no state to tell.
        source.open = false;
        QCOMPARE(source.linkText(), QString());
        QVERIFY(!source.exposed());
        // Same host and peer with a cipher and version added: encryption alone takes the mark
        // away, also for a public address.
        LinkState tls = plain;
        tls.cipher = QStringLiteral("TLS_AES_256_GCM_SHA384");
        tls.version = QStringLiteral("TLSv1.2");
        QVERIFY(!tls.exposed());
        QCOMPARE(tls.text(), QStringLiteral("เข้ารหัส TLS 1.2"));
    }

    // An ODBC link tells what the driver was asked for, never a cipher it did not report.
    void odbcSourceSaysTheSettingInForce_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("trust");
        QTest::addColumn<QString>("text");
        using M = OdbcEncryption::Mode;
        const QString asked = QStringLiteral("ขอให้ไดรเวอร์เข้ารหัส (ERP_ENCRYPT=%1)");
        const QString plain = QStringLiteral("ไม่ได้ขอให้ไดรเวอร์เข้ารหัส (ERP_ENCRYPT=no)");
        // The expected text for a plain link to a public address; the case also reads the exposed
        // flag off this ending.
        const QString outside = plain + QStringLiteral(" ผ่านเครือข่ายภายนอก");
        // Provider and mode travel through the table as int and are cast back in the test.
        const int sql = int(Provider::SQLServer);
        // The address is public, yet the text has no ending about an outside network, because the
        // driver was asked to encrypt.
        QTest::newRow("yes") << sql << "203.0.113.7" << int(M::Yes) << false << asked.arg(QStringLiteral("yes"));
        QTest::newRow("yes, trusted") << sql << "203.0.113.7" << int(M::Yes) << true
                                      << QStringLiteral("ขอให้ไดรเวอร์เข้ารหัสโดยไม่ตรวจใบรับรอง "
                                                        "(ERP_ENCRYPT=yes, ERP_TRUST_SERVER_CERTIFICATE=yes)");
        // Trust is set here but not mentioned in the text, unlike the "yes, trusted" row: in
        // strict mode it has no say.
        QTest::newRow("strict") << sql << "203.0.113.7" << int(M::Strict) << true << asked.arg(QStringLiteral("strict"));
        // The instance name after the backslash has to be cut off before the address can be
        // judged.
        QTest::newRow("no, private with instance") << sql << "192.168.1.5\\SQLEXPRESS" << int(M::No) << false << plain;
        // A bare name whose address is not known is not reported as outside.
        QTest::newRow("no, a name") << sql << "erp-server" << int(M::No) << false << plain;
        QTest::newRow("no, loopback") << sql << "127.0.0.1" << int(M::No) << false << plain;
        // Both the "tcp:" in front and the port after the comma must be taken off to find
        // 203.0.113.7.
        QTest::newRow("no, public with port") << sql << "tcp:203.0.113.7,1433" << int(M::No) << false << outside;
        QTest::newRow("no, public with instance") << sql << "198.51.100.4\\ERP" << int(M::No) << true << outside;
        // For IPv6 the address stands in brackets; its own colons must not be mistaken for other
        // parts of the server text.
        QTest::newRow("no, public IPv6") << sql << "[2001:db8::1],1433" << int(M::No) << false << outside;
        // Whatever ERP_ENCRYPT says, the MySQL ODBC path hands its driver no encryption setting.
        const QString mysqlOdbc = QStringLiteral("ไม่ได้ขอให้ไดรเวอร์เข้ารหัส (MySQL ODBC)");
        const int odbc = int(Provider::MySqlOdbc);
        // The mode is Yes, but the text must not claim that encryption was asked for; with a
        // public address, the next row, the link counts as exposed as well.
        QTest::newRow("MySQL ODBC, yes") << odbc << "127.0.0.1" << int(M::Yes) << false << mysqlOdbc;
        QTest::newRow("MySQL ODBC, yes, public") << odbc << "203.0.113.7" << int(M::Yes) << false
                                                 << mysqlOdbc + QStringLiteral(" ผ่านเครือข่ายภายนอก");
    }
    void odbcSourceSaysTheSettingInForce()
    {
        QFETCH(int, provider);
        QFETCH(QString, server);
        QFETCH(int, mode);
        QFETCH(bool, trust);
        QFETCH(QString, text);
        DbConnection erp(QStringLiteral("odbc-source"), Provider(provider));
        erp.setServer(server);
        erp.setDatabase(QStringLiteral("erp"));
        erp.setOdbcEncryption({OdbcEncryption::Mode(mode), trust});
        const RowSource source = erp.rowSource();  // nothing is opened for it
        // The source is not open and still has a text, since for ODBC it rests on the settings. A
        // MySQL source that is not open gives an empty one.
        QVERIFY(!source.open);
        QCOMPARE(source.server, server);
        QCOMPARE(source.database, QStringLiteral("erp"));
        QCOMPARE(source.linkText(), text);
        // Flag and wording must agree: a source is exposed exactly when its text ends with the
        // words about an outside network.
        QCOMPARE(source.exposed(), text.endsWith(QStringLiteral("ผ่านเครือข่ายภายนอก")));
    }
};

QTEST_GUILESS_MAIN(TestTls)
#include "test_tls.moc"
