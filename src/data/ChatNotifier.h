#pragma once
#include "data/ChatSettings.h"
#include "data/DbConnection.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;

namespace zel {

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
    enum class Sent { Yes, NoRow };
    Sent lineSend(DbConnection &zel, const QString &msg);
    Sent slackSend(DbConnection &kr, const QString &msg);

    // The HTTP status of the last send's answer; 0 when none came (no row, a transport failure).
    int lastStatus() const { return lastStatus_; }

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
    ChatSettings settings_;
    int lastStatus_ = 0;
    // Kept between Slack sends, like a long-lived HTTP client (cookies, connections).
    std::unique_ptr<QNetworkAccessManager> slackClient_;
};

} // namespace zel
