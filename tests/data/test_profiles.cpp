#include "data/AppSettings.h"
#include "data/DbConnection.h"
#include "base/Errors.h"
#include "data/IniFile.h"
#include "data/Profiles.h"
#include "data/Secrets.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace zel;

namespace {
void writeBytes(const QString &path, const QByteArray &b)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

class TestProfiles : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);  // the key goes to a test folder
        QVERIFY(dir.isValid());
    }

    void iniReadsLikeWindows_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QByteArray("[SECURITY]\nDB_SERVER=host1\n") << "DB_SERVER" << "host1";
        QTest::newRow("key and section in other case") << QByteArray("[security]\ndb_server=host2\n") << "DB_SERVER" << "host2";
        QTest::newRow("BOM and CRLF") << QByteArray("\xEF\xBB\xBF[SECURITY]\r\nDB_SERVER=host3\r\n") << "DB_SERVER" << "host3";
        QTest::newRow("blanks around") << QByteArray("[ SECURITY ]\n  DB_NAME = zel \n") << "DB_NAME" << "zel";
        QTest::newRow("missing key") << QByteArray("[SECURITY]\nDB_SERVER=x\n") << "USERNAME" << "";
        QTest::newRow("key in other section") << QByteArray("[OTHER]\nUSERNAME=u\n[SECURITY]\n") << "USERNAME" << "";
        QTest::newRow("comment is no key") << QByteArray("[SECURITY]\n;USERNAME=u\n#USERNAME=v\n") << "USERNAME" << "";
        QTest::newRow("value with = ; and Thai") << QByteArray("[SECURITY]\nPASSWORD=a=b;c \"ไทย\"\n") << "PASSWORD"
                                                << "a=b;c \"ไทย\"";
        QTest::newRow("no line break at end") << QByteArray("[SECURITY]\nDB_PORT=3306") << "DB_PORT" << "3306";
    }
    void iniReadsLikeWindows()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, value);
        writeBytes(path("r.ini"), file);
        QCOMPARE(IniFile::load(path("r.ini")).value(QStringLiteral("SECURITY"), key), value);
    }

    void iniWriteChangesOnlyItsLines_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("replace keeps everything else")
            << QByteArray("\xEF\xBB\xBF; note\r\n[Other]\r\nfoo = bar  \r\n\r\n[SECURITY]\r\nMainDBPath = C:\\x;y\r\nDB_SERVER = old \r\n# end\r\n")
            << QByteArray("\xEF\xBB\xBF; note\r\n[Other]\r\nfoo = bar  \r\n\r\n[SECURITY]\r\nMainDBPath = C:\\x;y\r\nDB_SERVER = new \r\n# end\r\n");
        QTest::newRow("missing key appended to its section")
            << QByteArray("[SECURITY]\nDB_NAME=zel\n\n[Later]\nk=v\n")
            << QByteArray("[SECURITY]\nDB_NAME=zel\nDB_SERVER=new\n\n[Later]\nk=v\n");
        QTest::newRow("missing section appended, CRLF kept")
            << QByteArray("[Other]\r\nk=v") << QByteArray("[Other]\r\nk=v\r\n[SECURITY]\r\nDB_SERVER=new\r\n");
        QTest::newRow("empty file") << QByteArray() << QByteArray("[SECURITY]\nDB_SERVER=new\n");
    }
    void iniWriteChangesOnlyItsLines()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        writeBytes(path("w.ini"), before);
        IniFile ini = IniFile::load(path("w.ini"));
        ini.setValue(QStringLiteral("SECURITY"), QStringLiteral("DB_SERVER"), QStringLiteral("new"));
        ini.save(path("w.ini"));
        QCOMPARE(readBytes(path("w.ini")), after);
    }

    void secretsRoundTripAndKeyIsPrivate()
    {
        const QString secret = QStringLiteral("p;a=s\"s w ไทย}");
        const QString stored = protectSecret(secret);
        QVERIFY(!stored.contains(QStringLiteral("ไทย")));
        QCOMPARE(unprotectSecret(stored), std::optional<QString>(secret));
        QCOMPARE(readSecret(stored), secret);
        QVERIFY(protectSecret(secret) != stored);  // a fresh nonce each time
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(secretKeyPath()).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    void valuesThatDoNotOpenArePlain_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "secret";
        QTest::newRow("prefix only") << "zelbox1:";
        QTest::newRow("bad base64") << "zelbox1:%%%";
        QTest::newRow("short box") << "zelbox1:AAAA";
    }
    void valuesThatDoNotOpenArePlain()
    {
        QFETCH(QString, stored);
        QVERIFY(!unprotectSecret(stored));
        QCOMPARE(readSecret(stored), stored);
    }
    void tamperedValueDoesNotOpen()
    {
        QString stored = protectSecret(QStringLiteral("abc"));
        const int at = int(QStringLiteral("zelbox1:").size()) + 10;  // inside the nonce
        stored[at] = stored[at] == u'A' ? u'B' : u'A';
        QVERIFY(!unprotectSecret(stored));
    }

    void portConversion_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("zero") << "0" << true << 0;
        QTest::newRow("mysql") << "3306" << true << 3306;
        QTest::newRow("blanks") << " 1433 " << true << 1433;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("negative") << "-1" << false << 0;
        QTest::newRow("huge") << "99999999999" << false << 0;
        QTest::newRow("too big for a port") << "65536" << false << 0;
        QTest::newRow("not a number") << "abc" << false << 0;
        QTest::newRow("fraction") << "3306.5" << false << 0;
    }
    void portConversion()
    {
        QFETCH(QString, port);
        QFETCH(bool, ok);
        QFETCH(int, value);
        const QString p = path("Zel.ini");
        writeBytes(p, QStringLiteral("[SECURITY]\nDB_SERVER=srv\nDB_NAME=db\nUSERNAME=u\nPASSWORD=pw\nDB_PORT=%1\n").arg(port).toUtf8());
        DbConnection c(QStringLiteral("t-port"), Provider::MySQL);
        c.setPort(7);
        bool threw = false;
        try {
            applyProfile(c, p);
        } catch (const ConversionError &e) {
            threw = true;
            QVERIFY(!e.text().contains(QStringLiteral("pw")));
        }
        QCOMPARE(threw, !ok);
        // The four texts are applied whatever the port.
        QCOMPARE(c.server(), QStringLiteral("srv"));
        QCOMPARE(c.database(), QStringLiteral("db"));
        QCOMPARE(c.username(), QStringLiteral("u"));
        QCOMPARE(c.password(), QStringLiteral("pw"));
        QCOMPARE(c.port(), ok ? value : 7);
    }

    void missingFileAppliesEmptyTextsAndFails()
    {
        DbConnection c(QStringLiteral("t-missing"), Provider::MySQL);
        c.setServer(QStringLiteral("before"));
        QVERIFY_THROWS_EXCEPTION(ConversionError, applyProfile(c, path("NoSuch.ini")));
        QCOMPARE(c.server(), QString());
        QCOMPARE(c.username(), QString());
    }

    void writeProtectsAndKeepsTheRest()
    {
        const QString p = path("Dovel.ini");
        const QByteArray other("; hand-written\n[SECURITY]\nMainDBPath=D:\\erp\nPASSWORD=plain pw\nDB_PORT=0\n[Extra]\nx = 1\n");
        writeBytes(p, other);
        QCOMPARE(readProfile(p).password, QStringLiteral("plain pw"));  // a plain password loads

        const ProfileValues v{QStringLiteral("db.local"), QStringLiteral("Zel63"), QStringLiteral("qad"),
                              QStringLiteral("p;=\" ไทย"), QStringLiteral("1433")};
        writeProfile(p, v);
        const QByteArray written = readBytes(p);
        QVERIFY(!written.contains("plain pw"));
        QVERIFY(!written.contains(QStringLiteral("ไทย").toUtf8()));
        QVERIFY(written.startsWith("; hand-written\n[SECURITY]\nMainDBPath=D:\\erp\nPASSWORD=zelbox1:"));
        QVERIFY(written.endsWith("DB_PORT=1433\nDB_SERVER=db.local\nDB_NAME=Zel63\nUSERNAME=qad\n[Extra]\nx = 1\n"));
        const ProfileValues back = readProfile(p);
        QCOMPARE(back.server, v.server);
        QCOMPARE(back.database, v.database);
        QCOMPARE(back.username, v.username);
        QCOMPARE(back.password, v.password);
        QCOMPARE(back.port, v.port);
    }

    void newProfileWritesKeysInOrder()
    {
        const QString p = path("Tarnbeck.ini");
        QFile::remove(p);
        writeProfile(p, {QStringLiteral("s"), QStringLiteral("d"), QStringLiteral("u"), QStringLiteral("x"), QStringLiteral("0")});
        const QList<QByteArray> lines = readBytes(p).split('\n');
        QCOMPARE(lines.value(0), QByteArray("[SECURITY]"));
        QCOMPARE(lines.value(1), QByteArray("DB_SERVER=s"));
        QCOMPARE(lines.value(2), QByteArray("DB_NAME=d"));
        QCOMPARE(lines.value(3), QByteArray("USERNAME=u"));
        QVERIFY(lines.value(4).startsWith("PASSWORD=zelbox1:"));
        QCOMPARE(lines.value(5), QByteArray("DB_PORT=0"));
    }

    void appSettingsDefaultsAndOverrides()
    {
        QTemporaryDir empty;
        const AppSettings d = AppSettings::load(empty.path());
        QCOMPARE(d.krDatabase, QStringLiteral("kr_report"));
        QCOMPARE(d.krUsername, QStringLiteral("apps"));
        QCOMPARE(d.erpProvider, Provider::SQLServer);
        QCOMPARE(d.downloadUrl.path(), QStringLiteral("/downloads/"));
        QCOMPARE(d.chat.lineEndpoint.path(), QStringLiteral("/api/notify"));
        QVERIFY(d.krPassword.isEmpty());

        const QString stored = protectSecret(QStringLiteral("kr secret"));
        writeBytes(empty.filePath(QStringLiteral("Settings.ini")),
                   QStringLiteral("[zel]\nkr_server=ex.host\nKR_PORT=3307\nKR_PASSWORD=%1\nERP_PROVIDER=MySQL\n"
                                  "DOWNLOAD_URL=http://dl.example/downloads/\nLINE_TIMEOUT_MS=250\n").arg(stored).toUtf8());
        const AppSettings s = AppSettings::load(empty.path());
        QCOMPARE(s.krServer, QStringLiteral("ex.host"));
        QCOMPARE(s.krPort, 3307);
        QCOMPARE(s.krPassword, QStringLiteral("kr secret"));
        QCOMPARE(s.erpProvider, Provider::MySQL);
        QCOMPARE(s.downloadUrl, QUrl(QStringLiteral("http://dl.example/downloads/")));
        QCOMPARE(s.chat.lineTimeoutMs, 250);
    }

    void appSettingsRefusesNonsense_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("port not a number") << QByteArray("KR_PORT=abc");
        QTest::newRow("port out of range") << QByteArray("KR_PORT=70000");
        QTest::newRow("unknown provider") << QByteArray("ERP_PROVIDER=Oracle");
        QTest::newRow("address without scheme") << QByteArray("DOWNLOAD_URL=downloads");
        QTest::newRow("zero time-out") << QByteArray("LINE_TIMEOUT_MS=0");
    }
    void appSettingsRefusesNonsense()
    {
        QFETCH(QByteArray, line);
        QTemporaryDir d;
        writeBytes(d.filePath(QStringLiteral("Settings.ini")), "[ZEL]\n" + line + "\n");
        QVERIFY_THROWS_EXCEPTION(Error, AppSettings::load(d.path()));
    }
};

QTEST_GUILESS_MAIN(TestProfiles)
#include "test_profiles.moc"
