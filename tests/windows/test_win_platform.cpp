// What only the Windows build has: DPAPI for the stored passwords, the settings and .xls
// files put in place with ReplaceFileW (attributes and permissions kept), UTF-16 paths
// past 260 characters with Thai names, and the Windows defaults of Settings.ini.
#include "base/Errors.h"
#include "data/AppSettings.h"
#include "data/DbConnection.h"
#include "data/IniFile.h"
#include "data/Profiles.h"
#include "data/Secrets.h"
#include "frame/CellFormat.h"
#include "frame/DateStyle.h"
#include "xls/XlsWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <windows.h>

using namespace zel;

namespace {
const QString Thai = QStringLiteral("รหัสผ่านภาษาไทย ๑๒๓");

void writeBytes(const QString &path, const QByteArray &b)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(b), b.size());
}
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
DWORD attributes(const QString &path)
{
    return GetFileAttributesW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()));
}
bool setAttributes(const QString &path, DWORD a)
{
    return SetFileAttributesW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), a);
}
QString repeated(const QString &unit, int length)
{
    QString s;
    while (s.size() < length)
        s += unit;
    return s.left(length);
}
// A folder whose path is past the old 260-character limit, in Thai.
QString deepFolder(const QString &root)
{
    QString p = root;
    for (int i = 1; i <= 4; ++i)
        p += QStringLiteral("/ระดับที่%1-").arg(i) + repeated(QStringLiteral("ข"), 60);
    return p;
}
}

class TestWinPlatform : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void dpapiRoundTrip_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::newRow("ASCII") << QStringLiteral("s3cret");
        QTest::newRow("Thai") << Thai;
        QTest::newRow("INI's own characters") << QStringLiteral("p;a=s\"s w [x] #y");
        QTest::newRow("long") << repeated(QStringLiteral("ab๑"), 2000);
        QTest::newRow("empty") << QString();
    }
    void dpapiRoundTrip()
    {
        QFETCH(QString, secret);
        const QString stored = protectSecret(secret);
        QVERIFY2(stored.startsWith(QStringLiteral("dpapi:")), qPrintable(stored.left(20)));
        QVERIFY(isProtectedSecret(stored));
        if (!secret.isEmpty())
            QVERIFY(!stored.contains(secret));
        QCOMPARE(unprotectSecret(stored), std::optional<QString>(secret));
        QCOMPARE(readSecret(stored), secret);
        QVERIFY(protectSecret(secret) != stored);  // DPAPI salts each blob
    }

    // A value protected for another Windows user (made by the test script under another
    // user's profile) or damaged never opens: the login says so, naming the file.
    void valueOfAnotherUserIsRefused_data()
    {
        QTest::addColumn<QString>("stored");
        const QString foreign = qEnvironmentVariable("ZEL_FOREIGN_SECRET");
        QTest::newRow("protected by another user") << foreign;
        QString damaged = protectSecret(QStringLiteral("abc"));
        const qsizetype at = damaged.size() - 8;
        damaged[at] = damaged[at] == u'A' ? u'B' : u'A';
        QTest::newRow("damaged") << damaged;
        QTest::newRow("not base64") << QStringLiteral("dpapi:%%%");
        QTest::newRow("prefix only") << QStringLiteral("dpapi:");
    }
    void valueOfAnotherUserIsRefused()
    {
        QFETCH(QString, stored);
        QVERIFY2(stored.startsWith(QStringLiteral("dpapi:")), "ZEL_FOREIGN_SECRET is not set by the test script");
        QVERIFY(!unprotectSecret(stored));
        try {
            readSecret(stored);
            QFAIL("opened");
        } catch (const Error &e) {
            QVERIFY2(e.text().contains(QStringLiteral("cannot be opened for this user")), qPrintable(e.text()));
        }
        const QString p = dir.filePath(QStringLiteral("Zel.ini"));
        writeBytes(p, "[SECURITY]\r\nDB_SERVER=s\r\nPASSWORD=" + stored.toUtf8() + "\r\nDB_PORT=0\r\n");
        QVERIFY(readProfile(p).passwordLocked);
        DbConnection c(QStringLiteral("t-foreign"), Provider::MySQL);
        try {
            applyProfile(c, p);
            QFAIL("applied");
        } catch (const Error &e) {
            QVERIFY2(e.text().contains(QStringLiteral("Zel.ini")), qPrintable(e.text()));
            QVERIFY(!e.text().contains(stored));
        }
        QCOMPARE(c.password(), QString());
    }

    // The profile written from the settings dialog: protected, the rest of the file kept.
    void profileWriteProtectsAndKeepsTheRest()
    {
        const QString p = dir.filePath(QStringLiteral("Dovel.ini"));
        writeBytes(p, "\xEF\xBB\xBF; hand-written\r\n[SECURITY]\r\nMainDBPath=D:\\erp\r\nPASSWORD=plain pw\r\nDB_PORT=0\r\n[Extra]\r\nx = 1\r\n");
        writeProfile(p, {QStringLiteral("db.local"), QStringLiteral("Zel63"), QStringLiteral("qad"), Thai, QStringLiteral("1433")});
        const QByteArray written = readBytes(p);
        QVERIFY(written.startsWith("\xEF\xBB\xBF; hand-written\r\n[SECURITY]\r\nMainDBPath=D:\\erp\r\nPASSWORD=dpapi:"));
        QVERIFY(written.endsWith("\r\nDB_PORT=1433\r\nDB_SERVER=db.local\r\nDB_NAME=Zel63\r\nUSERNAME=qad\r\n[Extra]\r\nx = 1\r\n"));
        QVERIFY(!written.contains("plain pw"));
        QVERIFY(!written.contains(Thai.toUtf8()));
        QCOMPARE(readProfile(p).password, Thai);
    }

    // The file is put in place with ReplaceFileW: its attributes stay; a read-only file is
    // not written and keeps its bytes, and the message gives the system's reason.
    void settingsReplaceKeepsAttributes_data()
    {
        QTest::addColumn<int>("attrs");
        QTest::addColumn<bool>("writable");
        QTest::newRow("plain") << int(FILE_ATTRIBUTE_ARCHIVE) << true;
        QTest::newRow("hidden") << int(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE) << true;
        QTest::newRow("read-only") << int(FILE_ATTRIBUTE_READONLY) << false;
    }
    void settingsReplaceKeepsAttributes()
    {
        QFETCH(int, attrs);
        QFETCH(bool, writable);
        QTemporaryDir d;
        const QString p = d.filePath(QStringLiteral("Settings.ini"));
        const QByteArray before("[ZEL]\r\nKR_SERVER=old\r\n");
        writeBytes(p, before);
        QVERIFY(setAttributes(p, DWORD(attrs)));
        IniFile ini = IniFile::load(p);
        ini.setValue(QStringLiteral("ZEL"), QStringLiteral("KR_SERVER"), QStringLiteral("new"));
        QString message;
        try {
            ini.save(p);
        } catch (const Error &e) {
            message = e.text();
        }
        const DWORD after = attributes(p);
        setAttributes(p, FILE_ATTRIBUTE_NORMAL);
        if (writable) {
            QVERIFY2(message.isEmpty(), qPrintable(message));
            QCOMPARE(readBytes(p), QByteArray("[ZEL]\r\nKR_SERVER=new\r\n"));
            QCOMPARE(after & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), DWORD(attrs) & FILE_ATTRIBUTE_HIDDEN);
        } else {
            QVERIFY2(message.contains(QStringLiteral("Settings.ini")) && message.size() > QStringLiteral("Cannot write : ").size() + p.size(),
                     qPrintable(message));
            QCOMPARE(readBytes(p), before);
        }
        QCOMPARE(QDir(d.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Settings.ini")});
    }

    // Long and Thai paths through every file the program writes itself.
    void longThaiPaths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Thai name") << QStringLiteral("ตั้งค่า.ini");
        QTest::newRow("long Thai name") << repeated(QStringLiteral("ตั้งค่าระบบ"), 70) + QStringLiteral(".ini");
    }
    void longThaiPaths()
    {
        QFETCH(QString, name);
        QTemporaryDir root;
        const QString folder = deepFolder(root.path());
        QVERIFY(QDir().mkpath(folder));
        const QString ini = folder + QLatin1Char('/') + name;
        QVERIFY2(ini.size() > 260, qPrintable(QString::number(ini.size())));
        IniFile f = IniFile::load(ini);
        QVERIFY(!f.existed());
        f.setValue(QStringLiteral("SECURITY"), QStringLiteral("PASSWORD"), protectSecret(Thai));
        f.save(ini);
        QCOMPARE(readSecret(IniFile::load(ini).value(QStringLiteral("SECURITY"), QStringLiteral("PASSWORD"))), Thai);
        f.setValue(QStringLiteral("SECURITY"), QStringLiteral("DB_NAME"), Thai);
        f.save(ini);  // over the file just made
        QCOMPARE(IniFile::load(ini).value(QStringLiteral("SECURITY"), QStringLiteral("DB_NAME")), Thai);

        const QString xls = ini.chopped(4) + QStringLiteral(".xls");
        for (int round = 0; round < 2; ++round) {  // new, then replaced
            XlsWriter w(xls);
            w.beginSheet(QStringLiteral("S"), {XlsColumn{Thai}});
            w.addRow({Thai + QString::number(round)});
            w.finish();
        }
        QVERIFY(readBytes(xls).startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));  // the OLE2 signature
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);                 // no temporary left beside them
    }

    // A workbook over a read-only file: refused with the system's reason, the old file kept.
    void workbookOverReadOnlyFile()
    {
        const QString p = dir.filePath(QStringLiteral("รายงาน.xls"));
        writeBytes(p, "old");
        QVERIFY(setAttributes(p, FILE_ATTRIBUTE_READONLY));
        QString message;
        try {
            XlsWriter w(p);
            w.beginSheet(QStringLiteral("S"), {XlsColumn{QStringLiteral("a")}});
            w.finish();
        } catch (const Error &e) {
            message = e.text();
        }
        setAttributes(p, FILE_ATTRIBUTE_NORMAL);
        QVERIFY2(message.contains(QDir::toNativeSeparators(p)), qPrintable(message));
        QCOMPARE(readBytes(p), QByteArray("old"));
    }

    // No Microsoft ODBC driver on this machine (nor under Wine): the ERP connection says
    // which driver is missing instead of the driver manager's "data source name not found".
    void missingOdbcDriverIsNamed()
    {
        DbConnection c(QStringLiteral("t-odbc"), Provider::SQLServer);
        c.setOdbcDriver(AppSettings().odbcDriver);
        c.setServer(QStringLiteral("127.0.0.1"));
        c.setDatabase(QStringLiteral("Zel63"));
        try {
            c.open();
            QFAIL("opened");
        } catch (const DbError &e) {
            QVERIFY2(e.text().contains(QStringLiteral("\"ODBC Driver 18 for SQL Server\" is not installed")), qPrintable(e.text()));
        }
    }

    // The user locale's short date and calendar type, through GetLocaleInfoEx.
    void dateStyleOfWindowsLocales_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("buddhist");
        QTest::addColumn<QString>("text");
        QTest::newRow("Thai: Thai calendar") << "th-TH"
                                             << "d/M/yyyy" << true << "21/12/2569";
        QTest::newRow("US: Gregorian") << "en-US"
                                       << "M/d/yyyy" << false << "12/21/2026";
        QTest::newRow("British: Gregorian") << "en-GB"
                                            << "dd/MM/yyyy" << false << "21/12/2026";
    }
    void dateStyleOfWindowsLocales()
    {
        QFETCH(QString, locale);
        QFETCH(QString, format);
        QFETCH(bool, buddhist);
        QFETCH(QString, text);
        const DateStyle s = DateStyle::ofWindowsLocale(locale);
        QCOMPARE(s.format, format);
        QCOMPARE(s.era == DateEra::Buddhist, buddhist);
        QCOMPARE(s.text(QDate(2026, 12, 21)), text);
        QCOMPARE(s.read(text), QDate(2026, 12, 21));
    }

    // Digits as the user's setting asks ("Use native digits" in the region's additional
    // settings, the registry's NumShape and sNativeDigits), set here as that dialog sets them:
    // one rule for an amount, a count and a date of one row, whatever digits Qt's system
    // locale takes.
    void digitsFollowTheSubstitutionSetting_data()
    {
        QTest::addColumn<QString>("substitution");
        QTest::addColumn<QString>("zero");
        QTest::newRow("by context") << "0"
                                    << "0";
        QTest::newRow("never") << "1"
                               << "0";
        QTest::newRow("national") << "2" << QStringLiteral("๐");
    }
    void digitsFollowTheSubstitutionSetting()
    {
        QFETCH(QString, substitution);
        QFETCH(QString, zero);
        const auto get = [](LCTYPE type) {
            wchar_t buf[32] = {};
            const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buf, 32);
            return n > 0 ? QString::fromWCharArray(buf, n - 1) : QString();
        };
        const auto set = [](LCTYPE type, const QString &v) {
            return SetLocaleInfoW(LOCALE_USER_DEFAULT, type, reinterpret_cast<const wchar_t *>(v.utf16())) != 0;
        };
        const QString substitutionBefore = get(LOCALE_IDIGITSUBSTITUTION), nativeBefore = get(LOCALE_SNATIVEDIGITS);
        qInfo("user locale %s: digit substitution %s, native digits %s; Qt's system locale writes %s",
              qPrintable(QLocale::system().name()), qPrintable(substitutionBefore), qPrintable(nativeBefore),
              qPrintable(QLocale::system().toString(1234.5, 'f', 2)));
        QVERIFY(set(LOCALE_SNATIVEDIGITS, QStringLiteral("๐๑๒๓๔๕๖๗๘๙")));
        QVERIFY(set(LOCALE_IDIGITSUBSTITUTION, substitution));
        const DisplayDigits digits = DisplayDigits::ofSystem();
        set(LOCALE_IDIGITSUBSTITUTION, substitutionBefore);
        set(LOCALE_SNATIVEDIGITS, nativeBefore);
        QCOMPARE(QString(digits.zero), zero);

        setDisplayDigits(digits);
        const QString row = formatCell(1234.5, GridFormat::Amount) + u' ' + formatCell(42, GridFormat::Integer) + u' '
                            + formatCell(QDate(2026, 12, 21), GridFormat::Date);
        setDisplayDigits(DisplayDigits::ofSystem());
        int seen = 0;
        for (QChar c : row)
            if (c.category() == QChar::Number_DecimalDigit) {
                ++seen;
                QVERIFY2(c.unicode() == zero.at(0).unicode() + c.digitValue(), qPrintable(row));
            }
        QVERIFY2(seen >= 12, qPrintable(row));
    }

    void windowsDefaults()
    {
        QTemporaryDir d;
        const AppSettings s = AppSettings::load(d.path());
        QCOMPARE(s.odbcDriver, QStringLiteral("ODBC Driver 18 for SQL Server"));
        QCOMPARE(s.erpProvider, Provider::SQLServer);
        QVERIFY(s.problems.isEmpty());
    }
};

// "--protect TEXT" prints TEXT protected for the user running it: the test script runs it
// under another user's profile to make a value this user cannot open.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--protect")) {
        std::printf("%s\n", qPrintable(protectSecret(args[2])));
        return 0;
    }
    TestWinPlatform t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_win_platform.moc"
