#pragma once
#include <QString>
#include <QUrl>

namespace zel {

// The chat sends' endpoints, bounds and form: the one home of their defaults.
// Settings.ini may override each (see README).
struct ChatSettings {
    // Notify: the form post with the field "message" (LINE Notify and services that
    // copy it). Messaging: a push of a text message through LINE's Messaging API.
    enum class LineForm {
        Notify,
        Messaging
    };

    LineForm lineForm = LineForm::Notify;
    QUrl lineEndpoint = QUrl(QStringLiteral("https://notify-api.line.me/api/notify"));
    QUrl linePushEndpoint = QUrl(QStringLiteral("https://api.line.me/v2/bot/message/push"));
    QString lineTo;             // recipient of the push: a user, group or room id
    int lineTimeoutMs = 30000;  // bounded: never wait without end
    int slackConnectTimeoutMs = 60000;
    int slackResponseTimeoutMs = 60000;
    // An answer is read as it comes and never kept beyond this; a longer one is cut off.
    qint64 maxAnswerBytes = 64 * 1024;
};

}  // namespace zel
