// Peak memory and wait of a chat send whose server answers with a body that never ends:
//   bench_chat_endless HOST PORT USER PASSWORD line|slack [TIMEOUT_MS] [drip]
// HOST.. reach a server holding the "zel" and "kr_report" databases (the test fixtures).
// The endless server runs on a thread of its own and writes as fast as it is read, or
// with "drip" 200 bytes every 100 ms, a body that never grows large and never ends.
#include "BenchKit.h"
#include "base/Errors.h"
#include "base/Seam.h"
#include "data/ChatNotifier.h"
#include "data/DbConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace zel;
using zel::bench::peakRssKb;

namespace {

std::atomic<long long> served{0};
std::atomic<bool> stopping{false};
bool drip = false;

// Answers every connection with 200 and a body that goes on until the client leaves.
void endlessServer(int listener)
{
    static char chunk[64 * 1024];
    std::memset(chunk, 'x', sizeof chunk);
    while (!stopping) {
        const int c = accept(listener, nullptr, nullptr);
        if (c < 0)
            return;
        char req[8192];
        (void)recv(c, req, sizeof req, 0);  // the request head; its body is not needed
        const char head[] = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
        if (send(c, head, sizeof head - 1, MSG_NOSIGNAL) > 0) {
            for (;;) {
                if (drip)
                    usleep(100 * 1000);
                const ssize_t n = send(c, chunk, drip ? 200 : sizeof chunk, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                served += n;
            }
        }
        close(c);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 6) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD line|slack [TIMEOUT_MS]\n", argv[0]);
        return 2;
    }
    const bool line = a[5] == u"line";
    const int timeoutMs = a.size() > 6 ? a[6].toInt() : 3000;
    drip = a.size() > 7 && a[7] == u"drip";

    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(listener, reinterpret_cast<sockaddr *>(&addr), len) != 0 || listen(listener, 4) != 0
        || getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        std::perror("listen");
        return 1;
    }
    const int httpPort = ntohs(addr.sin_port);
    std::thread server(endlessServer, listener);
    server.detach();

    DbConnection zelConn(QStringLiteral("bench-zel"), Provider::MySQL), krConn(QStringLiteral("bench-kr"), Provider::MySQL);
    for (DbConnection *c : {&zelConn, &krConn}) {
        c->setServer(a[1]);
        c->setPort(a[2].toInt());
        c->setUsername(a[3]);
        c->setPassword(a[4]);
    }
    zelConn.setDatabase(QStringLiteral("zel"));
    krConn.setDatabase(QStringLiteral("kr_report"));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(httpPort);
    zelConn.execute(QStringLiteral("delete from line_token"));
    zelConn.execute(QStringLiteral("insert into line_token (token_text) values ('bench-token')"));
    krConn.execute(QStringLiteral("delete from slack_token"));
    krConn.execute(QStringLiteral("insert into slack_token (bot_name, bot_url) values ('VelbrookBot', :u)"),
                   {{QStringLiteral("u"), base + QStringLiteral("/hook")}});

    ChatSettings s;
    s.lineEndpoint = QUrl(base + QStringLiteral("/api/notify"));
    s.lineTimeoutMs = timeoutMs;
    s.slackConnectTimeoutMs = timeoutMs;
    s.slackResponseTimeoutMs = timeoutMs;
    ChatNotifier chat(s);

    const long before = peakRssKb();
    QElapsedTimer t;
    t.start();
    QString outcome = QStringLiteral("no error");
    try {
        if (line)
            chat.LineSendNotify(zelConn, QStringLiteral("ZEL ได้เพิ่ม PO1"));
        else
            chat.SlackSendNotify(krConn, QStringLiteral("ZEL ได้เพิ่ม PO1"));
    } catch (const std::exception &e) {
        outcome = errorText(e);
    }
    const qint64 ms = t.elapsed();
    stopping = true;
    std::printf("%s%s: time-out %d ms, returned after %lld ms, %s\n", line ? "LINE" : "Slack", drip ? " (trickle)" : "", timeoutMs,
                (long long)ms, qPrintable(outcome));
    std::printf("served %.1f MB; peak resident memory %ld KB before the send, %ld KB after\n",
                double(served.load()) / 1e6, before, peakRssKb());
    std::fflush(stdout);
    _exit(0);  // the server thread is still blocked in accept
}
