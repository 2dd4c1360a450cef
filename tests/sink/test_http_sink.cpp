// The recording endpoint itself, spoken to in raw HTTP over loopback.
#include "http_sink/HttpSink.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

using zel::test::HttpSink;

namespace {

struct Exchange {
    QByteArray received;
    bool closedByServer = false;
};

constexpr int untilClosed = 1000;

// Sends bytes on a new connection and runs the event loop until `answers` status
// lines came back or the server hung up.
Exchange rawExchange(HttpSink &sink, const QByteArray &bytes, int answers)
{
    Exchange x;
    QTcpSocket s;
    QEventLoop loop;
    QObject::connect(&s, &QTcpSocket::connected, &loop, [&] { s.write(bytes); });
    QObject::connect(&s, &QTcpSocket::readyRead, &loop, [&] {
        x.received += s.readAll();
        if (x.received.count("HTTP/1.1 ") >= answers)
            loop.quit();
    });
    QObject::connect(&s, &QTcpSocket::disconnected, &loop, [&] {
        x.received += s.readAll();
        x.closedByServer = true;
        loop.quit();
    });
    QObject::connect(&s, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError)
            x.closedByServer = true;
        loop.quit();
    });
    s.connectToHost(QHostAddress::LocalHost, sink.port());
    loop.exec();
    return x;
}

} // namespace

class TestHttpSink : public QObject {
    Q_OBJECT
private slots:
    void parsesRequests_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArrayList>("targets");
        QTest::addColumn<QByteArrayList>("bodies");
        QTest::newRow("content length")
            << QByteArray("POST /api/notify?x=1 HTTP/1.1\r\nHost: a\r\nContent-Length: 11\r\n\r\nmessage=a+b")
            << QByteArrayList{"/api/notify?x=1"} << QByteArrayList{"message=a+b"};
        QTest::newRow("chunked with extension and trailer")
            << QByteArray("POST /hook HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "5;ext=1\r\nHello\r\n7\r\n, World\r\n0\r\nX-Trailer: t\r\n\r\n")
            << QByteArrayList{"/hook"} << QByteArrayList{"Hello, World"};
        QTest::newRow("two requests on one connection")
            << QByteArray("POST /one HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcGET /two HTTP/1.1\r\nHost: a\r\n\r\n")
            << QByteArrayList{"/one", "/two"} << QByteArrayList{"abc", ""};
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
        const Exchange x = rawExchange(sink, "POST /x HTTP/1.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", untilClosed);
        QVERIFY(x.received.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '));
        QVERIFY(x.received.contains("\r\nSet-Cookie: s=1\r\n"));
        QVERIFY(x.received.endsWith("\r\n\r\n" + body));
        if (status != 204)
            QVERIFY(x.received.contains("\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n"));
        QVERIFY(x.closedByServer);  // the client asked to close
    }

    void redirects()
    {
        HttpSink sink;
        sink.redirect("/from", "/to", 308);
        sink.redirect("/away", "http://127.0.0.1:9/else", 302);
        const Exchange x = rawExchange(sink, "POST /from HTTP/1.1\r\nContent-Length: 0\r\n\r\n"
                                             "POST /away HTTP/1.1\r\nContent-Length: 0\r\n\r\n"
                                             "POST /to HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 3);
        QVERIFY(x.received.startsWith("HTTP/1.1 308 Permanent Redirect\r\n"));
        QVERIFY(x.received.contains("\r\nLocation: " + sink.url("/to").toEncoded() + "\r\n"));
        QVERIFY(x.received.contains("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:9/else\r\n"));
        QCOMPARE(x.received.count("HTTP/1.1 200 OK\r\n"), 1);
        QCOMPARE(sink.requests().size(), 3);
    }

    void nonHttpRefused()
    {
        HttpSink sink;
        // The start of a TLS ClientHello.
        const Exchange x = rawExchange(sink, QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), untilClosed);
        QVERIFY(x.received.startsWith("HTTP/1.1 400 Bad Request\r\n"));
        QVERIFY(x.closedByServer);
        QCOMPARE(sink.requests().size(), 0);
        QCOMPARE(sink.connectionCount(), 1);
    }

    void holdKeepsQuiet()
    {
        HttpSink sink;
        sink.setMode(HttpSink::Mode::Hold);
        QTcpSocket held;
        QEventLoop loop;
        QObject::connect(&held, &QTcpSocket::connected, &loop,
                         [&] { held.write("POST /held HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi"); });
        QObject::connect(&sink, &HttpSink::requestReceived, &loop, &QEventLoop::quit);
        held.connectToHost(QHostAddress::LocalHost, sink.port());
        loop.exec();
        QCOMPARE(sink.requests().size(), 1);
        QCOMPARE(sink.requests().first().body, QByteArray("hi"));

        // Another client is answered once holding ends; by then the held one has heard nothing.
        sink.setMode(HttpSink::Mode::Answer);
        const Exchange x = rawExchange(sink, "GET /next HTTP/1.1\r\n\r\n", 1);
        QVERIFY(x.received.startsWith("HTTP/1.1 200 OK\r\n"));
        held.waitForReadyRead(0);
        QCOMPARE(held.readAll(), QByteArray());
        QCOMPARE(held.state(), QAbstractSocket::ConnectedState);
    }
};

QTEST_GUILESS_MAIN(TestHttpSink)
#include "test_http_sink.moc"
