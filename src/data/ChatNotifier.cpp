#include "data/ChatNotifier.h"

#include "base/Seam.h"
#include "base/Errors.h"
#include "data/SqlText.h"
#include "net/HttpExchange.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUuid>

#include <memory>
#include <utility>

namespace zel {

namespace {

const QString lineName = QStringLiteral("LINE Notify");
const QString linePushName = QStringLiteral("LINE Messaging API");
const QString slackName = QStringLiteral("Slack");

constexpr int shownAnswerChars = 200;

// A request that never got an answer: what to do first, the service's own words after.
Error notReached(const QString &service, const QString &reason)
{
    return Error(QStringLiteral("ส่งข้อความถึง %1 ไม่ได้ ตรวจสอบเครือข่ายหรือที่อยู่ในการตั้งค่า แล้วลองใหม่อีกครั้ง (%1: %2)")
                     .arg(service, reason));
}

int positiveOr(int ms, int fallback) { return ms > 0 ? ms : fallback; }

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

    HttpRequest p;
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
    const HttpAnswer o = exchangeHttp(client, p);
    lastStatus_ = o.status;
    if (o.failed)
        throw notReached(name, o.reason);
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

    HttpRequest p;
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
    const HttpAnswer o = exchangeHttp(*slackClient_, p);
    lastStatus_ = o.status;
    if (o.failed)
        throw notReached(slackName, o.reason);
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
