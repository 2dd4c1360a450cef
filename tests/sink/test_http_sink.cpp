// The recording endpoint itself, spoken to in raw HTTP over loopback.
#include "http_sink/HttpSink.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

using zel::test::HttpSink;

namespace {

// Everything one connection heard: received gathers the bytes of all answers in order, and
// closedByServer stays false if the test side ended the exchange.
struct Exchange {
    QByteArray received;
    bool closedByServer = false;
};

// A count of answers no case here reaches, so rawExchange goes on reading until the server hangs
// up or an error ends the loop.
constexpr int untilClosed = 1000;

// Sends bytes on a new connection and runs the event loop until `answers` status
// lines came back or the server hung up.
Exchange rawExchange(HttpSink &sink, const QByteArray &bytes, int answers)
{
    Exchange x;
    QTcpSocket s;
    // Declared after the socket, so destroyed before it. As the loop is the context object of
    // every connection below, the handlers are cut off before the socket's own teardown can run
    // them and mark the close as the server's.
    QEventLoop loop;
    // The handlers are in place before connectToHost, so no signal can be missed, and the bytes
    // are written only once the connection stands.
    QObject::connect(&s, &QTcpSocket::connected, &loop, [&] { s.write(bytes); });
    QObject::connect(&s, &QTcpSocket::readyRead, &loop, [&] {
        x.received += s.readAll();
        // Counted over all that came so far, not over the latest piece, because TCP may split one
        // status line between two reads or deliver several answers in one.
        if (x.received.count("HTTP/1.1 ") >= answers)
            loop.quit();
    });
    QObject::connect(&s, &QTcpSocket::disconnected, &loop, [&] {
        // Picks up bytes still buffered when the connection ends, so the tail of the last answer
        // is not lost.
        x.received += s.readAll();
        x.closedByServer = true;
        loop.quit();
    });
    // Qt reports a peer's close as an error too, so that one counts as a hang-up. Other errors,
    // such as a refused connection, end the loop with closedByServer still false, and the caller's
    // checks fail instead of waiting for an answer.
    QObject::connect(&s, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError)
            x.closedByServer = true;
        loop.quit();
    });
    s.connectToHost(QHostAddress::LocalHost, sink.port());
    loop.exec();
    return x;
}

}  // namespace

// Qt Test runs each private slot as a case, and one with a matching _data slot once per row. Every
// case builds its own HttpSink, so recorded requests, failures and quota never carry over from one
// case or row to the next.
class TestHttpSink : public QObject {
    Q_OBJECT
private slots:
    // targets and bodies run in parallel: entry i of both describes the i-th request contained in
    // raw.
    void parsesRequests_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArrayList>("targets");
        QTest::addColumn<QByteArrayList>("bodies");
        // The body is 11 bytes, as its header says. The plus sign and the query string must come
        // back untouched, as the sink records raw bytes and decodes nothing.
        QTest::newRow("content length")
            << QByteArray("POST /api/notify?x=1 HTTP/1.1\r\nHost: a\r\nContent-Length: 11\r\n\r\nmessage=a+b")
            << QByteArrayList{"/api/notify?x=1"} << QByteArrayList{"message=a+b"};
        // Chunks of 5 and 7 bytes join to the 12 bytes of "Hello, World". The extension after the
        // first size and the trailer after the zero chunk must be skipped without leaking into the
        // body.
        QTest::newRow("chunked with extension and trailer")
            << QByteArray("POST /hook HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "5;ext=1\r\nHello\r\n7\r\n, World\r\n0\r\nX-Trailer: t\r\n\r\n")
            << QByteArrayList{"/hook"} << QByteArrayList{"Hello, World"};
        // The second request starts right behind "abc" with no separator, so Content-Length 3
        // alone tells where the first one ends.
        QTest::newRow("two requests on one connection")
            << QByteArray("POST /one HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcGET /two HTTP/1.1\r\nHost: a\r\n\r\n")
            << QByteArrayList{"/one", "/two"} << QByteArrayList{"abc", ""};
        // The length is given because the data starts with a NUL, where a plain C string would
        // end. The CR LF inside must count as body, not as the end of a line.
        const QByteArray binary("\x00\r\n\xff", 4);
        QTest::newRow("binary body") << QByteArray("PUT /b HTTP/1.1\r\nContent-Length: 4\r\n\r\n") + binary
                                     << QByteArrayList{"/b"} << QByteArrayList{binary};
    }
    void parsesRequests()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArrayList, targets);
        QFETCH(QByteArrayList, bodies);
        HttpSink sink;
        // One answer is awaited per expected target, so the pipelined row reads on until its
        // second status line.
        const Exchange x = rawExchange(sink, raw, int(targets.size()));
        QCOMPARE(x.received.count("HTTP/1.1 200 OK\r\n"), targets.size());
        QVERIFY(!x.closedByServer);  // kept alive
        QCOMPARE(sink.requests().size(), targets.size());
        for (int i = 0; i < targets.size(); ++i) {
            QCOMPARE(sink.requests().at(i).target, targets.at(i));
            QCOMPARE(sink.requests().at(i).body, bodies.at(i));
        }
    }

    void headersCaseInsensitive()
    {
        HttpSink sink;
        // The same header is sent twice in different case, the second time with extra blanks. The
        // lookup below must ignore case, trim the values and join them in order as "a, b", while
        // headerCount still reports 2.
        rawExchange(sink, "GET /h HTTP/1.1\r\nX-One: a\r\nauthorization: Bearer t\r\nx-one:  b \r\n\r\n", 1);
        QCOMPARE(sink.requests().size(), 1);
        const HttpSink::Request &r = sink.requests().first();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.path(), QByteArray("/h"));
        QCOMPARE(r.header("AUTHORIZATION"), QByteArray("Bearer t"));
        QCOMPARE(r.header("x-ONE"), QByteArray("a, b"));
        QCOMPARE(r.headerCount("X-One"), 2);
        QVERIFY(!r.hasHeader("Cookie"));
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("unauthorized") << 401 << QByteArray("{\"status\":401,\"message\":\"Invalid access token\"}");
        QTest::newRow("server error") << 500 << QByteArray("oops");
        QTest::newRow("no content") << 204 << QByteArray();
    }
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        HttpSink sink;
        sink.setAnswer(status, body, "text/plain");
        sink.addAnswerHeader("Set-Cookie", "s=1");
        // The request asks for the connection to be closed, so reading until the hang-up yields
        // the whole answer and its end can be checked exactly.
        const Exchange x = rawExchange(sink, "POST /x HTTP/1.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", untilClosed);
        QVERIFY(x.received.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '));
        QVERIFY(x.received.contains("\r\nSet-Cookie: s=1\r\n"));
        // The body must follow the blank line directly and be the last thing sent, which also
        // catches stray bytes after it.
        QVERIFY(x.received.endsWith("\r\n\r\n" + body));
        // HTTP does not allow a Content-Length in a 204 answer, so that row is left out of this
        // check.
        if (status != 204)
            QVERIFY(x.received.contains("\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n"));
        QVERIFY(x.closedByServer);  // the client asked to close
    }

    void redirects()
    {
        HttpSink sink;
        // A path as the goal is sent as an absolute URL of this sink, while a full URL, as on the
        // next line, goes out unchanged. Both forms are checked in the Location headers below.
        sink.redirect("/from", "/to", 308);
        sink.redirect("/away", "http://127.0.0.1:9/else", 302);
        // All three requests go out at once on one connection. Answers keep the order of the
        // requests, so the first must be the 308, and only the request for the goal itself gets a
        // 200.
        const Exchange x = rawExchange(sink, "POST /from HTTP/1.1\r\nContent-Length: 0\r\n\r\n"
                                             "POST /away HTTP/1.1\r\nContent-Length: 0\r\n\r\n"
                                             "POST /to HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
                                       3);
        QVERIFY(x.received.startsWith("HTTP/1.1 308 Permanent Redirect\r\n"));
        QVERIFY(x.received.contains("\r\nLocation: " + sink.url("/to").toEncoded() + "\r\n"));
        QVERIFY(x.received.contains("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:9/else\r\n"));
        QCOMPARE(x.received.count("HTTP/1.1 200 OK\r\n"), 1);
        // Redirected requests are recorded as well, so a test can see where a client first
        // knocked.
        QCOMPARE(sink.requests().size(), 3);
    }

    void nonHttpRefused()
    {
        HttpSink sink;
        // The start of a TLS ClientHello.
        const Exchange x = rawExchange(sink, QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), untilClosed);
        // The refusal is still written as HTTP, then the connection is closed. Bytes that never
        // formed a request add nothing to requests(), but the connection is counted.
        QVERIFY(x.received.startsWith("HTTP/1.1 400 Bad Request\r\n"));
        QVERIFY(x.closedByServer);
        QCOMPARE(sink.requests().size(), 0);
        QCOMPARE(sink.connectionCount(), 1);
    }

    void holdKeepsQuiet()
    {
        HttpSink sink;
        sink.setMode(HttpSink::Mode::Hold);
        // A bare socket instead of rawExchange, which would wait for an answer that holding
        // suppresses.
        QTcpSocket held;
        QEventLoop loop;
        QObject::connect(&held, &QTcpSocket::connected, &loop,
                         [&] { held.write("POST /held HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi"); });
        // The loop ends when the sink reports the request as received, not when the client has
        // written it, so the checks after exec find it recorded.
        QObject::connect(&sink, &HttpSink::requestReceived, &loop, &QEventLoop::quit);
        held.connectToHost(QHostAddress::LocalHost, sink.port());
        loop.exec();
        QCOMPARE(sink.requests().size(), 1);
        QCOMPARE(sink.requests().first().body, QByteArray("hi"));

        // Another client is answered once holding ends; by then the held one has heard nothing.
        sink.setMode(HttpSink::Mode::Answer);
        const Exchange x = rawExchange(sink, "GET /next HTTP/1.1\r\n\r\n", 1);
        QVERIFY(x.received.startsWith("HTTP/1.1 200 OK\r\n"));
        // A zero timeout only polls: it moves anything that has already arrived into the socket's
        // buffer, so the empty read below means nothing was sent.
        held.waitForReadyRead(0);
        QCOMPARE(held.readAll(), QByteArray());
        // Leaving Hold neither answers nor drops a request that was held earlier.
        QCOMPARE(held.state(), QAbstractSocket::ConnectedState);
    }

    // Told over its control paths: a failure class, the quota; an unknown word changes nothing.
    void controlPaths_data()
    {
        // Each row first calls a control path, then sends an ordinary request and checks what that
        // one gets. bodyPart is sought in the whole answer, so it may name a header such as
        // Retry-After or Location.
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QByteArray>("controlAnswer");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answerStart");
        QTest::addColumn<QByteArray>("bodyPart");
        const QByteArray push = "POST /v2/bot/message/push HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}";
        const QByteArray slack = "POST /services/T/B/x HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}";
        QTest::newRow("LINE 401") << QByteArray("/_sink/fail/401") << QByteArray("200") << push
                                  << QByteArray("HTTP/1.1 401 Unauthorized") << QByteArray("invalid token");
        QTest::newRow("Slack 404: removed") << QByteArray("/_sink/fail/404") << QByteArray("200") << slack
                                            << QByteArray("HTTP/1.1 404 Not Found") << QByteArray("no_service");
        QTest::newRow("Slack 410: archived") << QByteArray("/_sink/fail/410") << QByteArray("200") << slack
                                             << QByteArray("HTTP/1.1 410 Gone") << QByteArray("channel_is_archived");
        QTest::newRow("429 with its wait") << QByteArray("/_sink/fail/429") << QByteArray("200") << push
                                           << QByteArray("HTTP/1.1 429 Too Many Requests") << QByteArray("Retry-After: 60");
        // Shares status 429 with the row above; only the text tells a spent monthly limit from a
        // passing rate limit.
        QTest::newRow("monthly limit") << QByteArray("/_sink/fail/quota") << QByteArray("200") << push
                                       << QByteArray("HTTP/1.1 429") << QByteArray("monthly limit");
        // The .invalid domain is reserved and never resolves, so a client that wrongly follows the
        // redirect reaches no real host.
        QTest::newRow("redirect") << QByteArray("/_sink/fail/redirect") << QByteArray("200") << push
                                  << QByteArray("HTTP/1.1 302 Found") << QByteArray("Location: http://elsewhere.invalid/");
        QTest::newRow("503") << QByteArray("/_sink/fail/503") << QByteArray("200") << slack
                             << QByteArray("HTTP/1.1 503 Service Unavailable") << QByteArray();
        QTest::newRow("unknown class") << QByteArray("/_sink/fail/teapot") << QByteArray("400") << push
                                       << QByteArray("HTTP/1.1 200 OK") << QByteArray("ok");
        // The first number is the limit and the second the use. This row reads back the limit, and
        // "use set" sends the same control path to read back the use.
        QTest::newRow("quota set") << QByteArray("/_sink/quota/500/499") << QByteArray("200")
                                   << QByteArray("GET /v2/bot/message/quota HTTP/1.1\r\n\r\n") << QByteArray("HTTP/1.1 200 OK")
                                   << QByteArray("{\"type\":\"limited\",\"value\":500}");
        QTest::newRow("no limit") << QByteArray("/_sink/quota/none/7") << QByteArray("200")
                                  << QByteArray("GET /v2/bot/message/quota HTTP/1.1\r\n\r\n") << QByteArray("HTTP/1.1 200 OK")
                                  << QByteArray("{\"type\":\"none\"}");
        QTest::newRow("use set") << QByteArray("/_sink/quota/500/499") << QByteArray("200")
                                 << QByteArray("GET /v2/bot/message/quota/consumption HTTP/1.1\r\n\r\n")
                                 << QByteArray("HTTP/1.1 200 OK") << QByteArray("{\"totalUsage\":499}");
        // The control call is refused and the limit still reads 1000, the value a new sink starts
        // with.
        QTest::newRow("quota garbled") << QByteArray("/_sink/quota/x/1") << QByteArray("400")
                                       << QByteArray("GET /v2/bot/message/quota HTTP/1.1\r\n\r\n")
                                       << QByteArray("HTTP/1.1 200 OK") << QByteArray("\"value\":1000");
    }
    void controlPaths()
    {
        QFETCH(QByteArray, control);
        QFETCH(QByteArray, controlAnswer);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answerStart);
        QFETCH(QByteArray, bodyPart);
        HttpSink sink;
        // Told on a connection of its own, so the setting has to live in the sink and not in the
        // connection.
        const Exchange told = rawExchange(sink, "GET " + control + " HTTP/1.1\r\nConnection: close\r\n\r\n", 1);
        QVERIFY2(told.received.startsWith("HTTP/1.1 " + controlAnswer), told.received.constData());
        const Exchange x = rawExchange(sink, request, 1);
        QVERIFY2(x.received.startsWith(answerStart), x.received.constData());
        QVERIFY2(x.received.contains(bodyPart), x.received.constData());
        // Control calls are recorded along with the rest, so a test that counts requests must
        // allow for them.
        QCOMPARE(HttpSink::service(sink.requests().first()), QStringLiteral("control"));
    }

    // A push is counted in this month's use, and LINE's 409 meets its key sent again.
    void pushCountedAndKeyRemembered()
    {
        HttpSink sink;
        sink.setQuota(1000, 10);
        const QByteArray push = "POST /v2/bot/message/push HTTP/1.1\r\nX-Line-Retry-Key: k-1\r\nContent-Length: 2\r\n\r\n{}";
        QVERIFY(rawExchange(sink, push, 1).received.startsWith("HTTP/1.1 200 OK"));
        // The accepted push raises the use from 10 to 11. The repeat below carries the same key,
        // gets a 409 and leaves it at 11.
        QCOMPARE(sink.quotaUsed(), 11);
        const Exchange again = rawExchange(sink, push, 1);
        QVERIFY2(again.received.startsWith("HTTP/1.1 409 Conflict"), again.received.constData());
        QVERIFY(again.received.contains("x-line-accepted-request-id: "));
        QCOMPARE(sink.quotaUsed(), 11);
        // A push whose answer is lost got there all the same.
        QVERIFY(sink.setFailure("timeout"));
        const QByteArray other = "POST /v2/bot/message/push HTTP/1.1\r\nX-Line-Retry-Key: k-2\r\nContent-Length: 2\r\n\r\n{}";
        // Under "timeout" no answer comes, so this push needs a bare socket. It stays open to the
        // end of the case.
        QTcpSocket held;
        held.connectToHost(QHostAddress::LocalHost, sink.port());
        QVERIFY(held.waitForConnected(5000));
        held.write(other);
        // Two pushes were recorded above, so 3 means the held one has arrived. Lifting the failure
        // before that could let it be answered normally.
        QTRY_COMPARE(sink.requests().size(), 3);
        QVERIFY(sink.setFailure("none"));
        // The first answer to k-2 never came, yet its key was remembered, so a retry meets the
        // 409.
        QVERIFY(rawExchange(sink, other, 1).received.startsWith("HTTP/1.1 409"));
    }
};

// Runs on QCoreApplication, which supplies the event loop the sockets need without a display. The
// moc file is included below because the Q_OBJECT class lives in a .cpp.
QTEST_GUILESS_MAIN(TestHttpSink)
#include "test_http_sink.moc"
