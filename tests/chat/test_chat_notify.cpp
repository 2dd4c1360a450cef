// LINE Notify and Slack sends against a recording HTTP endpoint on loopback, with
// the token and webhook rows in the private test server.
#include "data/AppSettings.h"
#include "data/ChatNotifier.h"
#include "data/DbConnection.h"
#include "base/Errors.h"
#include "http_sink/HttpSink.h"
#include "support/RecordingSeam.h"
#include "support/TestDb.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTcpServer>
#include <QFile>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QTest>

#include <atomic>
#include <memory>
#include <optional>

using namespace zel;
using zel::test::HttpSink;

namespace {

// Secrets that must never show in an error text.
const QString lineToken = QStringLiteral("lt-SECRET-4f9c2a7e");
// Each segment after /services carries the word SECRET, so checkNoSecrets, which also looks for
// that bare word, catches an error text that quotes just a piece of the path.
const QString hookPath = QStringLiteral("/services/T0SECRET/B0SECRET/hookSECRET42");
// The two names serve as values in the data rows and as the switch in send(), where whatever is
// not lineName goes to Slack.
const QString lineName = QStringLiteral("line");
const QString slackName = QStringLiteral("slack");

// Unlike QString::fromUtf8, which quietly puts replacement characters in place of bad bytes, this
// reports through ok whether the input was valid UTF-8.
QString fromUtf8Strict(const QByteArray &bytes, bool *ok)
{
    QStringDecoder d(QStringDecoder::Utf8);
    // The decoder does its work when its result is turned into a QString, so hasError() tells
    // something only after this assignment.
    const QString s = d(bytes);
    *ok = !d.hasError();
    return s;
}

// Decodes one application/x-www-form-urlencoded value.
QString formValue(const QByteArray &encoded)
{
    QByteArray v = encoded;
    // Plus signs must go before the percent escapes are decoded. For a%2Bb+c this gives a%2Bb c
    // and then a+b c; in the other order the escaped plus would become a space as well.
    v.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(v));
}

// Makes the given list the whole content of the table, so a test does not depend on rows left by
// an earlier one. An empty list leaves the table without rows, which is how the missing-token
// cases are set up.
void setLineTokens(const QStringList &tokens)
{
    test::exec(QStringLiteral("delete from zel.line_token"));
    for (const QString &t : tokens)
        test::exec(QStringLiteral("insert into zel.line_token (token_text) values (:t)"), {{QStringLiteral("t"), t}});
}

// Rows as (bot_name, bot_url).
void setSlackRows(const QList<QPair<QString, QString>> &rows)
{
    // Rows of other bots go too, so what follows is the complete table that the next send will
    // see.
    test::exec(QStringLiteral("delete from kr_report.slack_token"));
    for (const auto &r : rows)
        test::exec(QStringLiteral("insert into kr_report.slack_token (bot_name, bot_url) values (:n, :u)"),
                   {{QStringLiteral("n"), r.first}, {QStringLiteral("u"), r.second}});
}

// Answers each request 200 and then a body without end: as fast as it is read, or a
// little at a time so that the body never grows large but never ends either. It runs on a
// thread of its own, as a remote server would: on the Windows event dispatcher a flood from
// the same thread keeps the notifier's own signals waiting.
class EndlessServer {
public:
    // Returns with the server already listening, so url() can be used at once. The flag is fixed
    // for the life of the object and read later on the server's thread.
    explicit EndlessServer(bool drip) : drip_(drip)
    {
        // The thread has to run before the blocking call below, because that call waits for the
        // thread's event loop to take it up.
        thread_.start();
        // A socket object works in the thread it belongs to, so from here on server_ is touched
        // through calls queued to thread_, also when it is taken down.
        server_.moveToThread(&thread_);
        quint16 port = 0;
        // The blocking connection holds the constructor here until the lambda has finished, which
        // is what keeps the reference to the local variable port valid.
        QMetaObject::invokeMethod(
            &server_, [this, &port] {
                // Port 0 lets the system pick a free port, so test runs side by side do not
                // collide; the port chosen is read back two lines on.
                if (!server_.listen(QHostAddress::LocalHost, 0))
                    qFatal("cannot bind a loopback port");
                port = server_.serverPort();
                QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
            },
            Qt::BlockingQueuedConnection);
        port_ = port;
    }
    // Takes things down in a fixed order: sockets and listener on their own thread, then the event
    // loop, then the thread itself. It must be run from another thread than thread_, since a
    // blocking call to one's own thread would wait for ever.
    ~EndlessServer()
    {
        QMetaObject::invokeMethod(
            &server_, [this] {
                // findChildren gives a list of its own, so deleting the sockets does not disturb
                // the loop. Each socket's timer is its child and goes with it, which ends the
                // writing.
                for (QTcpSocket *c : server_.findChildren<QTcpSocket *>())
                    delete c;
                server_.close();
            },
            Qt::BlockingQueuedConnection);
        // quit() merely asks the event loop to end. Without wait() the QThread could be destroyed
        // while still running, and Qt aborts the program on that.
        thread_.quit();
        thread_.wait();
    }
    QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path)); }
    // Counts bytes handed to the sockets, not bytes the notifier has read. The server's thread
    // adds to it while the test thread reads it, hence the atomic.
    qint64 written() const { return written_; }

private:
    void accept()
    {
        // One newConnection signal can stand for several waiting connections, so the queue is
        // emptied here.
        while (QTcpSocket *c = server_.nextPendingConnection()) {
            // The socket is given as the context object, so the connection and its lambda end when
            // the socket is deleted.
            QObject::connect(c, &QTcpSocket::readyRead, c, [this, c] {
                // The request is read and thrown away. The answer starts at its first bytes,
                // without waiting for the whole request.
                c->readAll();
                // A request can arrive in several pieces, each with its own readyRead. The
                // property lets the first one start the answer; otherwise later pieces would write
                // a second header block and start another timer.
                if (c->property("answered").toBool())
                    return;
                c->setProperty("answered", true);
                // With no Content-Length and with Connection: close, the body lasts until the
                // connection closes. This server does not close it, so the client has to end the
                // wait by a bound of its own.
                c->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
                // For the flood, each time bytes leave the socket and less than 64 KiB is still
                // queued, another 64 KiB goes in, so data stays ready as fast as the client reads.
                if (!drip_)
                    QObject::connect(c, &QTcpSocket::bytesWritten, c, [this, c] {
                        if (c->bytesToWrite() < 64 * 1024)
                            written_ += c->write(QByteArray(64 * 1024, 'x'));
                    });
                auto *t = new QTimer(c);
                // The trickle writes 200 bytes every 100 ms, about 2000 bytes a second. For the
                // flood the interval is 0, so the timer fires on each pass of the event loop and
                // sets off the first block, before any bytesWritten could ask for more.
                QObject::connect(t, &QTimer::timeout, c, [this, c] { written_ += c->write(QByteArray(drip_ ? 200 : 64 * 1024, 'x')); });
                t->start(drip_ ? 100 : 0);
            });
        }
    }

    // Declared before server_, so it is destroyed after it; by then the destructor has already
    // stopped the thread.
    QThread thread_;
    QTcpServer server_;
    bool drip_;
    quint16 port_ = 0;
    std::atomic<qint64> written_{0};
};

}  // namespace

// Drives ChatNotifier from the table row that holds the address or token to the bytes that reach a
// server. The two database connections last for the whole run, while the sink and the seam are
// made anew for each data row. LINE reads its token through zelConn_, Slack its webhook through
// krConn_. A test looks at three places: the error raised, what the seam recorded as shown, and
// what the sink received.
class TestChatNotify : public QObject {
    Q_OBJECT

    std::unique_ptr<DbConnection> zelConn_, krConn_;
    // Records what would be shown to the user, the errors, the notes and the busy state, so a test
    // can tell an error that was shown from one that was raised.
    std::unique_ptr<test::RecordingSeam> seam_;
    // Made again for each data row, and its port is part of the webhook stored in the table, so
    // init() has to write that row anew each time.
    std::unique_ptr<HttpSink> sink_;

    // There is no Slack address here because the webhook comes from the table. linePushEndpoint
    // keeps its default, which is LINE's public address, so a test of the push form must point it
    // at the sink itself.
    ChatSettings sinkSettings() const
    {
        ChatSettings s;
        s.lineEndpoint = sink_->url(QStringLiteral("/api/notify"));
        return s;
    }
    std::unique_ptr<ChatNotifier> notifier(const ChatSettings &s)
    {
        return std::make_unique<ChatNotifier>(s);
    }
    std::unique_ptr<ChatNotifier> notifier() { return notifier(sinkSettings()); }

    // Runs one send; gives the text of the error it raised, if any.
    std::optional<QString> send(ChatNotifier &n, const QString &service, const QString &msg)
    {
        try {
            if (service == lineName)
                n.LineSendNotify(*zelConn_, msg);
            else
                n.SlackSendNotify(*krConn_, msg);
        } catch (const Error &e) {
            return e.text();
        }
        // No value means just that nothing was raised. A send with no token or webhook row ends
        // here too, so a test has to look at the sink to know that a message went out.
        return std::nullopt;
    }

    // Treats the sink's address, port and path as secrets as well, since a webhook's address is
    // what lets one post to it. Letter case is ignored, so a host or path changed to lower case is
    // still found. As in the other check helpers, a failed QVERIFY2 marks the test as failed but
    // returns from the helper alone; the calling test carries on.
    void checkNoSecrets(const QString &text) const
    {
        for (const QString &secret : {lineToken, hookPath, QStringLiteral("SECRET"), QStringLiteral("127.0.0.1"),
                                      QStringLiteral("api/notify"), QString::number(sink_->port())})
            QVERIFY2(!text.contains(secret, Qt::CaseInsensitive), qPrintable(text));
    }
    // The depth must be back at 0 however the send ended, also when it raised. With sent false,
    // nothing is said about whether the busy state was shown at all.
    void checkBusyBalanced(bool sent) const
    {
        QCOMPARE(seam_->busyDepth, 0);
        if (sent)
            QVERIFY(seam_->busyCount >= 1);
    }
    void checkLineRequest(const HttpSink::Request &r, const QString &msg, const QString &token, const QByteArray &path)
    {
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.target, path);
        // Counted as well as compared, because the comparison of one value would not reveal that
        // the header was sent twice.
        QCOMPARE(r.headerCount("Authorization"), 1);
        QCOMPARE(r.header("Authorization"), "Bearer " + token.toUtf8());
        QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QVERIFY2(r.body.startsWith("message="), r.body.constData());
        // Skips the 8 characters of message= so that what is left is the encoded value alone.
        const QByteArray value = r.body.mid(8);
        // Strictly encoded: one field, nothing outside the form-safe set.
        for (const char c : value)
            QVERIFY2(QByteArrayView("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*-._+%").contains(c),
                     r.body.constData());
        // Goes together with the character check above. For a&b=c+d the signs must travel as %26,
        // %3D and %2B: a bare & or = fails that check, and a bare plus passes it but comes back
        // from formValue as a space.
        QCOMPARE(formValue(value), msg);
    }
    void checkSlackRequest(const HttpSink::Request &r, const QString &msg, const QByteArray &path)
    {
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.target, path);
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        // A Slack webhook has its credential in the address itself, so a bearer token here could
        // only be LINE's, sent to the wrong service.
        QVERIFY(!r.hasHeader("Authorization"));
        bool utf8 = false;
        // The text is dropped, as only the flag matters. A body in another encoding is caught here
        // instead of being blurred by replacement characters.
        fromUtf8Strict(r.body, &utf8);
        QVERIFY2(utf8, r.body.toHex().constData());
        // Compact: one member, no line breaks, every control character escaped.
        QVERIFY2(r.body.startsWith("{\"text\":\"") && r.body.endsWith("\"}"), r.body.constData());
        // The cast matters where char is signed: the bytes of Thai text are 0x80 and above, would
        // count as negative, and would fail the comparison.
        for (const char c : r.body)
            QVERIFY2(uchar(c) >= 0x20, r.body.toHex().constData());
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.body, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QVERIFY(doc.isObject());
        // Comparing the whole key list also rejects any further member, which a lookup of text
        // alone would let through.
        QCOMPARE(doc.object().keys(), QStringList{QStringLiteral("text")});
        // For the empty message, msg is a null QString and toString() gives an empty one; the two
        // compare equal, so that row needs no special case.
        QCOMPARE(doc.object().value(QStringLiteral("text")).toString(), msg);
    }

private slots:
    void initTestCase()
    {
        // Schema and table are created only where missing, so the test can run again on the same
        // server. zel.line_token is not created here, so the test server must already have it.
        test::exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS kr_report CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"));
        test::exec(QStringLiteral("CREATE TABLE IF NOT EXISTS kr_report.slack_token (id INT AUTO_INCREMENT PRIMARY KEY, "
                                  "bot_name VARCHAR(100) NOT NULL, bot_url VARCHAR(500) NOT NULL) "
                                  "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci"));
        zelConn_ = std::make_unique<DbConnection>(QStringLiteral("chat-zel"), Provider::MySQL);
        krConn_ = std::make_unique<DbConnection>(QStringLiteral("chat-kr"), Provider::MySQL);
        // Each connection has its own default schema, and databaseErrorRaised relies on this: with
        // both on one schema, its swapped connections would find the tables and raise nothing.
        test::pointAtTestServer(*zelConn_, QStringLiteral("zel"));
        test::pointAtTestServer(*krConn_, QStringLiteral("kr_report"));
    }

    // Qt Test runs this before each data row, but after the _data function has filled the table.
    // sink_ therefore does not exist yet in a _data function, which is why the rows hold bot names
    // or {base} in place of finished addresses.
    void init()
    {
        seam_ = std::make_unique<test::RecordingSeam>();
        // Must come before setSlackRows, which needs the sink's port for the stored address.
        sink_ = std::make_unique<HttpSink>();
        setLineTokens({lineToken});
        setSlackRows({{QStringLiteral("VelbrookBot"), sink_->url(hookPath).toString()}});
    }

    // Runs after each data row, also after a failed one. The connections stay open for the next
    // row.
    void cleanup()
    {
        sink_.reset();
        seam_.reset();
    }

    void deliversMessageUnchanged_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("msg");
        // Each message holds something that one of the two encodings could spoil: delimiters and
        // percent signs for the form, quotes, backslashes and control characters for JSON, and
        // characters of several UTF-8 bytes for both. In the second row, the doubled quotes must
        // arrive doubled.
        const QList<QPair<const char *, QString>> messages = {
            {"upload notice", QStringLiteral("ZEL ได้เพิ่ม 'PO6608-0001' เข้าในระบบแล้ว กรุณาระบุ SO \"")},
            {"list notice", QStringLiteral("ZEL ได้เพิ่ม 'PO''6608' เข้าในระบบแล้ว กรุณาระบุ SO  ")},
            {"form delimiters", QStringLiteral("a&b=c+d %20 e%zz 100% ?x=1#y;")},
            {"quotes and backslashes", QStringLiteral("say \"hi\", it's C:\\temp\\new \\u0041 \\\"")},
            {"line breaks and tab", QStringLiteral("บรรทัด 1\nบรรทัด 2\r\n\tจบ")},
            {"control characters", QStringLiteral("a") + QChar(0x01) + u'b' + QChar(0x1f) + u'c' + QChar(0x7f) + u'\t'},
            {"symbols beyond Thai", QStringLiteral("✓ 😀 ~*-._ <>{}|^`[] €")},
            {"empty", QString()},
        };
        // Each of the 8 messages goes through both services, which gives 16 rows, so a text chosen
        // to strain one encoding also tests the other.
        for (const QString &service : {lineName, slackName})
            for (const auto &m : messages)
                QTest::addRow("%s: %s", qPrintable(service), m.first) << service << m.second;
    }
    void deliversMessageUnchanged()
    {
        QFETCH(QString, service);
        QFETCH(QString, msg);
        auto n = notifier();
        const auto error = send(*n, service, msg);
        QVERIFY2(!error, qPrintable(error.value_or(QString())));
        QCOMPARE(seam_->errors, QStringList());
        // Exactly one request: a second would be a second notice in the chat, even with a right
        // body.
        QCOMPARE(sink_->requests().size(), 1);
        if (service == lineName)
            checkLineRequest(sink_->requests().first(), msg, lineToken, "/api/notify");
        else
            checkSlackRequest(sink_->requests().first(), msg, hookPath.toUtf8());
        checkBusyBalanced(true);
    }

    void missingRowSendsNothing_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QStringList>("lineTokens");
        QTest::addColumn<QStringList>("otherBots");  // bot names of slack rows that point at the sink
        QTest::addColumn<QStringList>("shown");
        // A missing LINE token is told to the user with this text, while a missing Slack webhook
        // is passed over in silence; that is why the Slack rows expect an empty list.
        const QStringList notFound{QStringLiteral("ไม่พบ Line Token")};
        QTest::newRow("line: empty token table") << lineName << QStringList() << QStringList{"VelbrookBot"} << notFound;
        QTest::newRow("slack: empty webhook table") << slackName << QStringList{lineToken} << QStringList() << QStringList();
        // One stored name is longer than the wanted VelbrookBot and one is shorter, so a match on
        // part of the name would find a row and send to the sink.
        QTest::newRow("slack: other bots only")
            << slackName << QStringList{lineToken} << QStringList{"OtherBot", "VelbrookBot2", "Velbrook"} << QStringList();
    }
    void missingRowSendsNothing()
    {
        QFETCH(QString, service);
        QFETCH(QStringList, lineTokens);
        QFETCH(QStringList, otherBots);
        QFETCH(QStringList, shown);
        // Replaces the rows that init() has just written; the sink's address is put in below,
        // where it is known.
        setLineTokens(lineTokens);
        QList<QPair<QString, QString>> rows;
        for (const QString &bot : otherBots)
            rows.append({bot, sink_->url(hookPath).toString()});
        setSlackRows(rows);

        auto n = notifier();
        const auto error = send(*n, service, QStringLiteral("ZEL ได้เพิ่ม x"));
        QVERIFY2(!error, qPrintable(error.value_or(QString())));
        QCOMPARE(seam_->errors, shown);
        QCOMPARE(seam_->infos, QStringList());
        // Checked beside the requests because a connection that is opened and closed again without
        // a request would leave the request count at 0.
        QCOMPARE(sink_->connectionCount(), 0);
        QCOMPARE(sink_->requests().size(), 0);
        checkBusyBalanced(false);
    }

    // Each query reads its table on the other database, where the table does not exist.
    void databaseErrorRaised_data()
    {
        QTest::addColumn<QString>("service");
        QTest::newRow("line") << lineName;
        QTest::newRow("slack") << slackName;
    }
    void databaseErrorRaised()
    {
        QFETCH(QString, service);
        // Calls the notifier directly and not through send(), which would keep the text alone;
        // here the type of the error is the point.
        ChatNotifier n(sinkSettings());
        bool raised = false;
        try {
            if (service == lineName)
                n.LineSendNotify(*krConn_, QStringLiteral("x"));
            else
                n.SlackSendNotify(*zelConn_, QStringLiteral("x"));
        } catch (const DbError &) {
            raised = true;
        }
        QVERIFY(raised);
        // The error goes to the caller and must not be shown as well, or the user would meet it
        // twice if the caller shows it.
        QCOMPARE(seam_->errors, QStringList());
        QCOMPARE(sink_->connectionCount(), 0);
        checkBusyBalanced(false);
    }

    void httpStatus_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("raised");
        for (int status : {200, 204})
            QTest::addRow("line %d", status) << lineName << status << false;
        for (int status : {400, 401, 403, 404, 500, 503})
            QTest::addRow("line %d", status) << lineName << status << true;
        QTest::addRow("slack 200") << slackName << 200 << false;
        // A 204 carries no body, so not the "ok" of a posted message.
        QTest::addRow("slack 204") << slackName << 204 << true;
        // A revoked webhook answers 403 or 404: no notice was delivered.
        for (int status : {400, 403, 404, 410, 500, 503})
            QTest::addRow("slack %d", status) << slackName << status << true;
    }
    void httpStatus()
    {
        QFETCH(QString, service);
        QFETCH(int, status);
        QFETCH(bool, raised);
        // Only the Slack 200 row is answered with ok. The LINE rows for 200 and 204 are set up
        // with a body that speaks of an invalid token and still count as sent, so for LINE Notify
        // the status decides and not the text.
        const bool slackOk = service == slackName && status == 200;
        sink_->setAnswer(status, slackOk ? QByteArray("ok")
                                         : "{\"status\":" + QByteArray::number(status) + ",\"message\":\"Invalid access token\"}");
        auto n = notifier();
        const auto error = send(*n, service, QStringLiteral("สวัสดี"));
        // One request also for 500 and 503: a send does not try again by itself but leaves that to
        // its caller.
        QCOMPARE(sink_->requests().size(), 1);
        QCOMPARE(bool(error), raised);
        if (error) {
            QVERIFY2(error->startsWith(service == lineName ? QStringLiteral("LINE Notify: ") : QStringLiteral("Slack: ")),
                     qPrintable(*error));
            // The status has to be in the text, for example 403, so that whoever reads it can tell
            // a refused token from a server in trouble.
            QVERIFY2(error->contains(QString::number(status)), qPrintable(*error));
            checkNoSecrets(*error);
        }
        QCOMPARE(seam_->errors, QStringList());  // raised to the caller, not shown here
        checkBusyBalanced(true);
    }

    // The form and the push's settings come from Settings.ini; their defaults live in one place.
    void settingsChooseTheForm_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("messaging");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("push");
        QTest::addColumn<bool>("refused");
        const QString pushDefault = QStringLiteral("https://api.line.me/v2/bot/message/push");
        QTest::newRow("no file: Notify") << QByteArray() << false << "" << pushDefault << false;
        // The blanks around the value are part of the test: the recipient must come out as
        // Cgroup42 without them.
        QTest::newRow("messaging") << QByteArray("LINE_API=messaging\nLINE_TO=  Cgroup42 \n") << true << "Cgroup42" << pushDefault << false;
        // Both the key and the value are written in another letter case here, and both have to be
        // recognised. The push address is read and compared; nothing is sent to it.
        QTest::newRow("any letter case") << QByteArray("line_api=Messaging\nLINE_PUSH_ENDPOINT=http://127.0.0.1:9/push\n")
                                         << true << ""
                                         << "http://127.0.0.1:9/push" << false;
        QTest::newRow("notify said") << QByteArray("LINE_API=notify\n") << false << "" << pushDefault << false;
        QTest::newRow("unknown form") << QByteArray("LINE_API=push\n") << false << "" << pushDefault << true;
    }
    void settingsChooseTheForm()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, messaging);
        QFETCH(QString, to);
        QFETCH(QString, push);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        // For an empty ini no file is written at all, so that row tests a folder without
        // Settings.ini and not an empty file.
        if (!ini.isEmpty()) {
            // The file object lives in this block alone. Its end closes the file and writes out
            // what is buffered, which has to happen before load() reads it.
            QFile f(dir.filePath(QStringLiteral("Settings.ini")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[ZEL]\n" + ini);
        }
        const AppSettings s = AppSettings::load(dir.path());
        QCOMPARE(s.chat.lineForm == ChatSettings::LineForm::Messaging, messaging);
        QCOMPARE(s.chat.lineTo, to);
        QCOMPARE(s.chat.linePushEndpoint.toString(), push);
        // Compared with a freshly made ChatSettings and not with a literal, so a changed default
        // needs no change here. No row sets these two values, so each must come through load()
        // untouched.
        QCOMPARE(s.chat.lineEndpoint, ChatSettings{}.lineEndpoint);
        QCOMPARE(s.chat.slackResponseTimeoutMs, ChatSettings{}.slackResponseTimeoutMs);
        // An unknown form is reported and the default form kept.
        QCOMPARE(s.problems.size(), refused ? 1 : 0);
        if (refused)
            QVERIFY2(s.problems[0].contains(QStringLiteral("LINE_API=push")), qPrintable(s.problems[0]));
    }

    // LINE's Messaging API form: a push of one text message to the recipient of the settings.
    void messagingPushForm()
    {
        ChatSettings s = sinkSettings();
        s.lineForm = ChatSettings::LineForm::Messaging;
        // lineEndpoint points at the sink too, so a notifier that took the wrong form would still
        // arrive here and be found out by its target /api/notify.
        s.linePushEndpoint = sink_->url(QStringLiteral("/v2/bot/message/push"));
        s.lineTo = QStringLiteral("Cgroup0123456789abcdef");
        auto n = notifier(s);
        const QString msg = QStringLiteral("ZEL ได้เพิ่ม 'PO6612-0001' เข้าในระบบแล้ว กรุณาระบุ SO \"");
        QVERIFY(!send(*n, lineName, msg));
        QVERIFY(!send(*n, lineName, msg));  // the same notice again is a new notice
        QCOMPARE(sink_->requests().size(), 2);
        QList<QByteArray> keys;
        for (const HttpSink::Request &r : sink_->requests()) {
            QCOMPARE(r.method, QByteArray("POST"));
            QCOMPARE(r.target, QByteArray("/v2/bot/message/push"));
            QCOMPARE(r.header("Authorization"), "Bearer " + lineToken.toUtf8());
            QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
            QCOMPARE(r.headerCount("X-Line-Retry-Key"), 1);
            const QByteArray key = r.header("X-Line-Retry-Key");
            // fromString also accepts a UUID in braces, which has 38 characters. The size check
            // leaves the plain form of 32 hex digits and 4 hyphens.
            QVERIFY2(!QUuid::fromString(QString::fromLatin1(key)).isNull() && key.size() == 36, key.constData());
            keys << key;
            QJsonParseError e;
            const QJsonObject o = QJsonDocument::fromJson(r.body, &e).object();
            QVERIFY2(e.error == QJsonParseError::NoError, r.body.constData());
            // QJsonObject gives its keys sorted, so messages comes before to in this list whatever
            // their order in the body.
            QCOMPARE(o.keys(), (QStringList{QStringLiteral("messages"), QStringLiteral("to")}));
            QCOMPARE(o.value(QStringLiteral("to")).toString(), s.lineTo);
            const QJsonArray messages = o.value(QStringLiteral("messages")).toArray();
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages.first().toObject().value(QStringLiteral("type")).toString(), QStringLiteral("text"));
            QCOMPARE(messages.first().toObject().value(QStringLiteral("text")).toString(), msg);
        }
        // If both pushes carried one key, LINE would take the second for a repeat of the first and
        // not deliver it.
        QVERIFY(keys.at(0) != keys.at(1));
        QCOMPARE(seam_->errors, QStringList());
    }

    void messagingPushRefused_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("requests");
        QTest::newRow("400 bad recipient") << 400 << "Cbad"
                                           << "HTTP 400" << 1;
        QTest::newRow("401 bad token") << 401 << "Cgroup"
                                       << "HTTP 401" << 1;
        // The key is fresh in this test, so a 409 cannot mean that an earlier try got through and
        // has to be raised like the other refusals.
        QTest::newRow("409 retried key") << 409 << "Cgroup"
                                         << "HTTP 409" << 1;
        QTest::newRow("429 over quota") << 429 << "Cgroup"
                                        << "HTTP 429" << 1;
        // The sink would answer 200, so the failure has to come from the notifier itself, before
        // any request. The error names LINE_TO, the setting that has to be filled in.
        QTest::newRow("no recipient set") << 200 << ""
                                          << "LINE_TO" << 0;
    }
    void messagingPushRefused()
    {
        QFETCH(int, status);
        QFETCH(QString, to);
        QFETCH(QString, reason);
        QFETCH(int, requests);
        sink_->setAnswer(status, "{\"message\":\"refused\"}");
        ChatSettings s = sinkSettings();
        s.lineForm = ChatSettings::LineForm::Messaging;
        s.linePushEndpoint = sink_->url(QStringLiteral("/v2/bot/message/push"));
        s.lineTo = to;
        auto n = notifier(s);
        const auto error = send(*n, lineName, QStringLiteral("x"));
        // Has to stand before the lines that use *error: QVERIFY leaves the test when it fails, so
        // an empty optional is not read.
        QVERIFY(error);
        QVERIFY2(error->startsWith(QStringLiteral("LINE Messaging API: ")) && error->contains(reason), qPrintable(*error));
        checkNoSecrets(*error);
        QCOMPARE(sink_->requests().size(), requests);
    }

    // Without a token row the push form shows the same message and sends nothing.
    void messagingPushWithoutToken()
    {
        setLineTokens({});
        ChatSettings s = sinkSettings();
        s.lineForm = ChatSettings::LineForm::Messaging;
        s.linePushEndpoint = sink_->url(QStringLiteral("/v2/bot/message/push"));
        s.lineTo = QStringLiteral("Cgroup");
        auto n = notifier(s);
        QVERIFY(!send(*n, lineName, QStringLiteral("x")));
        QCOMPARE(seam_->errors, QStringList{QStringLiteral("ไม่พบ Line Token")});
        QCOMPARE(sink_->connectionCount(), 0);
        // lineSend reports the missing row through its result, where LineSendNotify above put a
        // message on the screen. A caller that uses it has to look at the result, since nothing is
        // raised either.
        QCOMPARE(n->lineSend(*zelConn_, QStringLiteral("x")), ChatNotifier::Sent::NoRow);
        setSlackRows({});
        QCOMPARE(n->slackSend(*krConn_, QStringLiteral("x")), ChatNotifier::Sent::NoRow);
        QCOMPARE(seam_->errors.size(), 1);  // the quiet forms show nothing
    }

    // An answer without end is read as it comes: cut off past a small bound, or ended
    // by the time-out when it only trickles (bench_chat_endless measures the wait).
    void endlessAnswer_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("drip");
        QTest::addColumn<QString>("reason");
        for (const QString &s : {lineName, slackName}) {
            QTest::addRow("%s: flood", qPrintable(s)) << s << false << "cut off";
            QTest::addRow("%s: trickle", qPrintable(s)) << s << true << "timed out waiting for the response";
        }
    }
    void endlessAnswer()
    {
        QFETCH(QString, service);
        QFETCH(bool, drip);
        QFETCH(QString, reason);
        EndlessServer server(drip);
        // In 1500 ms the trickle brings about 15 times 200, so 3000 bytes. The answer bound must
        // lie above that, or the trickle rows would end as cut off and not as timed out.
        const int timeoutMs = 1500;
        ChatSettings s = sinkSettings();
        s.lineEndpoint = server.url(QStringLiteral("/api/notify"));
        // LINE has one bound for the whole exchange and Slack has two, so all three are set to let
        // one test body serve both services.
        s.lineTimeoutMs = s.slackConnectTimeoutMs = s.slackResponseTimeoutMs = timeoutMs;
        setSlackRows({{QStringLiteral("VelbrookBot"), server.url(hookPath).toString()}});
        auto n = notifier(s);
        const auto error = send(*n, service, QStringLiteral("x"));
        QVERIFY(error);
        QVERIFY2(error->contains(reason), qPrintable(*error));
        checkNoSecrets(*error);
        // Shows that the flood really went past the bound, so that cut off was not reported too
        // early. It holds for the flood alone, as the trickle stays small.
        if (!drip)
            QVERIFY2(server.written() > s.maxAnswerBytes, qPrintable(QString::number(server.written())));
        checkBusyBalanced(true);
    }

    void transportFailureRaised_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("server");  // closed: nothing listens; silent: never answers; plain: plain HTTP
        QTest::addColumn<int>("connectMs");
        QTest::addColumn<int>("responseMs");
        QTest::addColumn<QString>("reason");
        // The bound not under test is so long that using it by mistake would hang the
        // test until ctest stops it.
        const int never = 600000;
        for (const QString &s : {lineName, slackName}) {
            const QByteArray n = s.toUtf8();
            QTest::addRow("%s: refused", n.data()) << s << "http"
                                                   << "closed" << never << never << "connection refused";
            // The server takes the connection and the request but does not answer. The connect
            // phase is therefore over quickly, and only the 300 ms response bound can end the
            // wait.
            QTest::addRow("%s: no answer", n.data())
                << s << "http"
                << "silent" << never << 300 << "timed out waiting for the response";
            // The TCP connection succeeds here but the TLS handshake gets no reply. The handshake
            // counts as part of connecting, so the connect bound of 300 ms must end it and the
            // text must say connecting.
            QTest::addRow("%s: no TLS handshake", n.data())
                << s << "https"
                << "silent" << 300 << never << "timed out connecting";
            // Both bounds are out of reach, so the error has to come from the failed handshake
            // itself: the plain server does not reply with anything that TLS understands.
            QTest::addRow("%s: TLS to a plain server", n.data())
                << s << "https"
                << "plain" << never << never << "TLS handshake failed";
        }
    }
    void transportFailureRaised()
    {
        QFETCH(QString, service);
        QFETCH(QString, scheme);
        QFETCH(QString, server);
        QFETCH(int, connectMs);
        QFETCH(int, responseMs);
        QFETCH(QString, reason);
        // Fails rather than skips when TLS is missing, as a build without it could not reach
        // either service.
        if (scheme == u"https")
            QVERIFY2(QSslSocket::supportsSsl(), "no TLS backend: the real services cannot be reached");

        QUrl target = sink_->url(service == lineName ? QStringLiteral("/api/notify") : hookPath);
        // Only the scheme changes; the sink goes on speaking plain HTTP on the same port.
        target.setScheme(scheme);
        if (server == u"closed")
            target.setPort(test::closedPort());
        if (server == u"silent")
            sink_->setMode(HttpSink::Mode::Hold);
        ChatSettings s = sinkSettings();
        s.slackConnectTimeoutMs = connectMs;
        s.slackResponseTimeoutMs = responseMs;
        s.lineTimeoutMs = qMin(connectMs, responseMs);  // one bound for both phases
        s.lineEndpoint = target;
        setSlackRows({{QStringLiteral("VelbrookBot"), target.toString()}});

        auto n = notifier(s);
        const auto error = send(*n, service, QStringLiteral("ZEL ได้เพิ่ม PO1"));
        QVERIFY(error);
        // The Thai sentence first, the service's own words after it.
        const QString named = service == lineName ? QStringLiteral("LINE Notify") : QStringLiteral("Slack");
        QVERIFY2(error->startsWith(QStringLiteral("ส่งข้อความถึง %1 ไม่ได้ ").arg(named)), qPrintable(*error));
        // The service name comes twice, in the Thai sentence and again before the technical
        // reason, as in (Slack: connection refused.
        QVERIFY2(error->contains(QStringLiteral("(%1: %2").arg(named, reason)), qPrintable(*error));
        checkNoSecrets(*error);
        // With https to the silent server the sink sees just the start of a handshake, which is
        // not an HTTP request, so the count stays 0 in that case too.
        if (server == u"silent" && scheme == u"http")
            QCOMPARE(sink_->requests().size(), 1);  // it was asked, and kept waiting
        else
            QCOMPARE(sink_->requests().size(), 0);
        QCOMPARE(seam_->errors, QStringList());
        checkBusyBalanced(true);
    }

    void unusableWebhookRaised_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no scheme") << "hooks.example.invalid/services/T0SECRET"
                                   << "not an http(s) address";
        QTest::newRow("other scheme") << "ftp://127.0.0.1/services/T0SECRET"
                                      << "not an http(s) address";
        // A row of blanks is still a row. It has to raise an error, unlike a table without the
        // row, where the Slack send ends in silence.
        QTest::newRow("blank") << "   "
                               << "not an http(s) address";
    }
    void unusableWebhookRaised()
    {
        QFETCH(QString, stored);
        QFETCH(QString, reason);
        setSlackRows({{QStringLiteral("VelbrookBot"), stored}});
        auto n = notifier();
        const auto error = send(*n, slackName, QStringLiteral("x"));
        QVERIFY(error);
        QVERIFY2(error->startsWith(QStringLiteral("Slack: ")) && error->contains(reason), qPrintable(*error));
        checkNoSecrets(*error);
        // The address is judged before any network use. For the ftp row this matters most, as its
        // host is the local machine and could be connected to.
        QCOMPARE(sink_->connectionCount(), 0);
        QCOMPARE(seam_->busyDepth, 0);
    }

    // A redirect is a failure: nothing goes on to where it points, and the error names the
    // status and the other host, never its path or a token in it.
    void redirectRaised_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("named");  // what the error says of where it pointed
        // Both the path and the query hold a secret, so an error that printed the full Location
        // value would be caught by checkNoSecrets.
        const QString elsewhere = QStringLiteral("http://elsewhere.example/services/T1/B1/SECRETpath?token=SECRET");
        // Five statuses, two targets and two services make 20 rows. The statuses matter because
        // clients treat them differently: 307 and 308 ask for the same POST with its body again,
        // while 303 turns it into a GET.
        for (const QString &s : {lineName, slackName})
            for (int status : {301, 302, 303, 307, 308}) {
                QTest::addRow("%s %d to another host", qPrintable(s), status)
                    << s << status << elsewhere << QStringLiteral("a redirect to elsewhere.example");
                QTest::addRow("%s %d on the same server", qPrintable(s), status)
                    << s << status << QStringLiteral("/moved") << QStringLiteral("the same server");
            }
    }
    void redirectRaised()
    {
        QFETCH(QString, service);
        QFETCH(int, status);
        QFETCH(QString, to);
        QFETCH(QString, named);
        HttpSink other;
        const QString from = service == lineName ? QStringLiteral("/api/notify") : hookPath;
        sink_->redirect(from, to, status);
        auto n = notifier();
        const auto error = send(*n, service, QStringLiteral("ย้ายไปที่อื่น"));
        QVERIFY(error);
        QVERIFY2(error->contains(QStringLiteral("HTTP %1").arg(status)) && error->contains(named), qPrintable(*error));
        // These words come from the paths of the two targets, /moved and /services/T1 and so on,
        // so their absence shows that no path was quoted.
        QVERIFY2(!error->contains(QStringLiteral("moved")) && !error->contains(QStringLiteral("services")),
                 qPrintable(*error));
        checkNoSecrets(*error);
        // Had the redirect to /moved been followed, it would have come back to this same sink as a
        // second request.
        QCOMPARE(sink_->requests().size(), 1);
        QCOMPARE(sink_->requests().first().target, from.toUtf8());
        QCOMPARE(other.requests().size(), 0);
        checkBusyBalanced(true);
    }

    // Slack answers "ok" when it posted; another answer is a failure that shows it.
    void slackAnswerOtherThanOk_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");  // empty: sent
        QTest::newRow("ok") << QByteArray("ok") << QString();
        // White space at the end of the answer does not matter, but letter case does: OK in
        // capitals, further down, is a failure.
        QTest::newRow("ok with a line break") << QByteArray("ok\n") << QString();
        for (const char *word : {"invalid_token", "no_service", "channel_not_found"})
            QTest::newRow(word) << QByteArray(word) << QStringLiteral("\"%1\"").arg(QLatin1String(word));
        QTest::newRow("empty") << QByteArray() << QStringLiteral("an empty answer");
        QTest::newRow("OK in capitals") << QByteArray("OK") << QStringLiteral("\"OK\"");
        // 300 Thai letters of three bytes each, 900 bytes in all. Cut at 200 characters, the text
        // keeps the 150 of the first letter and 50 of the second; a cut at 200 bytes would keep 66
        // letters and split the next one.
        const QString thai = QString(150, QChar(0x0E01)) + QString(150, QChar(0x0E02));
        QTest::newRow("long, cut to 200 characters")
            << thai.toUtf8() << QStringLiteral("\"%1\"").arg(QString(150, QChar(0x0E01)) + QString(50, QChar(0x0E02)));
    }
    void slackAnswerOtherThanOk()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        // The status is 200 in each row, so the body alone decides between sent and failed.
        sink_->setAnswer(200, body, "text/plain");
        auto n = notifier();
        const auto error = send(*n, slackName, QStringLiteral("สวัสดี"));
        QCOMPARE(sink_->requests().size(), 1);
        if (shown.isEmpty()) {
            QVERIFY2(!error, qPrintable(error.value_or(QString())));
            return;
        }
        QVERIFY(error);
        QVERIFY2(error->startsWith(QStringLiteral("Slack: ")) && error->contains(shown), qPrintable(*error));
        // 51 of the second letter in a row would mean at least 201 characters were kept. For the
        // short answers this holds of itself.
        QVERIFY2(!error->contains(QString(51, QChar(0x0E02))), qPrintable(*error));
        checkNoSecrets(*error);
    }

    void rowsReadAtEachSend_data()
    {
        QTest::addColumn<QString>("service");
        QTest::newRow("line token") << lineName;
        QTest::newRow("slack webhook") << slackName;
    }
    void rowsReadAtEachSend()
    {
        QFETCH(QString, service);
        auto n = notifier();  // one notifier for both sends, as the data module keeps it
        // Both tables are changed before each send, although a row uses one of them, so that one
        // body serves both services.
        setLineTokens({QStringLiteral("first-token")});
        setSlackRows({{QStringLiteral("VelbrookBot"), sink_->url(QStringLiteral("/hook-a")).toString()}});
        QVERIFY(!send(*n, service, QStringLiteral("หนึ่ง")));
        setLineTokens({QStringLiteral("second-token")});
        setSlackRows({{QStringLiteral("VelbrookBot"), sink_->url(QStringLiteral("/hook-b")).toString()}});
        QVERIFY(!send(*n, service, QStringLiteral("สอง")));
        // Two requests in order, each checked below against the row in force when it was sent. A
        // token or webhook kept from the first send would show up in the second.
        QCOMPARE(sink_->requests().size(), 2);
        if (service == lineName) {
            checkLineRequest(sink_->requests().at(0), QStringLiteral("หนึ่ง"), QStringLiteral("first-token"), "/api/notify");
            checkLineRequest(sink_->requests().at(1), QStringLiteral("สอง"), QStringLiteral("second-token"), "/api/notify");
        } else {
            checkSlackRequest(sink_->requests().at(0), QStringLiteral("หนึ่ง"), "/hook-a");
            checkSlackRequest(sink_->requests().at(1), QStringLiteral("สอง"), "/hook-b");
        }
        // A token row removed after a send is missed at the next one.
        if (service == lineName) {
            setLineTokens({});
            // Nothing is raised for the missing token; the message goes to the seam, and the
            // sink's count below stays at 2.
            QVERIFY(!send(*n, service, QStringLiteral("สาม")));
            QCOMPARE(seam_->errors, QStringList{QStringLiteral("ไม่พบ Line Token")});
            QCOMPARE(sink_->requests().size(), 2);
        }
        checkBusyBalanced(true);
    }

    void severalRowsOneUsed_data()
    {
        QTest::addColumn<QString>("service");
        QTest::newRow("line tokens") << lineName;
        QTest::newRow("slack webhooks of one bot") << slackName;
    }
    void severalRowsOneUsed()
    {
        QFETCH(QString, service);
        setLineTokens({QStringLiteral("token-a"), QStringLiteral("token-b")});
        // The other bot's row is put in first, so a query that took the first row without looking
        // at the name would send to /other.
        setSlackRows({{QStringLiteral("OtherBot"), sink_->url(QStringLiteral("/other")).toString()},
                      {QStringLiteral("VelbrookBot"), sink_->url(QStringLiteral("/hook-a")).toString()},
                      {QStringLiteral("VelbrookBot"), sink_->url(QStringLiteral("/hook-b")).toString()}});
        auto n = notifier();
        QVERIFY(!send(*n, service, QStringLiteral("x")));
        // Two rows fit, but one message goes out. Which of the two is used is left open, so the
        // checks below accept either.
        QCOMPARE(sink_->requests().size(), 1);
        const HttpSink::Request &r = sink_->requests().first();
        if (service == lineName)
            QVERIFY2(r.header("Authorization") == "Bearer token-a" || r.header("Authorization") == "Bearer token-b",
                     r.header("Authorization").constData());
        else
            QVERIFY2(r.target == "/hook-a" || r.target == "/hook-b", r.target.constData());
    }

    void webhookAddressMadeValid_data()
    {
        QTest::addColumn<QString>("stored");   // {base} stands for the sink's http://host:port
        QTest::addColumn<QByteArray>("sent");  // the request target the server sees
        QTest::newRow("well-formed") << "{base}/services/T01ABC/B02DEF/xYz09AbC" << QByteArray("/services/T01ABC/B02DEF/xYz09AbC");
        // Escapes that are already valid must not be decoded or escaped again: %2F turned into a
        // slash would change the path, and %252F would be another address.
        QTest::newRow("escapes kept") << "{base}/a%2Fb/c%20d?x=1%26y" << QByteArray("/a%2Fb/c%20d?x=1%26y");
        QTest::newRow("space") << "{base}/hook with space" << QByteArray("/hook%20with%20space");
        // Three Thai letters of three UTF-8 bytes each become nine escapes.
        QTest::newRow("Thai") << "{base}/ไทย" << QByteArray("/%E0%B9%84%E0%B8%97%E0%B8%A2");
        // The d after the percent sign is a hex digit but the o is not, so %do is no escape. The
        // sign itself is then written as %25.
        QTest::newRow("lone percent") << "{base}/100%done" << QByteArray("/100%25done");
        QTest::newRow("surrounding blanks") << "  {base}/trimmed\r\n"
                                            << QByteArray("/trimmed");
    }
    void webhookAddressMadeValid()
    {
        QFETCH(QString, stored);
        QFETCH(QByteArray, sent);
        // The sink gets its port in init(), after the data rows were made, so the placeholder can
        // be filled in only now.
        stored.replace(QStringLiteral("{base}"), QStringLiteral("http://127.0.0.1:%1").arg(sink_->port()));
        setSlackRows({{QStringLiteral("VelbrookBot"), stored}});
        auto n = notifier();
        const auto error = send(*n, slackName, QStringLiteral("ทดสอบ"));
        QVERIFY2(!error, qPrintable(error.value_or(QString())));
        QCOMPARE(sink_->requests().size(), 1);
        // The raw request target is compared, byte for byte, since a decoded path would hide the
        // differences that these rows are about.
        QCOMPARE(sink_->requests().first().target, sent);
    }

    // The Slack client lives on between sends and keeps cookies; LINE takes a new client each time.
    void cookiesKeptBySlackClientOnly_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QByteArray>("cookieOnSecond");
        // An empty value here stands for no cookie on the second request, which is what a new
        // client for each LINE send leads to.
        QTest::newRow("line") << lineName << QByteArray();
        QTest::newRow("slack") << slackName << QByteArray("session=abc123");
    }
    void cookiesKeptBySlackClientOnly()
    {
        QFETCH(QString, service);
        QFETCH(QByteArray, cookieOnSecond);
        // Path=/ makes the cookie apply to any path on the sink, so nothing but the client's own
        // memory decides whether it comes back.
        sink_->addAnswerHeader("Set-Cookie", "session=abc123; Path=/");
        // One notifier has to make both sends, as the cookies live in it; with a second notifier
        // the Slack row would also start without any.
        auto n = notifier();
        QVERIFY(!send(*n, service, QStringLiteral("หนึ่ง")));
        QVERIFY(!send(*n, service, QStringLiteral("สอง")));
        QCOMPARE(sink_->requests().size(), 2);
        QVERIFY(!sink_->requests().at(0).hasHeader("Cookie"));
        QCOMPARE(sink_->requests().at(1).header("Cookie"), cookieOnSecond);
    }

    // Each way the sink fails a notice, to what the user is told to do, the detail after it.
    void failureClassToAction_data()
    {
        QTest::addColumn<QString>("service");  // line (Notify), push or slack
        QTest::addColumn<QString>("failure");  // the sink's class; "refused": nobody listens
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("detail");  // a part of what follows the action
        // The three things a user can be told: correct the address or token, wait and then send
        // again, or send again now. Which one applies depends on the kind of failure and not on
        // the service.
        const QString fix = QStringLiteral("แก้ที่อยู่/โทเค็น"), wait = QStringLiteral("รอแล้วส่งใหม่"),
                      again = QStringLiteral("ส่งใหม่ได้");
        // Eleven failures for each of the three services, and one more for the push form, make 34
        // rows.
        for (const QString &service : {QStringLiteral("line"), QStringLiteral("push"), QStringLiteral("slack")}) {
            const bool slack = service == u"slack";
            const auto row = [&](const char *failure, const QString &action, const QString &detail) {
                QTest::addRow("%s: %s", qPrintable(service), failure) << service << QString::fromLatin1(failure) << action << detail;
            };
            row("401", fix, "HTTP 401");
            // For Slack the error also gives the word from Slack's answer, and in the 404 and 410
            // rows an explanation in Thai after it; the LINE forms show just the status here.
            row("403", fix, slack ? "HTTP 403 (action_prohibited" : "HTTP 403");
            row("404", fix, slack ? "HTTP 404 (no_service: webhook นี้ถูกลบแล้ว)" : "HTTP 404");
            row("410", fix, slack ? "HTTP 410 (channel_is_archived: ช่องของ webhook ถูกเก็บถาวร)" : "HTTP 410");
            row("redirect", fix, "HTTP 302, a redirect to elsewhere.invalid, not followed");
            // The 60 seconds are part of the text, so the user learns how long to wait and not
            // merely that the sending was too fast.
            row("429", wait, "HTTP 429 (ส่งถี่เกินไป รอ 60 วินาที)");
            if (service == u"push")
                row("quota", wait, "HTTP 429 (โควตาข้อความ LINE ของเดือนนี้หมดแล้ว");
            row("500", again, "HTTP 500");
            row("503", again, "HTTP 503");
            row("timeout", again, "timed out waiting for the response");
            row("close", again, "the server closed the connection");
            row("refused", again, "connection refused");
        }
    }
    void failureClassToAction()
    {
        QFETCH(QString, service);
        QFETCH(QString, failure);
        QFETCH(QString, action);
        QFETCH(QString, detail);
        // refused is not a failure the sink can play, since the sink would have to be listening.
        // The addresses then point at a port where nobody listens, and setFailure is left out
        // below.
        const QUrl base = failure == u"refused" ? QUrl(QStringLiteral("http://127.0.0.1:%1").arg(test::closedPort())) : sink_->url();
        ChatSettings s;
        s.lineEndpoint = base.resolved(QUrl(QStringLiteral("/api/notify")));
        s.linePushEndpoint = base.resolved(QUrl(QStringLiteral("/v2/bot/message/push")));
        s.lineForm = service == u"push" ? ChatSettings::LineForm::Messaging : ChatSettings::LineForm::Notify;
        s.lineTo = QStringLiteral("Cgroup");
        // Short enough that the timeout rows end after about a second, and the same for both
        // services so that one set-up serves all rows.
        s.lineTimeoutMs = s.slackConnectTimeoutMs = s.slackResponseTimeoutMs = 1000;
        setSlackRows({{QStringLiteral("VelbrookBot"), base.resolved(QUrl(hookPath)).toString()}});
        if (failure != u"refused")
            QVERIFY(sink_->setFailure(failure));
        auto n = notifier(s);
        try {
            // The quiet forms are called directly because the action has to be read from the
            // NoticeError; send() would hand back its text alone.
            if (service == u"slack")
                n->slackSend(*krConn_, QStringLiteral("x"));
            else
                n->lineSend(*zelConn_, QStringLiteral("x"));
            QFAIL("the send did not fail");
        } catch (const NoticeError &e) {
            QCOMPARE(actionText(e.action()), action);
            QVERIFY2(e.text().contains(detail), qPrintable(e.text()));
            // shown() puts the action before the detail, so the user reads first what to do;
            // text() must hold the detail.
            QVERIFY2(e.shown().startsWith(action + QStringLiteral(": ")), qPrintable(e.shown()));
            // actionOf must come to the same result from the error as the error's own action().
            QCOMPARE(actionText(actionOf(e)), action);
            checkNoSecrets(e.shown());
        }
        QCOMPARE(seam_->errors, QStringList());
    }

    // A push that may have reached LINE goes again under its key: LINE's 409 then means sent;
    // the same 409 to a push not sent before is no notice.
    void retriedPushAcceptedBefore()
    {
        ChatSettings s = sinkSettings();
        s.lineForm = ChatSettings::LineForm::Messaging;
        s.linePushEndpoint = sink_->url(QStringLiteral("/v2/bot/message/push"));
        s.lineTo = QStringLiteral("Cgroup");
        // The first push below has to run into this bound, so it is kept at one second.
        s.lineTimeoutMs = 1000;
        auto n = notifier(s);
        QVERIFY(sink_->setFailure(QStringLiteral("timeout")));  // taken, the answer lost
        QVERIFY_THROWS_EXCEPTION(NoticeError, n->lineSend(*zelConn_, QStringLiteral("x")));
        // The key has to be taken before the next push, which would otherwise go out under a new
        // one.
        const QByteArray key = n->lineRetryKey();
        QVERIFY(!key.isEmpty());
        // With the failure off, the sink still answers 409 to a key it has already seen, as the
        // checks below show. So the first push was taken although its answer never came.
        QVERIFY(sink_->setFailure(QStringLiteral("none")));
        // The second argument says that this key has gone out before. It alone decides how a 409
        // is read: with true as delivered, with false, further down, as refused.
        n->setLineRetryKey(key, true);
        QCOMPARE(n->lineSend(*zelConn_, QStringLiteral("x")), ChatNotifier::Sent::Yes);
        // The result is Yes although the status stays 409; lastAcceptedBefore() is what tells a
        // caller that the earlier try was the one that got through.
        QCOMPARE(n->lastStatus(), 409);
        QVERIFY(n->lastAcceptedBefore());
        QCOMPARE(sink_->requests().size(), 2);
        QCOMPARE(sink_->requests().at(1).header("X-Line-Retry-Key"), key);
        // The key given without its resend: the 409 is a refusal like any other.
        n->setLineRetryKey(key, false);
        QVERIFY_THROWS_EXCEPTION(NoticeError, n->lineSend(*zelConn_, QStringLiteral("x")));
        // And the next push gets a fresh key again.
        QCOMPARE(n->lineSend(*zelConn_, QStringLiteral("x")), ChatNotifier::Sent::Yes);
        // A key that was set counts for one send, also when that send fails. Otherwise a new
        // notice would go out under an old key and be dropped as a repeat.
        QVERIFY(sink_->requests().last().header("X-Line-Retry-Key") != key);
    }

    // The channel's quota and this month's use: two GETs with the token, beside the push.
    void lineQuota_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");  // or, when refused, the action
        QTest::addColumn<bool>("usedUp");
        QTest::newRow("within") << qint64(1000) << qint64(120) << 200 << "ใช้แล้ว 120 จาก 1,000 ข้อความเดือนนี้" << false;
        QTest::newRow("one left") << qint64(1000) << qint64(999) << 200 << "ใช้แล้ว 999 จาก 1,000 ข้อความเดือนนี้" << false;
        // The border case: 999 of 1000 still leaves one message, while 1000 of 1000 counts as used
        // up.
        QTest::newRow("used up") << qint64(1000) << qint64(1000) << 200 << "โควตาเดือนนี้หมดแล้ว (1,000 จาก 1,000)" << true;
        QTest::newRow("past it") << qint64(200) << qint64(230) << 200 << "โควตาเดือนนี้หมดแล้ว (230 จาก 200)" << true;
        // A limit of -1 stands for no limit. It must not be compared as a number, or any use at
        // all would be past it and the quota would seem used up.
        QTest::newRow("no limit") << qint64(-1) << qint64(5) << 200 << "ใช้แล้ว 5 ข้อความเดือนนี้ (ไม่จำกัด)" << false;
        QTest::newRow("token refused") << qint64(1000) << qint64(0) << 401 << "แก้ที่อยู่/โทเค็น" << false;
        QTest::newRow("LINE down") << qint64(1000) << qint64(0) << 503 << "ส่งใหม่ได้" << false;
    }
    void lineQuota()
    {
        QFETCH(qint64, limit);
        QFETCH(qint64, used);
        QFETCH(int, status);
        QFETCH(QString, text);
        QFETCH(bool, usedUp);
        sink_->setQuota(limit, used, status);
        ChatSettings s = sinkSettings();
        s.lineForm = ChatSettings::LineForm::Messaging;
        // No quota address is set in this test, yet both GETs have to reach the sink, under the
        // same /v2/bot/message path as the push.
        s.linePushEndpoint = sink_->url(QStringLiteral("/v2/bot/message/push"));
        s.lineTo = QStringLiteral("Cgroup");
        auto n = notifier(s);
        QVERIFY(n->quotaReadable());
        try {
            const LineQuota q = n->lineQuota(*zelConn_);
            // Reached only when nothing was raised, so a refused status that slipped through as a
            // result fails here. The check in the catch block is its counterpart for a 200 that
            // raised.
            QCOMPARE(status, 200);
            QCOMPARE(q.text(), text);
            QCOMPARE(q.usedUp(), usedUp);
            QCOMPARE(sink_->requests().size(), 2);
            QStringList paths;
            for (const HttpSink::Request &r : sink_->requests()) {
                QCOMPARE(r.method, QByteArray("GET"));
                QCOMPARE(r.header("Authorization"), "Bearer " + lineToken.toUtf8());
                paths << QString::fromLatin1(r.path());
            }
            // The order is checked as well: first the limit, then the use.
            QCOMPARE(paths, (QStringList{"/v2/bot/message/quota", "/v2/bot/message/quota/consumption"}));
        } catch (const NoticeError &e) {
            QVERIFY2(status != 200, qPrintable(e.shown()));
            QCOMPARE(actionText(e.action()), text);
            checkNoSecrets(e.shown());
        }
        // The Notify form has no quota to read.
        s.lineForm = ChatSettings::LineForm::Notify;
        QVERIFY(!ChatNotifier(s).quotaReadable());
    }
};

// No window is needed, because messages go to the seam, so a plain core application gives the
// event loop the network code runs on. The moc file is included below because the Q_OBJECT class
// is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestChatNotify)
#include "test_chat_notify.moc"
