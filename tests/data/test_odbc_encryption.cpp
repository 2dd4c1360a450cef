/*
 * Checks how an encryption mode and a certificate-trust flag travel from a settings file into ODBC
 * connection strings, and how drivers' refusals come back as Thai advice. Some tests build a
 * ConnectionSettings and compare the finished string or the text of the refusal; others pass
 * recorded driver texts to odbcEncryptionAdvice, or write a settings file to a temporary directory
 * and load it. The last two open connections through FreeTDS, one to a closed port and one to a
 * small server thread. That server must be listening before the client opens, and it is joined
 * after the client is gone.
 */
#include "data/AppSettings.h"
#include "data/DBM.h"
#include "data/DbConnection.h"
#include "data/OdbcConnectionString.h"
#include "data/OdbcDrivers.h"
#include "data/ServerErrors.h"
#include "base/Errors.h"
#include "support/TestDb.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace zel;
using Mode = OdbcEncryption::Mode;

// Lets the test tables hold a Mode in a column, since QTest keeps its cells by meta-type. The
// macro has to stand outside any namespace and before the first addColumn<Mode> or QFETCH of that
// type.
Q_DECLARE_METATYPE(zel::OdbcEncryption::Mode)

namespace {

// Compared character for character with what odbcEncryptionAdvice returns, so a change to the
// product's wording must be made here too. Both Thai sentences contain the word ERP_ENCRYPT, and
// the FreeTDS tests below rely on that: a text without this word carries neither sentence.
const QString kCertificate = QStringLiteral(
    "เซิร์ฟเวอร์ ERP ใช้ใบรับรองที่เครื่องนี้ไม่เชื่อถือ จึงไม่เชื่อมต่อ: ติดตั้งใบรับรองของเซิร์ฟเวอร์หรือของผู้ออกใบรับรองในเครื่องนี้ "
    "หรือตั้ง ERP_TRUST_SERVER_CERTIFICATE=yes ซึ่งยังเข้ารหัสแต่ไม่ตรวจว่าเป็นเซิร์ฟเวอร์จริง (เสี่ยงถูกดักกลางทาง) "
    "หรือ ERP_ENCRYPT=no ซึ่งไม่เข้ารหัสข้อมูลเลย (ใช้ได้ในเครือข่ายที่ไว้ใจเท่านั้น)");
// Unlike the certificate sentence, this one says that trusting the certificate does not help,
// because no encrypted link came about at all. It must stay a single line: the test against the
// server without TLS splits the error at line breaks and expects exactly this as the first part.
const QString kNoEncryption = QStringLiteral(
    "เซิร์ฟเวอร์ ERP หรือไดรเวอร์ในเครื่องนี้เข้ารหัสการเชื่อมต่อตาม ERP_ENCRYPT ไม่ได้ จึงไม่เชื่อมต่อ: "
    "ให้ผู้ดูแลเปิดการเข้ารหัส (TLS 1.2 ขึ้นไป) บนเซิร์ฟเวอร์ หรือตั้ง ERP_ENCRYPT=no ซึ่งส่งข้อมูลโดยไม่เข้ารหัส "
    "(ใช้ได้ในเครือข่ายที่ไว้ใจเท่านั้น); ERP_TRUST_SERVER_CERTIFICATE=yes ยอมไม่ตรวจใบรับรองแต่ไม่ช่วยในกรณีนี้");

const QString kDriver18 = QStringLiteral("ODBC Driver 18 for SQL Server");
const QString kDriver17 = QStringLiteral("ODBC Driver 17 for SQL Server");
const QString kFreeTds = QStringLiteral("FreeTDS");

// Leaves the port unset, which the expected strings depend on: Microsoft's drivers then get no
// port, while FreeTDS gets PORT=1433. The password holds a semicolon, a closing brace and an
// equals sign, the characters that would break an unquoted connection string.
ConnectionSettings erpSettings(const QString &driver, OdbcEncryption e)
{
    ConnectionSettings s;
    s.provider = Provider::SQLServer;
    s.odbcDriver = driver;
    s.server = QStringLiteral("erp.velbrook.local");
    s.database = QStringLiteral("Zel63");
    s.username = QStringLiteral("qad");
    s.password = QStringLiteral("p;w}d=x");
    s.odbcEncryption = e;
    return s;
}

// An empty result means the settings were accepted. Just DbError is turned into text; an exception
// of another type leaves the helper and fails the test.
QString refusalOf(const ConnectionSettings &s)
{
    try {
        odbcConnectionString(s);
    } catch (const DbError &e) {
        return e.text();
    }
    return {};
}

// A SQL Server as far as the first answer: it reads the client's PRELOGIN, notes the encryption
// the client asked for and answers that it has none (ENCRYPT_NOT_SUP), then hangs up at the
// client's next packet. One client, on its own thread.
class NoTlsPrelogin {
public:
    // Returns once the thread has reported its port, so a client may connect as soon as the object
    // exists. The local port starts at -1 for "not known yet"; 0 means that listening failed, and
    // a positive number is the port the system chose. The thread touches this local just once,
    // before the wait below can end, so the reference to it does not outlive the constructor.
    NoTlsPrelogin()
    {
        std::atomic<int> port{-1};
        thread_ = std::thread([this, &port] {
            // The server and its socket are created and used within this thread, as Qt's sockets
            // belong to the thread that made them. No event loop runs here, so every step is
            // driven by a blocking waitFor call.
            QTcpServer server;
            port = server.listen(QHostAddress::LocalHost) ? server.serverPort() : 0;
            // Bounds the life of the thread when no client comes: after 30 seconds it ends, the
            // destructor's join returns and clientEncryption() still gives -1.
            if (!server.waitForNewConnection(30000))
                return;
            QTcpSocket *c = server.nextPendingConnection();
            const QByteArray prelogin = readPacket(*c);
            // Stored before the answer goes out. A client that gives up because of the answer can
            // therefore not get back to the test before the value is there to be read.
            clientEncryption_ = encryptionOption(prelogin);
            c->write(packet(0x04, answer()));
            // Without an event loop the bytes written above would stay in the socket's buffer;
            // this call pushes them out.
            c->waitForBytesWritten(5000);
            // Holds the link open until the client speaks again, hangs up or stays silent for 10
            // seconds. Closing straight after the answer could look to the client like a broken
            // link instead of a server without encryption.
            readPacket(*c);
            c->close();
        });
        while (port < 0)
            std::this_thread::yield();
        port_ = port;
    }
    // Waits for the thread to end, because destroying a std::thread that is still joinable
    // terminates the program. A client still connected can make this wait last until the read
    // above gives up, so the client should go first.
    ~NoTlsPrelogin() { thread_.join(); }
    int port() const { return port_; }
    // The client's ENCRYPTION option: 0 ENCRYPT_OFF ("request"), 1 ENCRYPT_ON ("require"), -1 none seen.
    int clientEncryption() const { return clientEncryption_; }

private:
    // Gives the packet's payload without its 8-byte header, or an empty array on a time-out or a
    // hang-up, which encryptionOption then reports as -1.
    static QByteArray readPacket(QTcpSocket &c)
    {
        QByteArray in;
        // Bytes 2 and 3 of the header hold the length of the whole packet, high byte first and
        // header included: 0x00 0x2f means 47 bytes, of which 39 are payload. The size test comes
        // first so that those two bytes are not read before they have arrived. The uchar casts
        // keep a byte of 0x80 or more from turning negative.
        while (in.size() < 8 || in.size() < ((uchar(in[2]) << 8) | uchar(in[3]))) {
            if (!c.waitForReadyRead(10000))
                return {};
            in += c.readAll();
        }
        return in.mid(8);
    }
    static QByteArray packet(char type, const QByteArray &body)
    {
        // The length sent counts the header as well. The 18 bytes of answer() make 26, written as
        // 0x00 0x1a.
        const int length = body.size() + 8;
        QByteArray p;
        p += type;
        p += char(1);  // the last packet of the message
        p += char(length >> 8);
        p += char(length & 0xff);
        // The explicit size is needed because the literal begins with a zero byte, where a plain C
        // string would end.
        p += QByteArray("\0\0\1\0", 4);
        return p + body;
    }
    // PRELOGIN options: a token, the offset and the length of its data, ending in 0xff.
    static int encryptionOption(const QByteArray &b)
    {
        // Each option takes five bytes, hence the step and the bound, which also stops at a list
        // cut short. Offsets count from the start of the payload, which is why readPacket drops
        // the header. For example, 01 00 11 00 01 is the encryption option with its data at offset
        // 17. An offset beyond the payload is passed over.
        for (int i = 0; i + 5 <= b.size() && uchar(b[i]) != 0xff; i += 5) {
            const int offset = (uchar(b[i + 1]) << 8) | uchar(b[i + 2]);
            if (b[i] == 0x01 && offset < b.size())
                return uchar(b[offset]);
        }
        return -1;
    }
    // Two options of five bytes and the terminator make 11, so the version's data starts at offset
    // 11 and, being 6 bytes long, puts the encryption byte at 17. A further option would move both
    // offsets by 5. The sizes are given because the literals contain zero bytes.
    static QByteArray answer()
    {
        QByteArray a;
        a += QByteArray("\x00\x00\x0b\x00\x06", 5);  // VERSION at 11, 6 bytes
        a += QByteArray("\x01\x00\x11\x00\x01", 5);  // ENCRYPTION at 17, 1 byte
        a += char(0xff);
        a += QByteArray("\x10\x00\x10\x00\x00\x00", 6);  // 16.0.4096
        a += char(0x02);                                 // ENCRYPT_NOT_SUP
        return a;
    }

    // Assigned in the constructor's body, after the default values of all members are set, so the
    // thread finds clientEncryption_ already at -1.
    std::thread thread_;
    int port_ = 0;
    // Atomic because the test reads it while the server's thread may still be running, before the
    // join.
    std::atomic<int> clientEncryption_{-1};
};

// Turns the outcome of an open into a value that can be compared. If the connection opens after
// all, the marker text makes a comparison fail with a readable message.
DbError failureOfOpen(DbConnection &c)
{
    try {
        c.open();
    } catch (const DbError &e) {
        return e;
    }
    return DbError(QStringLiteral("<opened>"));
}

// The address matches the loopback interface on which NoTlsPrelogin listens. The password is a
// word the driver would not use by itself, so that a test can search the error text for it.
void pointAtLoopback(DbConnection &c, int port, OdbcEncryption e)
{
    c.setOdbcDriver(kFreeTds);
    c.setServer(QStringLiteral("127.0.0.1"));
    c.setPort(port);
    c.setDatabase(QStringLiteral("Zel63"));
    c.setUsername(QStringLiteral("qad"));
    c.setPassword(QStringLiteral("secret"));
    c.setConnectTimeout(5);
    c.setOdbcEncryption(e);
}

// Settings.ini in dir with the lines of its [ZEL] section; gives the file's name.
QString writeSettings(const QTemporaryDir &dir, const QByteArray &lines)
{
    // Opening for writing alone empties an existing file, so a second call replaces the settings.
    // The file is closed when f goes out of scope, which happens before any caller loads it. A
    // failure aborts the whole run, as the tests would otherwise judge the wrong settings.
    QFile f(dir.filePath(QStringLiteral("Settings.ini")));
    if (!f.open(QIODevice::WriteOnly) || f.write("[ZEL]\n" + lines) < 0)
        qFatal("cannot write %s", qPrintable(f.fileName()));
    return f.fileName();
}

void requireFreeTds()
{
    if (!odbcDriverInstalled(kFreeTds))
        QSKIP("FreeTDS's ODBC driver is not installed here");
}

}  // namespace

// Qt Test runs each private slot as a test and, where a slot of the same name ending in _data
// exists, runs that first and then the test once for each of its rows. The class holds no fields,
// so what a test needs it builds itself.
class TestOdbcEncryption : public QObject {
    Q_OBJECT

private slots:
    // Each driver in its own words for each pair of ERP_ENCRYPT and ERP_TRUST_SERVER_CERTIFICATE;
    // what a driver cannot do is refused, naming the setting, never done more weakly.
    void connectionStringPerDriverAndPair_data()
    {
        // The order and types of the columns must match the values streamed into each row, and
        // their names must match the QFETCH lines of the test. A plain C string streamed into a
        // row arrives as a QString.
        QTest::addColumn<QString>("driver");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("trust");
        QTest::addColumn<QString>("encryption");    // the string's encryption words; empty: refused
        QTest::addColumn<QString>("refusalNames");  // what the refusal names

        // Both drivers share these four rows, and the driver's name in the row's title tells them
        // apart in a failure report. The trust setting is written out even when encryption is off.
        for (const QString &d : {kDriver18, kDriver17}) {
            const QByteArray n = d.toUtf8();
            QTest::newRow((n + " yes, check").constData()) << d << Mode::Yes << false << "Encrypt=yes;TrustServerCertificate=no;" << QString();
            QTest::newRow((n + " yes, trust").constData()) << d << Mode::Yes << true << "Encrypt=yes;TrustServerCertificate=yes;" << QString();
            QTest::newRow((n + " no, check").constData()) << d << Mode::No << false << "Encrypt=no;TrustServerCertificate=no;" << QString();
            QTest::newRow((n + " no, trust").constData()) << d << Mode::No << true << "Encrypt=no;TrustServerCertificate=yes;" << QString();
        }
        // Driver 18 checks the certificate under strict whatever TrustServerCertificate says.
        QTest::newRow("Driver 18 strict, check") << kDriver18 << Mode::Strict << false << "Encrypt=strict;" << QString();
        QTest::newRow("Driver 18 strict, trust") << kDriver18 << Mode::Strict << true << "Encrypt=strict;" << QString();
        // The refusal names ERP_ENCRYPT, whichever way trust is set, because the mode itself is
        // what this driver lacks.
        QTest::newRow("Driver 17 strict, check") << kDriver17 << Mode::Strict << false << QString() << "ERP_ENCRYPT";
        QTest::newRow("Driver 17 strict, trust") << kDriver17 << Mode::Strict << true << QString() << "ERP_ENCRYPT";

        // Here the mode could be met but the certificate check could not, so the refusal names the
        // other setting. Just the next row, where trust is granted, leads to a string.
        QTest::newRow("FreeTDS yes, check") << kFreeTds << Mode::Yes << false << QString() << "ERP_TRUST_SERVER_CERTIFICATE";
        QTest::newRow("FreeTDS yes, trust") << kFreeTds << Mode::Yes << true << "Encryption=require;" << QString();
        // ERP_ENCRYPT=no becomes "request" for FreeTDS. The test against the server without TLS
        // shows what this means on the wire: the client sends ENCRYPT_OFF, the value 0.
        QTest::newRow("FreeTDS no, check") << kFreeTds << Mode::No << false << "Encryption=request;" << QString();
        QTest::newRow("FreeTDS no, trust") << kFreeTds << Mode::No << true << "Encryption=request;" << QString();
        QTest::newRow("FreeTDS strict, check") << kFreeTds << Mode::Strict << false << QString() << "ERP_ENCRYPT";
        QTest::newRow("FreeTDS strict, trust") << kFreeTds << Mode::Strict << true << QString() << "ERP_ENCRYPT";
    }
    void connectionStringPerDriverAndPair()
    {
        QFETCH(QString, driver);
        QFETCH(Mode, mode);
        QFETCH(bool, trust);
        QFETCH(QString, encryption);
        QFETCH(QString, refusalNames);
        const ConnectionSettings s = erpSettings(driver, {mode, trust});
        if (encryption.isEmpty()) {
            const QString refusal = refusalOf(s);
            // The line break is required because a refusal has more than one line, as the error
            // shown for a driver's own failure does.
            QVERIFY2(refusal.contains(refusalNames) && refusal.contains(u'\n'), qPrintable(refusal));
            // A connection refuses it before anything reaches the network, and keeps refusing.
            DbConnection c(QStringLiteral("refused"), Provider::SQLServer);
            // applySettings accepts the combination without complaint; the refusal comes from
            // open().
            c.applySettings(s);
            // The second round shows that a failed open leaves nothing behind that would change
            // the next one.
            for (int i = 0; i < 2; ++i)
                QCOMPARE(failureOfOpen(c).text(), refusal);
            return;
        }
        // FreeTDS takes the port as a word of its own and gets 1433 although erpSettings sets
        // none. Microsoft's drivers take a port inside the SERVER value, so with none set nothing
        // appears there.
        const QString server = driver == kFreeTds ? QStringLiteral("SERVER={erp.velbrook.local};PORT=1433;TDS_Version=7.4;ClientCharset=UTF-8;")
                                                  : QStringLiteral("SERVER={erp.velbrook.local};");
        // The whole string is compared, order of the words included. Within braces a closing brace
        // is doubled: the password p;w}d=x becomes {p;w}}d=x}, while the semicolon and the equals
        // sign stay as they are.
        QCOMPARE(odbcConnectionString(s), QStringLiteral("DRIVER={%1};").arg(driver) + server + encryption
                                              + QStringLiteral("DATABASE={Zel63};UID={qad};PWD={p;w}}d=x};"));
    }

    void portAndDriverNames_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("expected");
        // A port follows the server's name after a comma, inside the same braces; the rows with
        // port 0 show that 0 adds nothing.
        QTest::newRow("Driver 18 with a port") << kDriver18 << 14330
                                               << "DRIVER={ODBC Driver 18 for SQL Server};SERVER={erp.velbrook.local,14330};"
                                                  "Encrypt=yes;TrustServerCertificate=no;DATABASE={Zel63};UID={qad};PWD={p;w}}d=x};";
        QTest::newRow("a later Microsoft driver takes Driver 18's words")
            << "ODBC Driver 19 for SQL Server" << 0
            << "DRIVER={ODBC Driver 19 for SQL Server};SERVER={erp.velbrook.local};Encrypt=yes;TrustServerCertificate=no;"
               "DATABASE={Zel63};UID={qad};PWD={p;w}}d=x};";
        QTest::newRow("Native Client takes Driver 17's") << "SQL Server Native Client 11.0" << 0
                                                         << "DRIVER={SQL Server Native Client 11.0};SERVER={erp.velbrook.local};"
                                                            "Encrypt=yes;TrustServerCertificate=no;DATABASE={Zel63};UID={qad};PWD={p;w}}d=x};";
    }
    void portAndDriverNames()
    {
        QFETCH(QString, driver);
        QFETCH(int, port);
        QFETCH(QString, expected);
        // The empty braces give the default encryption, which the expected strings show to be yes
        // with the certificate checked.
        ConnectionSettings s = erpSettings(driver, {});
        s.port = port;
        QCOMPARE(odbcConnectionString(s), expected);
        s.odbcEncryption.mode = Mode::Strict;
        // Runs on the same settings after the switch to strict: an empty refusal means a string
        // was built, and this must happen exactly for the names that odbcDriverKind counts as
        // Driver18. The rows thus check the classification and the string together.
        QCOMPARE(refusalOf(s).isEmpty(), odbcDriverKind(driver) == OdbcDriverKind::Driver18);
    }

    // The drivers' refusals as they were recorded, in the form Qt's ODBC driver (6.4) hands
    // them over: the last diagnostic record's native number (none for -1) and the records'
    // texts. The SQLSTATE of every refusal below is 08001; Qt does not pass it on.
    void adviceFromRecordedRefusals_data()
    {
        // The third column says whether the settings demanded encryption. It matters where a
        // driver's text is ambiguous; an empty advice means that the failure is not about
        // encryption.
        QTest::addColumn<QString>("native");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("advice");

        // Windows (Schannel), Driver 18: dbt-msft/dbt-sqlserver#267.
        QTest::newRow("Driver 18 Windows 08001/-2146893019 untrusted root")
            << "-2146893019"
            << "[Microsoft][ODBC Driver 18 for SQL Server]SSL Provider: The certificate chain was issued by an authority that is "
               "not trusted.\r\n [Microsoft][ODBC Driver 18 for SQL Server]Client unable to establish connection"
            << true << kCertificate;
        // The same refusal in a German Windows (fisharebest/webtrees#5246): the number decides.
        QTest::newRow("Driver 18 Windows German 08001/-2146893019")
            << "-2146893019"
            << "[Microsoft][ODBC Driver 18 for SQL Server]SSL-Anbieter: Die Zertifikatkette wurde von einer nicht "
               "vertrauenswürdigen Zertifizierungsstelle ausgestellt."
            << true << kCertificate;
        // Schannel's wrong host name (SEC_E_WRONG_PRINCIPAL, microsoft/vscode-mssql#17775).
        QTest::newRow("Windows 08001/-2146893022 wrong principal")
            << "-2146893022"
            << "[Microsoft][ODBC Driver 17 for SQL Server]SSL Provider: The target principal name is incorrect."
            << true << kCertificate;
        // Linux and macOS (OpenSSL): native -1, which Qt leaves empty. mkleehammer/pyodbc#610,
        // dbt-msft/dbt-sqlserver#219, MicrosoftDocs/sql-docs#9240.
        QTest::newRow("Driver 18 Linux 08001/-1 self-signed (OpenSSL 3)")
            << ""
            << "[Microsoft][ODBC Driver 18 for SQL Server]SSL Provider: [error:0A000086:SSL routines::certificate verify "
               "failed:self-signed certificate] [Microsoft][ODBC Driver 18 for SQL Server]Client unable to establish "
               "connection. For solutions related to encryption errors, see https://go.microsoft.com/fwlink/?linkid=2226722"
            << true << kCertificate;
        // Differs from the row above in two ways that must not matter: the number is given as -1
        // instead of left empty, and this OpenSSL writes "self signed" without the hyphen. What
        // the two texts share is "certificate verify failed".
        QTest::newRow("Driver 18 Linux 08001/-1 self signed (OpenSSL 1.1)")
            << "-1"
            << "[Microsoft][ODBC Driver 18 for SQL Server]SSL Provider: [error:1416F086:SSL routines:"
               "tls_process_server_certificate:certificate verify failed:self signed certificate]"
            << true << kCertificate;
        // "Encryption not supported on the client" (21) with Schannel's SEC_E_ALGORITHM_MISMATCH:
        // ADOdb/ADOdb#544 (Driver 11), microsoft/msphpsql#1218 (Driver 17).
        QTest::newRow("Driver 17 Windows 08001/21 not supported on the client")
            << "21"
            << "[Microsoft][ODBC Driver 17 for SQL Server]Encryption not supported on the client." << true << kNoEncryption;
        // Also a Schannel number, but one that leads to the other sentence: the certificate was
        // not the obstacle, so advice about trusting it would mislead.
        QTest::newRow("Driver 11 Windows 08001/-2146893007 no common algorithm")
            << "-2146893007"
            << "[Microsoft][ODBC Driver 11 for SQL Server]SSL Provider: The client and server cannot communicate, because they "
               "do not possess a common algorithm."
            << true << kNoEncryption;
        // OpenSSL refusing an old server's TLS: MicrosoftDocs/sql-docs#6532, microsoft/msphpsql#1289.
        QTest::newRow("Driver 17 Linux 08001/-1 unsupported protocol")
            << ""
            << "[Microsoft][ODBC Driver 17 for SQL Server]SSL Provider: [error:1425F102:SSL routines:ssl_choose_client_version:"
               "unsupported protocol] [Microsoft][ODBC Driver 17 for SQL Server]Client unable to establish connection"
            << false << kNoEncryption;
        // babelfish-for-postgresql/babelfish_extensions#891 (Driver 18 on Linux).
        QTest::newRow("Driver 18 Linux 08001 not supported on SQL Server")
            << ""
            << "[Microsoft][ODBC Driver 18 for SQL Server]Encryption not supported on SQL Server. "
               "[Microsoft][ODBC Driver 18 for SQL Server]Client unable to establish connection."
            << true << kNoEncryption;
        // FreeTDS 1.3.17 (this machine), Encryption=require against a server without TLS and
        // against an untrusted certificate (with a CA file in freetds.conf): the same records,
        // 08001 "Unable to connect to data source" and 01000/20002.
        const QString freeTdsFailed = QStringLiteral("[FreeTDS][SQL Server]Unable to connect to data source "
                                                     "[FreeTDS][SQL Server]Adaptive Server connection failed");
        // The records do not tell a missing TLS from a bad certificate, and they look the same
        // when encryption was not demanded. The required flag alone separates this row from the
        // next, which has the same number and text but expects no advice.
        QTest::newRow("FreeTDS require 08001+01000/20002") << "20002" << freeTdsFailed << true << kNoEncryption;
        // Not refusals of the encrypted link.
        QTest::newRow("FreeTDS request 20002 is no refusal") << "20002" << freeTdsFailed << false << QString();
        // The last number is again 20002 with encryption required, yet the record in between names
        // another cause. Number and flag are therefore not enough; the text has to be looked at as
        // well.
        QTest::newRow("FreeTDS end of stream before 20002")
            << "20002"
            << "[FreeTDS][SQL Server]Unable to connect to data source [FreeTDS][SQL Server]Unexpected EOF from the server "
               "[FreeTDS][SQL Server]Adaptive Server connection failed"
            << true << QString();
        // A rejected login means the server was reached and answered, so advice about encryption
        // would send the user the wrong way.
        QTest::newRow("FreeTDS login failed before 20002")
            << "20002"
            << "[FreeTDS][SQL Server]Unable to connect to data source [FreeTDS][SQL Server]Login failed for user 'qad'. "
               "[FreeTDS][SQL Server]Adaptive Server connection failed"
            << true << QString();
        QTest::newRow("FreeTDS 08S01/20009 port closed")
            << "20009"
            << "[FreeTDS][SQL Server]Unable to connect to data source [FreeTDS][SQL Server]Unable to connect: Adaptive Server "
               "is unavailable or does not exist"
            << true << QString();
        QTest::newRow("Driver 18 28000/18456 login failed")
            << "18456"
            << "[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Login failed for user 'qad'." << true << QString();
        // An empty number also comes with the OpenSSL refusals above, so it must not lead to
        // advice by itself.
        QTest::newRow("Driver 18 Linux 08001/-1 login timeout")
            << ""
            << "[Microsoft][ODBC Driver 18 for SQL Server]Login timeout expired" << true << QString();
    }
    void adviceFromRecordedRefusals()
    {
        QFETCH(QString, native);
        QFETCH(QString, text);
        QFETCH(bool, required);
        QFETCH(QString, advice);
        QCOMPARE(odbcEncryptionAdvice(native, text, required), advice);
    }

    void settingsAreRead_data()
    {
        // Each non-empty block of lines ends in a line break, because the test appends another key
        // directly after it.
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("trust");
        QTest::addColumn<QStringList>("problemKeys");
        QTest::newRow("absent: the driver's defaults") << QByteArray() << Mode::Yes << false << QStringList();
        QTest::newRow("strict, trusted") << QByteArray("ERP_ENCRYPT=strict\nERP_TRUST_SERVER_CERTIFICATE=yes\n") << Mode::Strict << true
                                         << QStringList();
        // Blanks around the value and the case of its letters do not count.
        QTest::newRow("case and blanks") << QByteArray("ERP_ENCRYPT= No \nERP_TRUST_SERVER_CERTIFICATE=YES\n") << Mode::No << true
                                         << QStringList();
        QTest::newRow("explicit defaults") << QByteArray("ERP_ENCRYPT=yes\nERP_TRUST_SERVER_CERTIFICATE=no\n") << Mode::Yes << false
                                           << QStringList();
        // Each key is judged by itself: the unknown mode falls back to yes and is reported, while
        // the valid trust setting beside it is kept.
        QTest::newRow("Driver 18's synonym is no value here")
            << QByteArray("ERP_ENCRYPT=mandatory\nERP_TRUST_SERVER_CERTIFICATE=yes\n") << Mode::Yes << true << QStringList{QStringLiteral("ERP_ENCRYPT=mandatory")};
        QTest::newRow("true is no value here") << QByteArray("ERP_ENCRYPT=no\nERP_TRUST_SERVER_CERTIFICATE=true\n") << Mode::No << false
                                               << QStringList{QStringLiteral("ERP_TRUST_SERVER_CERTIFICATE=true")};
        // A key present with nothing after the equals sign is a problem to report, unlike an
        // absent key, which silently gives the default. The problems are expected in this order,
        // ERP_ENCRYPT first.
        QTest::newRow("both bad") << QByteArray("ERP_ENCRYPT=\nERP_TRUST_SERVER_CERTIFICATE=1\n") << Mode::Yes << false
                                  << QStringList{QStringLiteral("ERP_ENCRYPT="), QStringLiteral("ERP_TRUST_SERVER_CERTIFICATE=1")};
    }
    void settingsAreRead()
    {
        QFETCH(QByteArray, lines);
        QFETCH(Mode, mode);
        QFETCH(bool, trust);
        QFETCH(QStringList, problemKeys);
        QTemporaryDir d;
        // The tested lines stand between two other keys, so the time-out checked below also shows
        // that a bad value does not disturb the line after it.
        const QString file = writeSettings(d, "ERP_PROVIDER=SQL Server\n" + lines + "CONNECT_TIMEOUT_S=9\n");
        const AppSettings s = AppSettings::load(d.path());
        QCOMPARE(s.erpEncryption.mode, mode);
        QCOMPARE(s.erpEncryption.trustServerCertificate, trust);
        QCOMPARE(s.connectTimeoutSeconds, 9);  // the other keys keep their values
        // Must come before the loop: a failed QCOMPARE leaves the test, so the loop does not index
        // past the end of the problems.
        QCOMPARE(s.problems.size(), problemKeys.size());
        for (int i = 0; i < problemKeys.size(); ++i) {
            const QString &p = s.problems[i];
            const QString fallback = problemKeys[i].startsWith(QStringLiteral("ERP_ENCRYPT")) ? QStringLiteral("the default yes")
                                                                                              : QStringLiteral("the default no");
            // A problem has to name the file, the entry as it was written and the value used
            // instead: for ERP_ENCRYPT=mandatory, that entry and "the default yes".
            QVERIFY2(p.contains(file) && p.contains(problemKeys[i]) && p.contains(fallback), qPrintable(p));
        }
    }

    // The data module gives the ERP connections, and only them, the settings, and a worker's
    // copy of a connection carries them.
    void dataModuleAppliesThemToTheErpConnections()
    {
        QTemporaryDir d;
        writeSettings(d, "ERP_ENCRYPT=strict\nERP_TRUST_SERVER_CERTIFICATE=yes\n");
        TDBModule m(d.path());
        // Differs from the default in both fields, so a connection that was passed over, or given
        // just one of them, does not compare equal.
        const OdbcEncryption asked{Mode::Strict, true};
        QCOMPARE(m.DovelConn.odbcEncryption(), asked);
        QCOMPARE(m.TarnbeckConn.odbcEncryption(), asked);
        QCOMPARE(m.ZelConn.odbcEncryption(), OdbcEncryption());
        DbConnection copy(QStringLiteral("worker-copy"), Provider::MySQL);
        copy.applySettings(m.DovelConn.settings());
        QCOMPARE(copy.odbcEncryption(), asked);
        QCOMPARE(copy.settings(), m.DovelConn.settings());
    }

    // FreeTDS's own driver through the driver manager: the string is taken (a closed port fails
    // as a connection failure, native 20009, with no advice about encryption).
    void freeTdsTakesTheString_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::newRow("ERP_ENCRYPT=yes, trusted") << Mode::Yes;
        QTest::newRow("ERP_ENCRYPT=no") << Mode::No;
    }
    void freeTdsTakesTheString()
    {
        requireFreeTds();
        QFETCH(Mode, mode);
        DbConnection c(QStringLiteral("closed-port"), Provider::SQLServer);
        // Trust is granted in both rows because FreeTDS with yes and a certificate check is
        // refused while the string is built, and the driver would never be called.
        pointAtLoopback(c, test::closedPort(), {mode, true});
        const DbError e = failureOfOpen(c);
        QCOMPARE(e.nativeCode(), QStringLiteral("20009"));
        // The [FreeTDS] prefix proves that the driver itself answered, so the string got through
        // the driver manager. The absence of ERP_ENCRYPT proves that neither Thai sentence was
        // added.
        QVERIFY2(e.text().contains(QStringLiteral("[FreeTDS]")) && !e.text().contains(QStringLiteral("ERP_ENCRYPT")), qPrintable(e.text()));
    }

    // A server without TLS: FreeTDS asked to require encryption says ENCRYPT_ON in its PRELOGIN
    // and gives up at the answer; the user reads the Thai sentence, the driver's text below it.
    // Asked for ERP_ENCRYPT=no it says ENCRYPT_OFF and goes on to the login.
    void freeTdsAgainstAServerWithoutTls_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("clientAsked");
        QTest::addColumn<bool>("refusal");
        QTest::newRow("ERP_ENCRYPT=yes: refused") << Mode::Yes << 1 << true;
        QTest::newRow("ERP_ENCRYPT=no: goes on") << Mode::No << 0 << false;
    }
    void freeTdsAgainstAServerWithoutTls()
    {
        requireFreeTds();
        QFETCH(Mode, mode);
        QFETCH(int, clientAsked);
        QFETCH(bool, refusal);
        DbError e(QString{});
        int asked = -1;
        {
            // Declared before the connection so that it is destroyed after it: the client is gone
            // by the time the destructor joins the thread. The inner block ends both before the
            // checks, and the error and the option seen are carried out of it.
            NoTlsPrelogin server;
            DbConnection c(QStringLiteral("no-tls"), Provider::SQLServer);
            pointAtLoopback(c, server.port(), {mode, true});
            e = failureOfOpen(c);
            c.close();
            asked = server.clientEncryption();
        }
        // Checked first, since the outcome means little unless the client really asked for what
        // the mode stands for. A -1 here would mean that no encryption option was seen.
        QCOMPARE(asked, clientAsked);
        const QStringList lines = e.text().split(u'\n');
        qInfo("the user reads: %s", qPrintable(e.text()));
        if (refusal) {
            QCOMPARE(e.nativeCode(), QStringLiteral("20002"));
            QCOMPARE(lines.size(), 2);
            // The advice comes first and the driver's own text second, so the user reads the
            // remedy before the technical cause.
            QCOMPARE(lines[0], kNoEncryption);
            QVERIFY2(lines[1].startsWith(QStringLiteral("[FreeTDS][SQL Server]")), qPrintable(lines[1]));
        } else {
            QVERIFY2(!e.text().contains(QStringLiteral("ERP_ENCRYPT")), qPrintable(e.text()));
        }
        // Applies to both rows: whatever the driver reports, the password from pointAtLoopback
        // must not show up in a text meant for the user.
        QVERIFY(!e.text().contains(QStringLiteral("secret")));
    }
};

// Supplies main() with a QCoreApplication and no GUI. The moc file is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOdbcEncryption)
#include "test_odbc_encryption.moc"
