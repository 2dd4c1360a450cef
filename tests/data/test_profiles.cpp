/*
 * Checks how INI profiles are read and written, how secrets in them are protected, how a profile
 * is applied to a connection and how application settings load. Most tests write raw bytes to a
 * temporary file, run the code on it and compare bytes or typed values, so line ends and encoding
 * count. The tests share one temporary folder, one home folder and the key file below it, and
 * initTestCase must redirect the home before anything asks for the key. Tests that move the key,
 * change its mode or mount a file system undo that through scope guards, because later tests need
 * a usable key.
 */
#include "data/AppSettings.h"
#include "data/DbConnection.h"
#include "base/Errors.h"
#include "data/IniFile.h"
#include "data/Profiles.h"
#include "data/Secrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace zel;

namespace {
// How a protected value begins: the Windows build (these tests run under Wine too) uses DPAPI.
#ifdef Q_OS_WIN
const char *const kBox = "dpapi:";
#else
const char *const kBox = "zelbox1:";
#endif

// A failed open marks the running test as failed but returns only from this helper, so the caller
// still goes on to its next step.
void writeBytes(const QString &path, const QByteArray &b)
{
    // Opened without the Text flag, so no line end is translated on Windows and the rows' CR, LF
    // and CRLF reach the disk as written.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}
// A file that cannot be opened reads as empty. Comparing the result with non-empty bytes therefore
// also proves that the file is there.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

// QTest runs the private slots in the order they are declared and feeds each slot from the rows of
// the slot with the same name plus _data. The folder dir lasts for the whole run, so a file left
// by one test or row is still there for the next; a test that needs a name to be free must remove
// it first.
class TestProfiles : public QObject {
    Q_OBJECT
    QTemporaryDir dir, home;
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

private slots:
    // Runs once before the other slots, and a failed check here keeps them all from running.
    void initTestCase()
    {
        // The key goes to a test folder under a home of our own: these tests break it on purpose.
        QVERIFY(home.isValid());
        // Has to come before the first use of a standard path, since the folders Qt returns on
        // Unix are derived from HOME.
        qputenv("HOME", QFile::encodeName(home.path()));
        QStandardPaths::setTestModeEnabled(true);
#ifndef Q_OS_WIN
        // Later tests rename, replace and chmod whatever lies at this path, so the run must stop
        // here if it is outside the temporary home.
        QVERIFY(secretKeyPath().startsWith(home.path()));
#endif
        QVERIFY(dir.isValid());
    }

    // Each row is looked up in section SECURITY. An absent key is expected as an empty string, so
    // value() alone does not tell a missing key from an empty one.
    void iniReadsLikeWindows_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QByteArray("[SECURITY]\nDB_SERVER=host1\n") << "DB_SERVER"
                               << "host1";
        QTest::newRow("key and section in other case") << QByteArray("[security]\ndb_server=host2\n") << "DB_SERVER"
                                                       << "host2";
        // The BOM stands right before the bracket; taken as part of the first line, it would hide
        // the section header and with it the key.
        QTest::newRow("BOM and CRLF") << QByteArray("\xEF\xBB\xBF[SECURITY]\r\nDB_SERVER=host3\r\n") << "DB_SERVER"
                                      << "host3";
        QTest::newRow("blanks around") << QByteArray("[ SECURITY ]\n  DB_NAME = zel \n") << "DB_NAME"
                                       << "zel";
        QTest::newRow("missing key") << QByteArray("[SECURITY]\nDB_SERVER=x\n") << "USERNAME"
                                     << "";
        QTest::newRow("key in other section") << QByteArray("[OTHER]\nUSERNAME=u\n[SECURITY]\n") << "USERNAME"
                                              << "";
        QTest::newRow("comment is no key") << QByteArray("[SECURITY]\n;USERNAME=u\n#USERNAME=v\n") << "USERNAME"
                                           << "";
        // Only the first = separates key and value. The second =, the ; and the quotes all belong
        // to the password, which comes out as a=b;c "ไทย".
        QTest::newRow("value with = ; and Thai") << QByteArray("[SECURITY]\nPASSWORD=a=b;c \"ไทย\"\n") << "PASSWORD"
                                                 << "a=b;c \"ไทย\"";
        QTest::newRow("no line break at end") << QByteArray("[SECURITY]\nDB_PORT=3306") << "DB_PORT"
                                              << "3306";
        QTest::newRow("CR only") << QByteArray("[SECURITY]\rDB_SERVER=a\rDB_NAME=zel\r") << "DB_NAME"
                                 << "zel";
        QTest::newRow("CR only, first key") << QByteArray("[SECURITY]\rDB_SERVER=a\rDB_NAME=zel") << "DB_SERVER"
                                            << "a";
        // A lone CR has to end header lines as well: DB_NAME belongs to [X] here, so asking for it
        // in SECURITY finds nothing.
        QTest::newRow("CR only, other section after") << QByteArray("[SECURITY]\rDB_PORT=1\r[X]\rDB_NAME=no\r") << "DB_NAME"
                                                      << "";
        // CRLF, CR and LF each end one line within the same file, so the reader cannot settle on
        // one kind for the whole file.
        QTest::newRow("mixed line ends") << QByteArray("[SECURITY]\r\nDB_SERVER=a\rDB_NAME=b\nDB_PORT=9\r\n") << "DB_PORT"
                                         << "9";
    }
    void iniReadsLikeWindows()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, value);
        writeBytes(path("r.ini"), file);
        QCOMPARE(IniFile::load(path("r.ini")).value(QStringLiteral("SECURITY"), key), value);
    }

    // In each row the after bytes differ from the before bytes only by what setting DB_SERVER to
    // new in SECURITY calls for.
    void iniWriteChangesOnlyItsLines_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // Only the word old is exchanged. The blanks around = and the one before the CRLF stay, as
        // do the BOM, the comments, the other section and the value containing a semicolon.
        QTest::newRow("replace keeps everything else")
            << QByteArray("\xEF\xBB\xBF; note\r\n[Other]\r\nfoo = bar  \r\n\r\n[SECURITY]\r\nMainDBPath = C:\\x;y\r\nDB_SERVER = old \r\n# end\r\n")
            << QByteArray("\xEF\xBB\xBF; note\r\n[Other]\r\nfoo = bar  \r\n\r\n[SECURITY]\r\nMainDBPath = C:\\x;y\r\nDB_SERVER = new \r\n# end\r\n");
        // The new line goes directly after the last key of its section and before the blank line,
        // so that the gap in front of [Later] is kept.
        QTest::newRow("missing key appended to its section")
            << QByteArray("[SECURITY]\nDB_NAME=zel\n\n[Later]\nk=v\n")
            << QByteArray("[SECURITY]\nDB_NAME=zel\nDB_SERVER=new\n\n[Later]\nk=v\n");
        // The last line has no break, so it must get one before the header is added; otherwise the
        // result would be k=v[SECURITY]. The breaks added are CRLF, like the one already in the
        // file.
        QTest::newRow("missing section appended, CRLF kept")
            << QByteArray("[Other]\r\nk=v") << QByteArray("[Other]\r\nk=v\r\n[SECURITY]\r\nDB_SERVER=new\r\n");
        // An empty file has no line end to copy, and LF is expected then, on Windows too.
        QTest::newRow("empty file") << QByteArray() << QByteArray("[SECURITY]\nDB_SERVER=new\n");
        QTest::newRow("CR only: replaced in place")
            << QByteArray("[SECURITY]\rDB_SERVER=old\rDB_NAME=zel\r") << QByteArray("[SECURITY]\rDB_SERVER=new\rDB_NAME=zel\r");
        QTest::newRow("CR only: missing key appended with CR")
            << QByteArray("[SECURITY]\rDB_NAME=zel\r[Later]\rk=v\r") << QByteArray("[SECURITY]\rDB_NAME=zel\rDB_SERVER=new\r[Later]\rk=v\r");
        // Two breaks are added: one to end DB_NAME=zel, which had none, and one after the new key.
        // Both are CR, as in the rest of the file.
        QTest::newRow("CR only: no break at the end")
            << QByteArray("[SECURITY]\rDB_NAME=zel") << QByteArray("[SECURITY]\rDB_NAME=zel\rDB_SERVER=new\r");
        QTest::newRow("CR only: missing section")
            << QByteArray("[Other]\rk=v\r") << QByteArray("[Other]\rk=v\r[SECURITY]\rDB_SERVER=new\r");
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

    // Shows the two ways to open a value: unprotectSecret returns an optional, readSecret the text
    // itself. The secret mixes characters that INI files and connection strings treat specially
    // with Thai text, and it must come back unchanged.
    void secretsRoundTripAndKeyIsPrivate()
    {
        const QString secret = QStringLiteral("p;a=s\"s w ไทย}");
        const QString stored = protectSecret(secret);
        QVERIFY(!stored.contains(QStringLiteral("ไทย")));
        QCOMPARE(unprotectSecret(stored), std::optional<QString>(secret));
        QCOMPARE(readSecret(stored), secret);
        QVERIFY(protectSecret(secret) != stored);  // a fresh nonce each time
#ifndef Q_OS_WIN
        struct stat st {};
        // The key file exists by now because protectSecret has run above; without that, stat would
        // fail.
        QCOMPARE(::stat(QFile::encodeName(secretKeyPath()).constData(), &st), 0);
        // st_mode also carries the file type, so it is masked down to the permission bits. Exactly
        // 0600 is required: the owner reads and writes, nobody else does either.
        QCOMPARE(int(st.st_mode & 0777), 0600);
#endif
    }

    // A value counts as protected only when it starts with the prefix. With the prefix further
    // inside, as in "my " followed by the prefix and "pw", it is an ordinary password.
    void onlyUnprotectedValuesArePlain_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("plain");
        QTest::newRow("plain") << "secret" << true;
        const QString box = QLatin1String(kBox);
        QTest::newRow("prefix inside") << "my " + box + "pw" << true;
        QTest::newRow("prefix only") << box << false;
        QTest::newRow("bad base64") << box + "%%%" << false;
        // AAAA is valid Base64 but yields just three bytes, so this row covers a box that can be
        // decoded and still cannot be opened.
        QTest::newRow("short box") << box + "AAAA" << false;
    }
    // unprotectSecret gives nothing for both kinds of row. readSecret tells them apart: it returns
    // a plain value as it stands and throws for a protected one that does not open.
    void onlyUnprotectedValuesArePlain()
    {
        QFETCH(QString, stored);
        QFETCH(bool, plain);
        QVERIFY(!unprotectSecret(stored));
        if (plain) {
            QCOMPARE(readSecret(stored), stored);
            return;
        }
        // A protected value that does not open is never taken for the password itself.
        QVERIFY_THROWS_EXCEPTION(Error, readSecret(stored));
        const QString p = path("locked.ini");
        writeBytes(p, "[SECURITY]\nDB_SERVER=s\nPASSWORD=" + stored.toUtf8() + "\nDB_PORT=0\n");
        // Reading a profile with a locked password does not throw. It sets passwordLocked and
        // leaves the password empty, so the other fields remain usable.
        const ProfileValues v = readProfile(p);
        QVERIFY(v.passwordLocked);
        QCOMPARE(v.password, QString());
        DbConnection c(QStringLiteral("t-locked"), Provider::MySQL);
        // Gives the connection an old password, so that the check further down can tell whether
        // applyProfile cleared it or left it standing when it threw.
        c.setPassword(QStringLiteral("before"));
        try {
            applyProfile(c, p);
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY2(e.text().contains(QStringLiteral("locked.ini")), qPrintable(e.text()));
            // The message names the file to look at but must not repeat the stored value.
            QVERIFY(!e.text().contains(stored));
        }
        QCOMPARE(c.password(), QString());
        // The server was applied although the call threw, so callers must not take the error to
        // mean that the connection is unchanged.
        QCOMPARE(c.server(), QStringLiteral("s"));
        // For editing, the profile's texts apply with an empty password, to be entered again.
        c.setPassword(QStringLiteral("before"));
        setProfileTexts(c, v);
        QCOMPARE(c.password(), QString());
    }
    void tamperedValueDoesNotOpen()
    {
        QString stored = protectSecret(QStringLiteral("abc"));
        // With the eight-character prefix zelbox1: this is index 18. The Base64 character there
        // carries bits 60 to 65 of the decoded data, which lie in bytes 7 and 8 counted from zero.
        const int at = int(qstrlen(kBox)) + 10;  // inside the nonce (DPAPI: the blob's header)
        // An A becomes B and any other character becomes A, so the value is changed whatever stood
        // there and remains valid Base64.
        stored[at] = stored[at] == u'A' ? u'B' : u'A';
        QVERIFY(!unprotectSecret(stored));
    }

    // The accepted ports run from 0 to 65535, with blanks around the number allowed. 65536 is one
    // past the range, 99999999999 does not even fit a 32-bit int, and 3306.5 is refused rather
    // than rounded. Where ok is false the value column is not used.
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
        // No row yields 7, so finding it afterwards proves that a refused port text left the port
        // alone: 65536 ends with port 7, 3306 with port 3306.
        c.setPort(7);
        bool threw = false;
        try {
            // Only ConversionError is caught; any other exception would escape the slot and fail
            // the test.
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

    // A missing file reads as a profile with empty values. The empty server therefore replaces
    // "before", and the error comes from converting the empty port text, as in the "empty" row of
    // portConversion.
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
        // PASSWORD and DB_PORT are already present, while the server, database and user name keys
        // are missing, so one save has to both replace and append.
        const QByteArray other("; hand-written\n[SECURITY]\nMainDBPath=D:\\erp\nPASSWORD=plain pw\nDB_PORT=0\n[Extra]\nx = 1\n");
        writeBytes(p, other);
        QCOMPARE(readProfile(p).password, QStringLiteral("plain pw"));  // a plain password loads

        // The initialisers go by position: server, database, username, password, port. All five
        // are strings, so a swapped pair would still compile.
        const ProfileValues v{QStringLiteral("db.local"), QStringLiteral("Zel63"), QStringLiteral("qad"),
                              QStringLiteral("p;=\" ไทย"), QStringLiteral("1433")};
        writeProfile(p, v);
        const QByteArray written = readBytes(p);
        QVERIFY(!written.contains("plain pw"));
        QVERIFY(!written.contains(QStringLiteral("ไทย").toUtf8()));
        // The PASSWORD line keeps its place behind MainDBPath, and its value now begins with the
        // protection prefix.
        QVERIFY(written.startsWith(QByteArray("; hand-written\n[SECURITY]\nMainDBPath=D:\\erp\nPASSWORD=") + kBox));
        // DB_PORT is changed where it stood, as the last key of the section. The three missing
        // keys follow it in the order server, database, username, and [Extra] comes after them
        // untouched.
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
        // The file must not exist: keys found in an old one would be replaced where they stand,
        // and the order of a new profile would not show.
        QFile::remove(p);
        writeProfile(p, {QStringLiteral("s"), QStringLiteral("d"), QStringLiteral("u"), QStringLiteral("x"), QStringLiteral("0")});
        // value() returns an empty array for an index past the end, so a file with too few lines
        // fails the comparison instead of being read out of range.
        const QList<QByteArray> lines = readBytes(p).split('\n');
        QCOMPARE(lines.value(0), QByteArray("[SECURITY]"));
        QCOMPARE(lines.value(1), QByteArray("DB_SERVER=s"));
        QCOMPARE(lines.value(2), QByteArray("DB_NAME=d"));
        QCOMPARE(lines.value(3), QByteArray("USERNAME=u"));
        QVERIFY(lines.value(4).startsWith(QByteArray("PASSWORD=") + kBox));
        QCOMPARE(lines.value(5), QByteArray("DB_PORT=0"));
    }

    // A writer that split only at LF would see this whole file as one line, miss the keys in it
    // and append them a second time. A count of one for DB_SERVER= and PASSWORD= rules that out.
    void crProfileRoundTripsWithoutDuplicates()
    {
        const QString p = path("cr.ini");
        writeBytes(p, "[SECURITY]\rDB_SERVER=s\rDB_NAME=d\rUSERNAME=u\rPASSWORD=pw\rDB_PORT=0\r");
        const ProfileValues before = readProfile(p);
        QCOMPARE(before.server, QStringLiteral("s"));
        QCOMPARE(before.port, QStringLiteral("0"));
        writeProfile(p, {QStringLiteral("s2"), QStringLiteral("d2"), QStringLiteral("u2"), QStringLiteral("pw2"), QStringLiteral("1")});
        const QByteArray after = readBytes(p);
        // No LF may slip in: lines written to a file that uses CR end in CR as well.
        QVERIFY2(!after.contains('\n'), after.constData());
        QCOMPARE(after.count("DB_SERVER="), 1);
        QCOMPARE(after.count("PASSWORD="), 1);
        QCOMPARE(readProfile(p).password, QStringLiteral("pw2"));
    }

    void onlyRegularFilesOfSaneSizeAreRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("inMessage");
#ifndef Q_OS_WIN
        // Opening a FIFO for reading can block until a writer appears, so its kind has to be found
        // out before it is opened that way; otherwise this row would hang.
        QTest::newRow("FIFO") << "fifo"
                              << "not a regular file";
        // What the link points at decides, not the link itself. /dev/zero never comes to an end,
        // so reading until the end would not stop.
        QTest::newRow("link to /dev/zero") << "zero"
                                           << "not a regular file";
#endif
        QTest::newRow("directory") << "dir"
                                   << "not a regular file";
        // The file is a valid short profile followed by a comment of 1,048,576 letters. With 11 +
        // 10 + 2 bytes before them and a line break after, it comes to 1,048,600 bytes, 24 over 1
        // MiB.
        QTest::newRow("larger than 1 MiB") << "big"
                                           << "too large";
    }
    void onlyRegularFilesOfSaneSizeAreRead()
    {
        QFETCH(QString, kind);
        QFETCH(QString, inMessage);
        // Each row gets a folder of its own, because mkfifo, link and mkdir all need the name to
        // be free.
        QTemporaryDir d;
        const QString p = d.filePath(QStringLiteral("Zel.ini"));
#ifndef Q_OS_WIN
        // On Windows the preprocessor drops this branch together with its else, and the chain
        // starts at the zero case, which has no row there.
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
        else
#endif
            if (kind == u"zero")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), p));
        else if (kind == u"dir")
            QVERIFY(QDir().mkdir(p));
        else
            writeBytes(p, "[SECURITY]\nDB_PORT=0\n; " + QByteArray(1024 * 1024, 'x') + "\n");
        try {
            IniFile::load(p);
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY2(e.text().contains(p) && e.text().contains(inMessage), qPrintable(e.text()));
        }
        // Saving reads the file first: nothing is written over it.
        QVERIFY_THROWS_EXCEPTION(Error, writeProfile(p, {QStringLiteral("s"), {}, {}, QStringLiteral("x"), QStringLiteral("0")}));
        // The zero row alone made a link, and it must still be one; a save that put a new file in
        // its place would have turned it into a regular file.
        QCOMPARE(QFileInfo(p).isSymLink(), kind == u"zero");
        if (kind == u"big")
            QVERIFY(QFileInfo(p).size() > 1024 * 1024);
    }

#ifndef Q_OS_WIN
    // (Windows: QFile::link makes a shortcut, no link; the replace there is tested apart.)
    void linkToARegularFileReadsAndSaves()
    {
        const QString target = path("real.ini");
        writeBytes(target, "[SECURITY]\nDB_SERVER=via-link\n");
        const QString link = path("link.ini");
        // QFile::link fails when the name is already taken.
        QFile::remove(link);
        QVERIFY(QFile::link(target, link));
        QCOMPARE(IniFile::load(link).value(QStringLiteral("SECURITY"), QStringLiteral("DB_SERVER")), QStringLiteral("via-link"));
        // Saving keeps the link and writes what it points at.
        writeProfile(link, {QStringLiteral("saved"), {}, {}, QStringLiteral("x"), QStringLiteral("0")});
        QVERIFY(QFileInfo(link).isSymLink());
        // Read through the target's own name, so the new server must have gone into real.ini
        // itself.
        QCOMPARE(readProfile(target).server, QStringLiteral("saved"));
    }

    void fullDiskGivesTheSystemsReason()
    {
        // A tiny file system of our own; needs the right to mount (root in a container).
        QTemporaryDir mnt;
        const QByteArray where = QFile::encodeName(mnt.path());
        // Anything but 0 leads to a skip, whether mount refused or the program could not be
        // started at all.
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                        QStringLiteral("size=16k"), QStringLiteral("tmpfs"), mnt.path()})
            != 0)
            QSKIP("cannot mount a small tmpfs here");
        // Created only after the mount succeeded, so that nothing else gets unmounted. Being
        // declared after mnt, it runs before mnt deletes its folder, which could not be removed
        // while still mounted.
        const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mnt.path()}); });
        const QString p = mnt.filePath(QStringLiteral("Zel.ini"));
        const QByteArray before("[SECURITY]\nDB_PORT=0\n");
        // Has to be written before the filler takes the remaining space.
        writeBytes(p, before);
        // Fill what is left.
        {
            const int fd = ::open(QFile::encodeName(mnt.filePath(QStringLiteral("filler"))).constData(), O_WRONLY | O_CREAT, 0600);
            QVERIFY(fd >= 0);
            const QByteArray chunk(512, 'f');
            // A short write still counts as progress; the loop ends at the first write that
            // returns 0 or -1, which is when no more data fits.
            while (::write(fd, chunk.constData(), size_t(chunk.size())) > 0) {}
            ::close(fd);
        }
        // The port text alone is 8,002 characters long, so saving needs far more room than the
        // short profile took. It is no valid port either, so the test reaches the disk error only
        // because writeProfile stores the port as text without converting it.
        const ProfileValues v{QStringLiteral("srv"), QStringLiteral("db"), QStringLiteral("u"), QStringLiteral("pw"),
                              QStringLiteral("0 ") + QString(8000, u'9')};
        try {
            writeProfile(p, v);
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY2(e.text().contains(p) && e.text().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(e.text()));
        }
        // A save that fails for lack of space must leave the old profile complete, not cut short.
        QCOMPARE(readBytes(p), before);
    }

    void keyFileThatCannotBeOpenedIsReported_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("directory") << "dir";
        // Mode 000 stops a normal user only; these tests run as root, which it does not stop.
    }
    void keyFileThatCannotBeOpenedIsReported()
    {
        QFETCH(QString, kind);
        const QString key = secretKeyPath();
        const QString aside = key + QStringLiteral(".aside");
        // Clears away a leftover, because QFile::rename does not overwrite an existing file.
        QFile::remove(aside);
        // The result is not checked: when this test runs alone there may be no key yet, and then
        // there is nothing to put aside or bring back.
        QFile::rename(key, aside);
        // Handles both rows: remove deletes the link, removeRecursively the directory. The real
        // key is moved back last, since the rename needs its name to be free. This also runs when
        // a check leaves the test early.
        const auto restore = qScopeGuard([&] {
            QFile::remove(key);
            QDir(key).removeRecursively();
            QFile::rename(aside, key);
        });
        // The key's folder may not exist yet when no earlier test has made a key.
        QVERIFY(QDir().mkpath(QFileInfo(key).absolutePath()));
        // A link to a missing target looks absent to a check that follows links, yet the name is
        // taken. protectSecret has to report the path rather than go on as if there simply were no
        // key.
        if (kind == u"dangling")
            QVERIFY(QFile::link(key + QStringLiteral(".gone"), key));
        else
            QVERIFY(QDir().mkdir(key));
        try {
            protectSecret(QStringLiteral("pw"));
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY2(e.text().contains(key), qPrintable(e.text()));
        }
        const QString p = path("nokey.ini");
        const QByteArray before("[SECURITY]\nDB_SERVER=old\nDB_PORT=0\n");
        writeBytes(p, before);
        // Protecting the password fails here, and the comparison below requires that not a byte of
        // the profile has been written by then.
        QVERIFY_THROWS_EXCEPTION(Error, writeProfile(p, {QStringLiteral("s"), {}, {}, QStringLiteral("pw"), QStringLiteral("0")}));
        QCOMPARE(readBytes(p), before);
    }

    // Each mode adds a single bit to 0600, for example 0640 = 0600 + 040, so reading and writing
    // by the group and by others are each shown to be enough for a refusal.
    void keyFileOthersCanReachIsRefused_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("group can read") << 0640;
        QTest::newRow("others can read") << 0604;
        QTest::newRow("group can write") << 0620;
        QTest::newRow("others can write") << 0602;
    }
    void keyFileOthersCanReachIsRefused()
    {
        QFETCH(int, mode);
        const QString stored = protectSecret(QStringLiteral("pw"));  // makes the key if need be
        const QByteArray key = QFile::encodeName(secretKeyPath());
        QCOMPARE(::chmod(key.constData(), mode_t(mode)), 0);
        // A check that fails returns from the test at once; without this guard the key would keep
        // the wide mode and later tests would be refused it.
        const auto restore = qScopeGuard([&] { ::chmod(key.constData(), 0600); });
        // Step 0 protects and step 1 opens. Both must throw: an unusable key is an error that
        // names the key file, not the empty result that a damaged value gives.
        for (int step = 0; step < 2; ++step) {
            try {
                if (step == 0)
                    protectSecret(QStringLiteral("pw"));
                else
                    unprotectSecret(stored);
                QFAIL("no error");
            } catch (const Error &e) {
                QVERIFY2(e.text().contains(secretKeyPath()), qPrintable(e.text()));
            }
        }
        ::chmod(key.constData(), 0600);
        // With mode 0600 back, the value protected at the start opens again, so the refused calls
        // neither replaced nor changed the key.
        QCOMPARE(unprotectSecret(stored), std::optional<QString>(QStringLiteral("pw")));
    }

#endif

    void appSettingsDefaultsAndOverrides()
    {
        QTemporaryDir empty;
        // load takes the folder and looks for Settings.ini in it. The folder is still empty, so d
        // holds the defaults and serves for comparison after the file is written.
        const AppSettings d = AppSettings::load(empty.path());
        QCOMPARE(d.krDatabase, QStringLiteral("kr_report"));
        QCOMPARE(d.krUsername, QStringLiteral("apps"));
        QCOMPARE(d.erpProvider, Provider::SQLServer);
        QCOMPARE(d.erpParallel, 4);
        QCOMPARE(d.downloadUrl.path(), QStringLiteral("/downloads/"));
        QCOMPARE(d.chat.lineEndpoint.path(), QStringLiteral("/api/notify"));
        QVERIFY(d.krPassword.isEmpty());

        const QString stored = protectSecret(QStringLiteral("kr secret"));
        // The section and one key are in lower case and a blank precedes Buddhist; all of them
        // must still be recognised. The password goes in protected and is expected in clear in
        // krPassword.
        writeBytes(empty.filePath(QStringLiteral("Settings.ini")),
                   QStringLiteral("[zel]\nkr_server=ex.host\nKR_PORT=3307\nKR_PASSWORD=%1\nERP_PROVIDER=MySQL\n"
                                  "DOWNLOAD_URL=http://dl.example/downloads/\nLINE_TIMEOUT_MS=250\nERP_PARALLEL=1\n"
                                  "PO_ANSWER_HOURS=8\nPO_REFRESH_MIN=0\nPO_NOTICE_REPEAT_MIN=0\nDATE_CALENDAR= Buddhist\n")
                       .arg(stored)
                       .toUtf8());
        const AppSettings s = AppSettings::load(empty.path());
        QCOMPARE(s.krServer, QStringLiteral("ex.host"));
        QCOMPARE(s.krPort, 3307);
        QCOMPARE(s.krPassword, QStringLiteral("kr secret"));
        QCOMPARE(s.erpProvider, Provider::MySQL);
        QCOMPARE(s.downloadUrl, QUrl(QStringLiteral("http://dl.example/downloads/")));
        QCOMPARE(s.chat.lineTimeoutMs, 250);
        QCOMPARE(s.poAnswerHours, 8);
        QCOMPARE(s.poRefreshMinutes, 0);  // 0: the list does not refresh itself
        QCOMPARE(d.poAnswerHours, 24);
        QCOMPARE(d.poRefreshMinutes, 5);
        QCOMPARE(s.poNoticeRepeatMinutes, 0);  // 0: an upload never asks before announcing
        QCOMPARE(d.poNoticeRepeatMinutes, 10);
        QCOMPARE(d.dateCalendar, DateCalendar::System);
        QCOMPARE(s.dateCalendar, DateCalendar::Buddhist);
        QCOMPARE(s.erpParallel, 1);
    }

    // Each row spoils one key. Zero is refused for time-outs, waiting hours and parallel parts,
    // although appSettingsDefaultsAndOverrides accepts it for PO_REFRESH_MIN and
    // PO_NOTICE_REPEAT_MIN. 1441 is one more than the 24 * 60 = 1440 minutes of a day, and 70000
    // lies above the highest port, 65535.
    void appSettingsBadKeyTakesItsDefaultOthersKeepTheirs_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("time-out not a number") << QByteArray("CONNECT_TIMEOUT_S") << QByteArray("abc");
        QTest::newRow("time-out zero") << QByteArray("CONNECT_TIMEOUT_S") << QByteArray("0");
        QTest::newRow("port out of range") << QByteArray("KR_PORT") << QByteArray("70000");
        QTest::newRow("unknown provider") << QByteArray("ERP_PROVIDER") << QByteArray("Oracle");
        QTest::newRow("address without scheme") << QByteArray("DOWNLOAD_URL") << QByteArray("downloads");
        // The bracket that opens an IPv6 host is never closed, so QUrl cannot parse the address.
        QTest::newRow("endpoint not an address") << QByteArray("LINE_ENDPOINT") << QByteArray("http://[::1");
        QTest::newRow("zero chat time-out") << QByteArray("LINE_TIMEOUT_MS") << QByteArray("0");
        QTest::newRow("query time-out not a number") << QByteArray("QUERY_TIMEOUT_S") << QByteArray("10m");
        // These are Unicode digits, but a number must be in ASCII digits. The row also checks that
        // the message shows a value outside ASCII correctly.
        QTest::newRow("Thai in a number") << QByteArray("SLACK_RESPONSE_TIMEOUT_MS") << QStringLiteral("๑๐").toUtf8();
        QTest::newRow("unknown LINE form") << QByteArray("LINE_API") << QByteArray("push");
        QTest::newRow("no waiting time") << QByteArray("PO_ANSWER_HOURS") << QByteArray("0");
        QTest::newRow("refresh backwards") << QByteArray("PO_REFRESH_MIN") << QByteArray("-5");
        QTest::newRow("repeat past a day") << QByteArray("PO_NOTICE_REPEAT_MIN") << QByteArray("1441");
        QTest::newRow("unknown calendar") << QByteArray("DATE_CALENDAR") << QByteArray("thai");
        QTest::newRow("no parts") << QByteArray("ERP_PARALLEL") << QByteArray("0");
        QTest::newRow("parts not a number") << QByteArray("ERP_PARALLEL") << QByteArray("many");
    }
    void appSettingsBadKeyTakesItsDefaultOthersKeepTheirs()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        // The good keys, less the one under test; the bad line comes first.
        const QList<QPair<QByteArray, QByteArray>> good = {
            {"ERP_PROVIDER", "MySQL"}, {"LINE_ENDPOINT", "http://127.0.0.1:9/sink"}, {"CONNECT_TIMEOUT_S", "7"}, {"KR_SERVER", "ex.host"}, {"DOWNLOAD_URL", "http://dl.example/downloads/"}};
        QByteArray text = "[ZEL]\n" + key + '=' + value + '\n';
        // The key under test is left out here, or a second, good line would stand beside the bad
        // one. For CONNECT_TIMEOUT_S=abc the file has that line and the other four good keys, but
        // no CONNECT_TIMEOUT_S=7.
        for (const auto &[k, v] : good)
            if (k != key)
                text += k + '=' + v + '\n';
        QTemporaryDir d;
        const QString file = d.filePath(QStringLiteral("Settings.ini"));
        writeBytes(file, text);
        const AppSettings s = AppSettings::load(d.path());
        const AppSettings defaults;
        // Exactly one problem: the bad line is reported once and does not spoil the lines after
        // it.
        QCOMPARE(s.problems.size(), 1);
        const QString msg = s.problems[0];
        QVERIFY2(msg.contains(file) && msg.contains(QString::fromUtf8(key)) && msg.contains(QString::fromUtf8(value)), qPrintable(msg));
        // Tells whether a good key kept its line in the file. In the row ERP_PROVIDER=Oracle the
        // provider must be the default, while the time-out must still be 7 from the file.
        const auto kept = [&](const char *k) { return key != k; };
        QCOMPARE(s.erpProvider, kept("ERP_PROVIDER") ? Provider::MySQL : defaults.erpProvider);
        QCOMPARE(s.chat.lineEndpoint, kept("LINE_ENDPOINT") ? QUrl(QStringLiteral("http://127.0.0.1:9/sink")) : defaults.chat.lineEndpoint);
        QCOMPARE(s.connectTimeoutSeconds, kept("CONNECT_TIMEOUT_S") ? 7 : defaults.connectTimeoutSeconds);
        QCOMPARE(s.downloadUrl, kept("DOWNLOAD_URL") ? QUrl(QStringLiteral("http://dl.example/downloads/")) : defaults.downloadUrl);
        QCOMPARE(s.krServer, QStringLiteral("ex.host"));
        // KR_PORT is not among the good keys, so the default holds in every row, including the one
        // with 70000. The same goes for the other fields compared directly with defaults.
        QCOMPARE(s.krPort, defaults.krPort);
        QCOMPARE(s.chat.lineTimeoutMs, defaults.chat.lineTimeoutMs);
        QCOMPARE(s.chat.slackResponseTimeoutMs, defaults.chat.slackResponseTimeoutMs);
        // Compared with the number itself, so a changed default shows up here; a comparison with
        // defaults would follow the change unnoticed.
        QCOMPARE(s.queryTimeoutSeconds, 600);
        QCOMPARE(s.poAnswerHours, defaults.poAnswerHours);
        QCOMPARE(s.poRefreshMinutes, defaults.poRefreshMinutes);
        QCOMPARE(s.poNoticeRepeatMinutes, defaults.poNoticeRepeatMinutes);
        QCOMPARE(s.dateCalendar, DateCalendar::System);
        QCOMPARE(s.erpParallel, defaults.erpParallel);
    }

    // Good and bad lines alternate, so reading has to go on after a bad one: three problems are
    // collected, and ERP_PROVIDER between them still takes effect.
    void appSettingsListsEveryBadKey()
    {
        QTemporaryDir d;
        writeBytes(d.filePath(QStringLiteral("Settings.ini")),
                   QByteArray("[ZEL]\nKR_PORT=x\nERP_PROVIDER=MySQL\nLINE_TIMEOUT_MS=-5\nKR_PASSWORD=") + kBox + "AAAA\n");
        const AppSettings s = AppSettings::load(d.path());
        QCOMPARE(s.problems.size(), 3);
        const QString all = s.problems.join(u'\n');
        // The two number keys must be listed with their values, the password by its key alone.
        for (const char *key : {"KR_PORT=x", "LINE_TIMEOUT_MS=-5", "KR_PASSWORD"})
            QVERIFY2(all.contains(QLatin1String(key)), qPrintable(all));
        QVERIFY(!all.contains(QLatin1String(kBox) + QStringLiteral("AAAA")));  // a password is never shown
        QCOMPARE(s.krPassword, QString());
        QCOMPARE(s.erpProvider, Provider::MySQL);
    }

    // A directory takes the place of the file. IniFile::load throws for a directory, whereas
    // AppSettings::load returns the defaults and puts the reason, with the path, into problems.
    void appSettingsUnreadableFileGivesDefaults()
    {
        QTemporaryDir d;
        const QString file = d.filePath(QStringLiteral("Settings.ini"));
        QVERIFY(QDir().mkdir(file));
        const AppSettings s = AppSettings::load(d.path());
        QCOMPARE(s.problems.size(), 1);
        QVERIFY2(s.problems[0].contains(file), qPrintable(s.problems[0]));
        QCOMPARE(s.erpProvider, AppSettings().erpProvider);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestProfiles)
#include "test_profiles.moc"
