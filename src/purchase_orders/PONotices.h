#pragma once
#include "purchase_orders/NoticeLog.h"

#include <QList>
#include <QString>

namespace zel {

class ChatNotifier;
class DbConnection;

// The texts that tell Kerrow of a purchase order, and the sends, each with its record for the
// notice log (written afterwards, notice_log::recordLater).
namespace po_notice {

QString quoted(const QString &docno);  // 'docno', an apostrophe inside doubled

// Right after an upload.
QString uploadLineText(const QString &docno);
QString uploadSlackText(const QString &docno);
// Sent again from the list's context menu.
QString resendLineText(const QString &docno);
QString resendSlackText(const QString &docno);

// The order's notice that went within `minutes` (none: none did, or the log cannot be read),
// the question an upload then asks before announcing again, and what the label line says
// when the user lets it be.
std::optional<notice_log::Sent> recentlySent(DbConnection &zel, const QString &docno, int minutes);
QString repeatQuestion(const QString &docno, const notice_log::Sent &sent);
QString notRepeatedText(const QString &docno, const notice_log::Sent &sent);

// Why a channel was not sent when its table has no row to send with.
QString noRowText(bool line);
// A channel sent from the list, for the window's label line.
QString sentText(const QString &docno, bool line);

// The outcome a user reads: "ส่งแล้ว", or one of the three actions of a failed send
// ("แก้ที่อยู่/โทเค็น", "รอแล้วส่งใหม่", "ส่งใหม่ได้").
QString sentWord();

// How one channel went.
struct Channel {
    bool sent = false;
    bool noRow = false;           // its table has no token or webhook row
    QString outcome;              // sentWord() or the failure's action
    QString detail;               // what happened, after the outcome; empty when sent plainly
    QString error;                // a failure as the error box shows it: "<action>: <detail>"
    notice_log::Attempt attempt;  // what the notice log is to hold of it
};

struct Report {
    Channel line, slack;
    QString text;  // one line per channel: sent, or why not
    bool allSent() const { return line.sent && slack.sent; }
    // For the label line when both went: "แจ้ง Kerrow แล้ว: PO6912-0001, LINE ส่งแล้ว, Slack ส่งแล้ว".
    static QString sentSummary(const QString &docno);
    // Both channels' attempts, LINE first; none when nothing was tried.
    QList<notice_log::Attempt> attempts() const
    {
        return line.attempt.docno.isEmpty() ? QList<notice_log::Attempt>{} : QList{line.attempt, slack.attempt};
    }
};

// LINE (its token on zel), then Slack (its webhook on kr) whatever LINE's outcome. Neither
// shows or records anything itself.
Report sendAfterUpload(ChatNotifier &chat, DbConnection &zel, DbConnection &kr, const QString &docno);
// One channel sent again from the list.
Channel sendAgain(ChatNotifier &chat, DbConnection &zel, DbConnection &kr, const QString &docno, bool line);

}  // namespace po_notice
}  // namespace zel
