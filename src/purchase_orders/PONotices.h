#pragma once
#include <QString>

namespace zel {

class ChatNotifier;
class DbConnection;

// The texts that tell Kerrow of a purchase order, and the two sends after an upload.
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
QString sentText(bool line);

struct Report {
    bool lineSent = false;
    bool slackSent = false;
    QString text;  // one line per channel: sent, or why not
    bool allSent() const { return lineSent && slackSent; }
};

// LINE (its token on zel), then Slack (its webhook on kr) whatever LINE's outcome;
// neither shows anything itself.
Report sendAfterUpload(ChatNotifier &chat, DbConnection &zel, DbConnection &kr, const QString &docno);

} // namespace po_notice
} // namespace zel
