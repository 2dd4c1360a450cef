#pragma once
#include <QString>

namespace zel {

class ChatNotifier;
class DbConnection;

// The texts that tell Kerrow of a purchase order, and the sends, each one recorded.
namespace po_notice {

QString quoted(const QString &docno);  // 'docno', an apostrophe inside doubled

// Right after an upload.
QString uploadLineText(const QString &docno);
QString uploadSlackText(const QString &docno);
// Sent again from the list's context menu.
QString resendLineText(const QString &docno);
QString resendSlackText(const QString &docno);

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
    bool noRow = false;  // its table has no token or webhook row
    QString outcome;     // sentWord() or the failure's action
    QString detail;      // what happened, after the outcome; empty when sent plainly
    QString error;       // a failure as the error box shows it: "<action>: <detail>"
    QString unrecorded;  // why the attempt is not in the notice log; empty when it is
};

struct Report {
    Channel line, slack;
    QString text;  // one line per channel: sent, or why not
    bool allSent() const { return line.sent && slack.sent; }
    // For the label line when both went: "แจ้ง Kerrow แล้ว: PO6912-0001, LINE ส่งแล้ว, Slack ส่งแล้ว".
    static QString sentSummary(const QString &docno);
    QString unrecorded() const { return line.unrecorded.isEmpty() ? slack.unrecorded : line.unrecorded; }
};

// LINE (its token on zel), then Slack (its webhook on kr) whatever LINE's outcome; each
// attempt recorded on zel for user. Neither shows anything itself.
Report sendAfterUpload(ChatNotifier &chat, DbConnection &zel, DbConnection &kr, const QString &docno,
                       const QString &user);
// One channel sent again from the list, recorded the same way.
Channel sendAgain(ChatNotifier &chat, DbConnection &zel, DbConnection &kr, const QString &docno, const QString &user,
                  bool line);

} // namespace po_notice
} // namespace zel
