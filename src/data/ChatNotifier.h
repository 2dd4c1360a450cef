#pragma once
#include "data/ChatSettings.h"
#include "data/DbQuery.h"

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
    // zelExec runs on the "zel" database, krExec on "kr_report"; both are shared
    // statement queries whose text and parameters each send sets anew.
    ChatNotifier(DbQuery &zelExec, DbQuery &krExec, ChatSettings settings = {});
    ~ChatNotifier();
    ChatNotifier(const ChatNotifier &) = delete;
    ChatNotifier &operator=(const ChatNotifier &) = delete;

    // Without a token row shows "ไม่พบ Line Token" and sends nothing. Raises Error
    // for an answer outside 2xx and for any transport failure.
    void LineSendNotify(const QString &msg);
    // Without a "VelbrookBot" row does nothing. Raises Error for an answer outside
    // 2xx (naming the status, never the address) and for transport failures.
    void SlackSendNotify(const QString &msg);

    // The same sends, saying whether there was a row to send with instead of
    // showing anything; errors are raised as above.
    enum class Sent { Yes, NoRow };
    Sent lineSend(const QString &msg);
    Sent slackSend(const QString &msg);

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
    DbQuery &zelExec_;
    DbQuery &krExec_;
    ChatSettings settings_;
    // Kept between Slack sends, like a long-lived HTTP client (cookies, connections).
    std::unique_ptr<QNetworkAccessManager> slackClient_;
};

} // namespace zel
