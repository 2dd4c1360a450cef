#pragma once
#include "base/Errors.h"
#include "data/ChatSettings.h"
#include "data/DbConnection.h"
#include "net/HttpExchange.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace zel {

// What a user can do about a notice that did not go: every failure of a send is one of three.
enum class NoticeAction {
    FixAddress,     // "แก้ที่อยู่/โทเค็น": 401, 403, 404, 410, a webhook removed or archived, a redirect
    WaitAndResend,  // "รอแล้วส่งใหม่": 429 (its Retry-After said), the month's message quota used up
    Resend,         // "ส่งใหม่ได้": 5xx, a time-out, a refused or broken connection
};
QString actionText(NoticeAction action);

// A failed send: its action, and the detail (service, status or transport failure) as text.
class NoticeError : public Error {
public:
    NoticeError(NoticeAction action, const QString &detail) : Error(detail), action_(action) {}
    NoticeAction action() const { return action_; }
    // "ส่งใหม่ได้: LINE Messaging API: the server answered HTTP 503", as the user reads it.
    QString shown() const { return actionText(action_) + QStringLiteral(": ") + text(); }

private:
    NoticeAction action_;
};

// The action for a failed send, and the detail after it: every error a send can raise.
// Database errors reading a token count as "ส่งใหม่ได้".
NoticeAction actionOf(const std::exception &e);

// The LINE channel's message quota for this month and what it has used, as the Messaging API
// tells them.
struct LineQuota {
    bool limited = false;  // type "limited"; otherwise there is no monthly limit
    qint64 limit = 0;      // messages a month, when limited
    qint64 used = 0;       // this month's use so far
    bool usedUp() const { return limited && used >= limit; }
    // "ใช้แล้ว 120 จาก 1,000 ข้อความเดือนนี้", or the word that the quota is used up.
    QString text() const;
};

// The LINE Notify and Slack webhook sends of the data module. The token and the
// webhook address are read from their tables at every send; nothing is cached.
// Both sends block the caller (busy cursor, no user input) until they end.
class ChatNotifier {
public:
    explicit ChatNotifier(ChatSettings settings = {});
    ~ChatNotifier();
    ChatNotifier(const ChatNotifier &) = delete;
    ChatNotifier &operator=(const ChatNotifier &) = delete;

    // zel reaches the "zel" database (the LINE token), kr "kr_report" (the Slack webhook).
    // Without a token row shows "ไม่พบ Line Token" and sends nothing. Raises Error
    // for an answer outside 2xx and for any transport failure.
    void LineSendNotify(DbConnection &zel, const QString &msg);
    // Without a "VelbrookBot" row does nothing. Raises Error for an answer outside
    // 2xx (naming the status, never the address) and for transport failures.
    void SlackSendNotify(DbConnection &kr, const QString &msg);

    // The same sends, saying whether there was a row to send with instead of
    // showing anything; errors are raised as above.
    enum class Sent {
        Yes,
        NoRow
    };
    Sent lineSend(DbConnection &zel, const QString &msg);
    Sent slackSend(DbConnection &kr, const QString &msg);

    // The HTTP status of the last send's answer; 0 when none came (no row, a transport failure).
    int lastStatus() const { return lastStatus_; }

    // The next push (LINE_API=messaging) carries this X-Line-Retry-Key (empty: a fresh one).
    // again: the push is a resend of one that may have reached LINE under the same key, so
    // LINE's 409 (that key's request was accepted before) means it was sent.
    void setLineRetryKey(const QByteArray &key, bool again)
    {
        retryKey_ = key;
        retryAgain_ = again;
    }
    // The key the last push carried; empty when it was no push.
    const QByteArray &lineRetryKey() const { return usedKey_; }
    // The last push was taken as sent because LINE had accepted its key before (409).
    bool lastAcceptedBefore() const { return acceptedBefore_; }

    // The channel's quota and this month's use, with the stored token: two GETs beside the push
    // endpoint (quota, quota/consumption). Only for LINE_API=messaging; raises NoticeError.
    bool quotaReadable() const { return settings_.lineForm == ChatSettings::LineForm::Messaging; }
    LineQuota lineQuota(DbConnection &zel);

    void setSettings(const ChatSettings &settings) { settings_ = settings; }
    const ChatSettings &settings() const { return settings_; }

    // The form body "message=<text>", UTF-8 and application/x-www-form-urlencoded.
    static QByteArray lineBody(const QString &msg);
    // The compact UTF-8 JSON body {"text":"<text>"}.
    static QByteArray slackBody(const QString &msg);
    // The compact push body {"to":"<id>","messages":[{"type":"text","text":"<text>"}]}.
    static QByteArray linePushBody(const QString &to, const QString &msg);
    // The stored webhook text as an address: illegal characters percent-encoded,
    // a well-formed address unchanged.
    static QUrl webhookUrl(const QString &stored);

private:
    // The stored token, checked for what a header cannot carry; empty: no row.
    std::optional<QByteArray> lineToken(DbConnection &zel, const QString &name);
    HttpRequest lineRequest(const QUrl &endpoint, const QByteArray &token, const QString &name) const;

    ChatSettings settings_;
    int lastStatus_ = 0;
    QByteArray retryKey_;  // given for the next push
    bool retryAgain_ = false;
    QByteArray usedKey_;
    bool acceptedBefore_ = false;
    // Kept between Slack sends, like a long-lived HTTP client (cookies, connections).
    std::unique_ptr<QNetworkAccessManager> slackClient_;
};

}  // namespace zel
