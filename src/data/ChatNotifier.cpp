#include "data/ChatNotifier.h"

#include "base/Seam.h"
#include "base/Errors.h"
#include "data/SqlText.h"
#include "net/HttpExchange.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDateTime>
#include <QLocale>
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
QString notReached(const QString &service, const QString &reason)
{
    return QStringLiteral("ส่งข้อความถึง %1 ไม่ได้ ตรวจสอบเครือข่ายหรือที่อยู่ในการตั้งค่า แล้วลองใหม่อีกครั้ง (%1: %2)")
        .arg(service, reason);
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

}  // namespace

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

QString actionText(NoticeAction action)
{
    switch (action) {
    case NoticeAction::FixAddress: return QStringLiteral("แก้ที่อยู่/โทเค็น");
    case NoticeAction::WaitAndResend: return QStringLiteral("รอแล้วส่งใหม่");
    case NoticeAction::Resend: break;
    }
    return QStringLiteral("ส่งใหม่ได้");
}

NoticeAction actionOf(const std::exception &e)
{
    if (auto *n = dynamic_cast<const NoticeError *>(&e))
        return n->action();
    return NoticeAction::Resend;
}

QString LineQuota::text() const
{
    const QLocale c(QLocale::English);
    if (!limited)
        return QStringLiteral("ใช้แล้ว %1 ข้อความเดือนนี้ (ไม่จำกัด)").arg(c.toString(used));
    if (usedUp())
        return QStringLiteral("โควตาเดือนนี้หมดแล้ว (%1 จาก %2)").arg(c.toString(used), c.toString(limit));
    return QStringLiteral("ใช้แล้ว %1 จาก %2 ข้อความเดือนนี้").arg(c.toString(used), c.toString(limit));
}

namespace {

// Seconds from a Retry-After header: a number of seconds or an HTTP date; -1 when absent or unreadable.
qint64 retryAfterSeconds(const QByteArray &header)
{
    if (header.isEmpty())
        return -1;
    bool ok = false;
    const qint64 seconds = header.toLongLong(&ok);
    if (ok)
        return qMax<qint64>(seconds, 0);
    const QDateTime at = QDateTime::fromString(QString::fromLatin1(header), Qt::RFC2822Date);
    return at.isValid() ? qMax<qint64>(QDateTime::currentDateTimeUtc().secsTo(at), 0) : -1;
}

// Slack's own words for a webhook that will not post, with what they mean to the user.
QString slackWordMeaning(const QByteArray &word)
{
    if (word == "no_service")
        return QStringLiteral("webhook นี้ถูกลบแล้ว");
    if (word == "channel_is_archived")
        return QStringLiteral("ช่องของ webhook ถูกเก็บถาวร");
    if (word == "channel_not_found")
        return QStringLiteral("ไม่พบช่องของ webhook");
    if (word == "invalid_token")
        return QStringLiteral("โทเค็นของ webhook ใช้ไม่ได้");
    if (word == "action_prohibited")
        return QStringLiteral("ผู้ดูแล Slack ไม่อนุญาต");
    return {};
}

// What a failed transport means to do.
NoticeAction actionOfFailure(HttpAnswer::Failure f)
{
    switch (f) {
    case HttpAnswer::Failure::Redirect:
    case HttpAnswer::Failure::HostNotFound:
    case HttpAnswer::Failure::Tls: return NoticeAction::FixAddress;
    default: return NoticeAction::Resend;
    }
}

// An answer that is no delivered notice, as the error to raise: the service, the status and
// what came with it.
NoticeError refusal(const QString &name, const HttpAnswer &o)
{
    if (o.failed)
        return NoticeError(actionOfFailure(o.failure), notReached(name, o.reason));
    QString detail = name + QStringLiteral(": the server answered HTTP %1").arg(o.status);
    const QByteArray word = o.body.trimmed();
    if (const QString meaning = slackWordMeaning(word); !meaning.isEmpty())
        detail += QStringLiteral(" (%1: %2)").arg(QString::fromLatin1(word), meaning);
    if (o.status == 429) {
        if (o.body.contains("monthly limit"))
            return NoticeError(NoticeAction::WaitAndResend,
                               detail + QStringLiteral(" (โควตาข้อความ LINE ของเดือนนี้หมดแล้ว ส่งได้อีกเมื่อขึ้นเดือนใหม่)"));
        const qint64 wait = retryAfterSeconds(o.retryAfter);
        return NoticeError(NoticeAction::WaitAndResend,
                           detail + (wait >= 0 ? QStringLiteral(" (ส่งถี่เกินไป รอ %1 วินาที)").arg(wait) : QStringLiteral(" (ส่งถี่เกินไป รอสักครู่)")));
    }
    if (o.status == 408 || o.status >= 500 || o.status < 400)
        return NoticeError(NoticeAction::Resend, detail);
    return NoticeError(NoticeAction::FixAddress, detail);
}

}  // namespace

void ChatNotifier::LineSendNotify(DbConnection &zel, const QString &msg)
{
    if (lineSend(zel, msg) == Sent::NoRow)
        seam().errorBox(QStringLiteral("ไม่พบ Line Token"));
}

void ChatNotifier::SlackSendNotify(DbConnection &kr, const QString &msg) { slackSend(kr, msg); }

std::optional<QByteArray> ChatNotifier::lineToken(DbConnection &zel, const QString &name)
{
    QString token;
    {
        BusyCursor busy;
        const ResultTable t = zel.select(sqlText(QStringLiteral(":/data/sql/QryLineToken.sql")));
        if (t.isEmpty())
            return std::nullopt;
        token = t.text(0, QStringLiteral("token_text"));
    }
    // Blanks around a pasted token cannot travel in a header; a line break inside
    // would start a header line of its own.
    const QByteArray tokenBytes = token.trimmed().toUtf8();
    for (const char c : tokenBytes)
        if (uchar(c) < 0x20 || uchar(c) == 0x7f)
            throw NoticeError(NoticeAction::FixAddress, name + QStringLiteral(": the stored token contains control characters"));
    return tokenBytes;
}

HttpRequest ChatNotifier::lineRequest(const QUrl &endpoint, const QByteArray &token, const QString &name) const
{
    if (!isHttpUrl(endpoint))
        throw NoticeError(NoticeAction::FixAddress, name + QStringLiteral(": the endpoint setting is not an http(s) address"));
    HttpRequest p;
    p.url = endpoint;
    p.authorization = QByteArrayLiteral("Bearer ") + token;
    p.connectTimeoutMs = p.responseTimeoutMs = positiveOr(settings_.lineTimeoutMs, ChatSettings{}.lineTimeoutMs);
    p.maxAnswerBytes = settings_.maxAnswerBytes > 0 ? settings_.maxAnswerBytes : ChatSettings{}.maxAnswerBytes;
    return p;
}

ChatNotifier::Sent ChatNotifier::lineSend(DbConnection &zel, const QString &msg)
{
    lastStatus_ = 0;
    acceptedBefore_ = false;
    const bool push = settings_.lineForm == ChatSettings::LineForm::Messaging;
    const QString name = push ? linePushName : lineName;
    const std::optional<QByteArray> token = lineToken(zel, name);
    if (!token)
        return Sent::NoRow;

    HttpRequest p = lineRequest(push ? settings_.linePushEndpoint : settings_.lineEndpoint, *token, name);
    // One key, one push: what was given is taken; the next push gets a fresh key unless given one.
    const bool again = push && retryAgain_ && !retryKey_.isEmpty();
    usedKey_ = push ? (retryKey_.isEmpty() ? QUuid::createUuid().toByteArray(QUuid::WithoutBraces) : retryKey_) : QByteArray();
    retryKey_.clear();
    retryAgain_ = false;
    if (push) {
        if (settings_.lineTo.isEmpty())
            throw NoticeError(NoticeAction::FixAddress, name + QStringLiteral(": no recipient is set (LINE_TO in Settings.ini)"));
        p.contentType = QByteArrayLiteral("application/json");
        p.body = linePushBody(settings_.lineTo, msg);
        // Should this request reach LINE twice, it posts once; a resend carries the key it was given.
        p.headers.append({QByteArrayLiteral("X-Line-Retry-Key"), usedKey_});
    } else {
        p.contentType = QByteArrayLiteral("application/x-www-form-urlencoded");
        p.body = lineBody(msg);
    }

    QNetworkAccessManager client;  // a client of its own for each send
    const HttpAnswer o = exchangeHttp(client, p);
    lastStatus_ = o.status;
    if (!o.failed && o.status == 409 && again) {
        // LINE took this key's request before: the notice is there already.
        acceptedBefore_ = true;
        return Sent::Yes;
    }
    if (o.failed || o.status < 200 || o.status > 299)
        throw refusal(name, o);
    return Sent::Yes;
}

LineQuota ChatNotifier::lineQuota(DbConnection &zel)
{
    const QString name = QStringLiteral("LINE quota");
    const std::optional<QByteArray> token = lineToken(zel, name);
    if (!token)
        throw NoticeError(NoticeAction::FixAddress, QStringLiteral("ไม่พบ Line Token"));
    // Both endpoints stand beside the push endpoint: .../message/quota and .../message/quota/consumption.
    const auto read = [&](const char *path) {
        HttpRequest p = lineRequest(settings_.linePushEndpoint.resolved(QUrl(QLatin1String(path))), *token, name);
        p.method = QByteArrayLiteral("GET");
        QNetworkAccessManager client;
        const HttpAnswer o = exchangeHttp(client, p);
        if (o.failed || o.status < 200 || o.status > 299)
            throw refusal(name, o);
        const QJsonObject json = QJsonDocument::fromJson(o.body).object();
        if (json.isEmpty())
            throw NoticeError(NoticeAction::Resend, name + QStringLiteral(": the answer is no JSON object"));
        return json;
    };
    LineQuota q;
    const QJsonObject quota = read("quota");
    q.limited = quota.value(QStringLiteral("type")).toString() == u"limited";
    q.limit = qint64(quota.value(QStringLiteral("value")).toDouble());
    q.used = qint64(read("quota/consumption").value(QStringLiteral("totalUsage")).toDouble());
    return q;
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
        throw NoticeError(NoticeAction::FixAddress, slackName + QStringLiteral(": the stored webhook is not an http(s) address"));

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
    // A revoked or mistyped webhook answers 4xx: that is no delivered notice.
    if (o.failed || o.status < 200 || o.status > 299)
        throw refusal(slackName, o);
    // Slack answers "ok" once it posted; any other word is a notice nobody got, and an
    // address that answers so is no working webhook.
    if (o.body.trimmed() != "ok")
        throw NoticeError(NoticeAction::FixAddress,
                          slackName + QStringLiteral(": the webhook answered HTTP %1 with %2 instead of \"ok\"").arg(o.status).arg(shownAnswer(o.body)));
    return Sent::Yes;
}

}  // namespace zel
