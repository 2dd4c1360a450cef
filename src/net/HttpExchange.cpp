#include "net/HttpExchange.h"

#include "base/Seam.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

#include <memory>

namespace zel {

namespace {

constexpr qint64 keptAnswerBytes = 1024;

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto defaultPort = [](const QUrl &u) { return u.scheme().toLower() == u"https" ? 443 : 80; };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// Network-layer and proxy errors mean no usable answer arrived; the other classes
// come with an HTTP status (Qt reports 400 as a protocol error, for one).
bool isTransportError(QNetworkReply::NetworkError e)
{
    const int code = int(e);
    return code > 0 && code < 200;
}

// tlsPending: an https request whose handshake had not ended when the link failed.
QString transportReason(QNetworkReply::NetworkError e, const QList<QSslError> &tlsErrors, bool tlsPending)
{
    // A peer that is no TLS server: OpenSSL fails the handshake, Schannel (under Wine at least)
    // sees the peer hang up first. Either way the handshake is what failed.
    if (tlsPending && e == QNetworkReply::RemoteHostClosedError)
        return QStringLiteral("TLS handshake failed (the server closed the connection)");
    switch (e) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("connection refused");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("the server closed the connection");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("server not found");
    case QNetworkReply::TimeoutError: return QStringLiteral("timed out");
    case QNetworkReply::OperationCanceledError: return QStringLiteral("cancelled");
    case QNetworkReply::SslHandshakeFailedError:
        // QSslError texts name the certificate problem, not the address.
        return tlsErrors.isEmpty() ? QStringLiteral("TLS handshake failed")
                                   : QStringLiteral("TLS handshake failed (%1)").arg(tlsErrors.first().errorString());
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return QStringLiteral("network not available");
    default: break;
    }
    const int code = int(e);
    if (code >= 100 && code < 200)
        return QStringLiteral("proxy failure (%1)").arg(code);
    if (code >= 300 && code < 400)
        return QStringLiteral("protocol failure (%1)").arg(code);
    return QStringLiteral("network failure (%1)").arg(code);
}

HttpAnswer::Failure failureOf(QNetworkReply::NetworkError e, bool tlsPending)
{
    using F = HttpAnswer::Failure;
    if (tlsPending && e == QNetworkReply::RemoteHostClosedError)
        return F::Tls;
    switch (e) {
    case QNetworkReply::ConnectionRefusedError: return F::Refused;
    case QNetworkReply::RemoteHostClosedError: return F::Closed;
    case QNetworkReply::HostNotFoundError: return F::HostNotFound;
    case QNetworkReply::TimeoutError: return F::TimedOut;
    case QNetworkReply::SslHandshakeFailedError: return F::Tls;
    default: return F::Network;
    }
}

// One request without following redirects. The connect phase ends at the first
// sign of a working link (TLS done, request written, answer arriving); the
// response phase then bounds the rest, so the wait is never without end.
HttpAnswer exchangeOnce(QNetworkAccessManager &client, const HttpRequest &p)
{
    QNetworkRequest request(p.url);
    if (!p.contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, p.contentType);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Zel"));
    if (!p.authorization.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), p.authorization);
    for (const auto &h : p.headers)
        request.setRawHeader(h.first, h.second);
    // Redirects are never followed here: exchangeHttp() decides what a redirect means.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(0);  // our own timer bounds both phases
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);

    std::unique_ptr<QNetworkReply> reply(p.method == "GET" ? client.get(request)
                                                           : client.sendCustomRequest(request, p.method, p.body));
    QNetworkReply *r = reply.get();
    // Read as the answer comes, so a body without end never piles up in memory.
    r->setReadBufferSize(16 * 1024);

    enum class Phase {
        Connecting,
        Responding
    } phase = Phase::Connecting;
    bool timedOut = false;
    bool tooLarge = false;
    qint64 answerBytes = 0;
    Phase timedOutIn = Phase::Connecting;
    QList<QSslError> tlsErrors;
    bool tlsPending = p.url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    HttpAnswer o;

    auto linkUp = [&] {
        if (phase == Phase::Connecting) {
            phase = Phase::Responding;
            timer.start(p.responseTimeoutMs);
        }
    };
    QObject::connect(r, &QNetworkReply::encrypted, &loop, [&] {
        tlsPending = false;
        linkUp();
    });
    QObject::connect(r, &QNetworkReply::requestSent, &loop, linkUp);
    QObject::connect(r, &QNetworkReply::uploadProgress, &loop, [&](qint64 sent, qint64) { if (sent > 0) linkUp(); });
    QObject::connect(r, &QNetworkReply::metaDataChanged, &loop, linkUp);
    QObject::connect(r, &QNetworkReply::readyRead, &loop, [&] {
        linkUp();
        char chunk[16 * 1024];
        for (qint64 n; !tooLarge && (n = r->read(chunk, sizeof chunk)) > 0;) {
            // Only the start is kept (Slack's verdict is a word); the rest is counted.
            if (o.body.size() < keptAnswerBytes)
                o.body.append(chunk, qMin(n, keptAnswerBytes - o.body.size()));
            answerBytes += n;
            if (answerBytes > p.maxAnswerBytes) {
                tooLarge = true;
                r->abort();
            }
        }
    });
    QObject::connect(r, &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError> &e) { tlsErrors = e; });
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        timedOutIn = phase;
        r->abort();
    });
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    timer.start(p.connectTimeoutMs);
    if (!r->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);  // repaints go on, input waits
    timer.stop();

    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = r->error();
    if (timedOut) {
        o.failed = true;
        o.failure = HttpAnswer::Failure::TimedOut;
        o.reason = timedOutIn == Phase::Connecting
                       ? QStringLiteral("timed out connecting (%1 ms)").arg(p.connectTimeoutMs)
                       : QStringLiteral("timed out waiting for the response (%1 ms)").arg(p.responseTimeoutMs);
        return o;
    }
    if (tooLarge) {
        o.failed = true;
        o.failure = HttpAnswer::Failure::TooLong;
        o.reason = QStringLiteral("the answer went on past %1 bytes and was cut off").arg(p.maxAnswerBytes);
        return o;
    }
    if (error != QNetworkReply::NoError && (!status.isValid() || isTransportError(error))) {
        o.failed = true;
        o.failure = failureOf(error, tlsPending);
        o.reason = transportReason(error, tlsErrors, tlsPending);
        return o;
    }
    o.status = status.toInt();
    o.retryAfter = r->rawHeader(QByteArrayLiteral("Retry-After")).trimmed();
    const QByteArray location = r->rawHeader(QByteArrayLiteral("Location"));
    if ((o.status == 301 || o.status == 302 || o.status == 303 || o.status == 307 || o.status == 308)
        && !location.isEmpty())
        o.location = p.url.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
    return o;
}

}  // namespace

bool isHttpUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"https" || scheme == u"http");
}

// A notice counts only where it was sent: a redirect is not followed (a GET without the
// body, or the text re-posted to another host, reaches nobody meant to read it). The
// failure names the status and the other host, never its path, where a token may stand.
HttpAnswer exchangeHttp(QNetworkAccessManager &client, const HttpRequest &p)
{
    BusyCursor busy;
    HttpAnswer o = exchangeOnce(client, p);
    if (o.failed || o.status < 300 || o.status > 399)
        return o;
    HttpAnswer refused;
    refused.failed = true;
    refused.failure = HttpAnswer::Failure::Redirect;
    refused.status = o.status;
    if (o.location.isEmpty())
        refused.reason = QStringLiteral("the server answered HTTP %1, a redirect, not followed").arg(o.status);
    else if (sameOrigin(p.url, o.location))
        refused.reason = QStringLiteral("the server answered HTTP %1, a redirect elsewhere on the same server, not followed")
                             .arg(o.status);
    else
        refused.reason = QStringLiteral("the server answered HTTP %1, a redirect to %2, not followed")
                             .arg(o.status)
                             .arg(o.location.host().isEmpty() ? QStringLiteral("an address without a host") : o.location.host());
    return refused;
}

}  // namespace zel
