#include "data/ChatNotifier.h"

#include "base/Seam.h"
#include "base/Errors.h"
#include "data/SqlText.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QUuid>

#include <memory>
#include <utility>

namespace zel {

namespace {

const QString lineName = QStringLiteral("LINE Notify");
const QString linePushName = QStringLiteral("LINE Messaging API");
const QString slackName = QStringLiteral("Slack");

struct Post {
    QUrl url;
    QByteArray method = QByteArrayLiteral("POST");
    QByteArray contentType;
    QByteArray authorization;  // empty: no such header
    QList<QPair<QByteArray, QByteArray>> headers;  // further header lines
    QByteArray body;
    int connectTimeoutMs = 0;
    int responseTimeoutMs = 0;
    qint64 maxAnswerBytes = 0;
};

struct Outcome {
    bool failed = false;  // transport failure, time-out included
    QString reason;       // our own words: never the address, query or token
    int status = 0;
    QUrl location;        // where a redirect points, resolved; empty otherwise
    QByteArray body;      // the answer's first bytes
};

constexpr qint64 keptAnswerBytes = 1024;
constexpr int shownAnswerChars = 200;

int positiveOr(int ms, int fallback) { return ms > 0 ? ms : fallback; }

bool isHttpUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"https" || scheme == u"http");
}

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

// One request without following redirects. The connect phase ends at the first
// sign of a working link (TLS done, request written, answer arriving); the
// response phase then bounds the rest, so the wait is never without end.
Outcome exchangeOnce(QNetworkAccessManager &client, const Post &p)
{
    QNetworkRequest request(p.url);
    if (!p.contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, p.contentType);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Zel"));
    if (!p.authorization.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), p.authorization);
    for (const auto &h : p.headers)
        request.setRawHeader(h.first, h.second);
    // Redirects are followed by exchange() below, which decides where the token may go.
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

    enum class Phase { Connecting, Responding } phase = Phase::Connecting;
    bool timedOut = false;
    bool tooLarge = false;
    qint64 answerBytes = 0;
    Phase timedOutIn = Phase::Connecting;
    QList<QSslError> tlsErrors;
    bool tlsPending = p.url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    Outcome o;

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
        o.reason = timedOutIn == Phase::Connecting
                       ? QStringLiteral("timed out connecting (%1 ms)").arg(p.connectTimeoutMs)
                       : QStringLiteral("timed out waiting for the response (%1 ms)").arg(p.responseTimeoutMs);
        return o;
    }
    if (tooLarge) {
        o.failed = true;
        o.reason = QStringLiteral("the answer went on past %1 bytes and was cut off").arg(p.maxAnswerBytes);
        return o;
    }
    if (error != QNetworkReply::NoError && (!status.isValid() || isTransportError(error))) {
        o.failed = true;
        o.reason = transportReason(error, tlsErrors, tlsPending);
        return o;
    }
    o.status = status.toInt();
    const QByteArray location = r->rawHeader(QByteArrayLiteral("Location"));
    if ((o.status == 301 || o.status == 302 || o.status == 303 || o.status == 307 || o.status == 308)
        && !location.isEmpty())
        o.location = p.url.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
    return o;
}

// A notice counts only where it was sent: a redirect is not followed (a GET without the
// body, or the text re-posted to another host, reaches nobody meant to read it). The
// failure names the status and the other host, never its path, where a token may stand.
Outcome exchange(QNetworkAccessManager &client, const Post &p)
{
    BusyCursor busy;
    Outcome o = exchangeOnce(client, p);
    if (o.failed || o.status < 300 || o.status > 399)
        return o;
    Outcome refused;
    refused.failed = true;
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

// The answer as a user may read it: its own text, cut to a line's length.
QString shownAnswer(const QByteArray &body)
{
    const QString text = QString::fromUtf8(body).trimmed();
    if (text.isEmpty())
        return QStringLiteral("an empty answer");
    QString cut = text.left(shownAnswerChars);
    if (cut.size() < text.size() && cut.back().isHighSurrogate())
        cut.chop(1);
    return QStringLiteral("\"%1\"").arg(cut);
}

} // namespace

ChatNotifier::ChatNotifier(ChatSettings settings) : settings_(std::move(settings)) {}

ChatNotifier::~ChatNotifier() = default;

QByteArray ChatNotifier::lineBody(const QString &msg)
{
    // application/x-www-form-urlencoded: only ALPHA, DIGIT and *-._ stay as they are,
    // a space becomes '+'. '%' itself is escaped, so "%20" can only stand for a space.
    QByteArray value = msg.toUtf8().toPercentEncoding(QByteArrayLiteral("*"), QByteArrayLiteral("~"));
    value.replace("%20", "+");
    return QByteArrayLiteral("message=") + value;
}

QByteArray ChatNotifier::slackBody(const QString &msg)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("text"), msg}}).toJson(QJsonDocument::Compact);
}

QUrl ChatNotifier::webhookUrl(const QString &stored)
{
    // Tolerant parsing percent-encodes what may not stand in an address and keeps
    // existing escapes, so a well-formed address goes out as it was stored.
    return QUrl(stored.trimmed(), QUrl::TolerantMode);
}

QByteArray ChatNotifier::linePushBody(const QString &to, const QString &msg)
{
    const QJsonObject text{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), msg}};
    return QJsonDocument(QJsonObject{{QStringLiteral("to"), to}, {QStringLiteral("messages"), QJsonArray{text}}})
        .toJson(QJsonDocument::Compact);
}

void ChatNotifier::LineSendNotify(DbConnection &zel, const QString &msg)
{
    if (lineSend(zel, msg) == Sent::NoRow)
        seam().errorBox(QStringLiteral("ไม่พบ Line Token"));
}

void ChatNotifier::SlackSendNotify(DbConnection &kr, const QString &msg) { slackSend(kr, msg); }

ChatNotifier::Sent ChatNotifier::lineSend(DbConnection &zel, const QString &msg)
{
    lastStatus_ = 0;
    bool found = false;
    QString token;
    {
        BusyCursor busy;
        const ResultTable t = zel.select(sqlText(QStringLiteral(":/data/sql/QryLineToken.sql")));
        found = !t.isEmpty();
        if (found)
            token = t.text(0, QStringLiteral("token_text"));
    }
    if (!found)
        return Sent::NoRow;

    const bool push = settings_.lineForm == ChatSettings::LineForm::Messaging;
    const QString name = push ? linePushName : lineName;
    // Blanks around a pasted token cannot travel in a header; a line break inside
    // would start a header line of its own.
    const QByteArray tokenBytes = token.trimmed().toUtf8();
    for (const char c : tokenBytes)
        if (uchar(c) < 0x20 || uchar(c) == 0x7f)
            throw Error(name + QStringLiteral(": the stored token contains control characters"));

    const QUrl endpoint = push ? settings_.linePushEndpoint : settings_.lineEndpoint;
    if (!isHttpUrl(endpoint))
        throw Error(name + QStringLiteral(": the endpoint setting is not an http(s) address"));

    Post p;
    p.url = endpoint;
    p.authorization = QByteArrayLiteral("Bearer ") + tokenBytes;
    if (push) {
        if (settings_.lineTo.isEmpty())
            throw Error(name + QStringLiteral(": no recipient is set (LINE_TO in Settings.ini)"));
        p.contentType = QByteArrayLiteral("application/json");
        p.body = linePushBody(settings_.lineTo, msg);
        // A fresh key per notice: should this request reach LINE twice, it posts once.
        p.headers.append({QByteArrayLiteral("X-Line-Retry-Key"), QUuid::createUuid().toByteArray(QUuid::WithoutBraces)});
    } else {
        p.contentType = QByteArrayLiteral("application/x-www-form-urlencoded");
        p.body = lineBody(msg);
    }
    p.connectTimeoutMs = p.responseTimeoutMs = positiveOr(settings_.lineTimeoutMs, ChatSettings{}.lineTimeoutMs);
    p.maxAnswerBytes = settings_.maxAnswerBytes > 0 ? settings_.maxAnswerBytes : ChatSettings{}.maxAnswerBytes;

    QNetworkAccessManager client;  // a client of its own for each send
    const Outcome o = exchange(client, p);
    lastStatus_ = o.status;
    if (o.failed)
        throw Error(name + QStringLiteral(": ") + o.reason);
    if (o.status < 200 || o.status > 299)
        throw Error(name + QStringLiteral(": the server answered HTTP %1").arg(o.status));
    return Sent::Yes;
}

ChatNotifier::Sent ChatNotifier::slackSend(DbConnection &kr, const QString &msg)
{
    lastStatus_ = 0;
    QString stored;
    {
        BusyCursor busy;
        const ResultTable t = kr.select(sqlText(QStringLiteral(":/data/sql/QrySlackToken.sql")),
                                        {{QStringLiteral("bot"), QStringLiteral("VelbrookBot")}});
        if (t.isEmpty())
            return Sent::NoRow;
        stored = t.text(0, QStringLiteral("bot_url"));
    }

    const QUrl url = webhookUrl(stored);
    if (!isHttpUrl(url))
        throw Error(slackName + QStringLiteral(": the stored webhook is not an http(s) address"));

    Post p;
    p.url = url;
    // The body is JSON: say so. Slack's webhooks document application/json and
    // take the same body under the form-urlencoded label as well.
    p.contentType = QByteArrayLiteral("application/json");
    p.body = slackBody(msg);
    p.connectTimeoutMs = positiveOr(settings_.slackConnectTimeoutMs, ChatSettings{}.slackConnectTimeoutMs);
    p.responseTimeoutMs = positiveOr(settings_.slackResponseTimeoutMs, ChatSettings{}.slackResponseTimeoutMs);
    p.maxAnswerBytes = settings_.maxAnswerBytes > 0 ? settings_.maxAnswerBytes : ChatSettings{}.maxAnswerBytes;

    if (!slackClient_)
        slackClient_ = std::make_unique<QNetworkAccessManager>();
    const Outcome o = exchange(*slackClient_, p);
    lastStatus_ = o.status;
    if (o.failed)
        throw Error(slackName + QStringLiteral(": ") + o.reason);
    // A revoked or mistyped webhook answers 4xx: that is no delivered notice.
    if (o.status < 200 || o.status > 299)
        throw Error(slackName + QStringLiteral(": the server answered HTTP %1").arg(o.status));
    // Slack answers "ok" once it posted; any other word (invalid_token, no_service,
    // channel_not_found) is a notice nobody got.
    if (o.body.trimmed() != "ok")
        throw Error(slackName + QStringLiteral(": the webhook answered HTTP %1 with %2 instead of \"ok\"")
                                    .arg(o.status)
                                    .arg(shownAnswer(o.body)));
    return Sent::Yes;
}

} // namespace zel
