#include "purchase_orders/PONotices.h"

#include "base/Errors.h"
#include "data/ChatNotifier.h"
#include "purchase_orders/NoticeLog.h"

#include <QStringList>

namespace zel::po_notice {

namespace {
const QString prefix = QStringLiteral("ZEL ได้เพิ่ม ");

QString channelName(bool line) { return line ? QStringLiteral("LINE") : QStringLiteral("Slack"); }

// One channel: sent, no row, or its error; then the attempt goes into the log, whose own
// failure only adds to the outcome.
Channel attempt(ChatNotifier &chat, DbConnection &zel, DbConnection &kr, const QString &docno, const QString &user,
                bool line, const QString &text)
{
    Channel c;
    try {
        const ChatNotifier::Sent sent = line ? chat.lineSend(zel, text) : chat.slackSend(kr, text);
        c.sent = sent == ChatNotifier::Sent::Yes;
        c.noRow = !c.sent;
    } catch (const std::exception &e) {
        c.error = errorText(e);
    }
    notice_log::Attempt a;
    a.docno = docno;
    a.channel = channelName(line);
    a.outcome = c.sent ? QStringLiteral("ส่งแล้ว") : QStringLiteral("ไม่ได้ส่ง");
    a.httpStatus = c.noRow ? 0 : chat.lastStatus();
    a.detail = c.noRow ? noRowText(line) : c.error;
    c.unrecorded = notice_log::record(zel, user, a);
    return c;
}

QString reportLine(bool line, const Channel &c)
{
    return channelName(line) + (c.sent ? QStringLiteral(": ส่งแล้ว")
                                       : QStringLiteral(": ไม่ได้ส่ง (%1)").arg(c.noRow ? noRowText(line) : c.error));
}
}

QString quoted(const QString &docno)
{
    QString d = docno;
    d.replace(u'\'', QStringLiteral("''"));
    return u'\'' + d + u'\'';
}

QString uploadLineText(const QString &docno)
{
    return prefix + quoted(docno) + QStringLiteral(" เข้าในระบบแล้ว กรุณาระบุ SO ") + u'"';
}

QString uploadSlackText(const QString &docno) { return prefix + docno + QStringLiteral(" เข้าในระบบแล้ว กรุณาระบุ SO"); }

QString resendLineText(const QString &docno) { return prefix + docno + QStringLiteral(" เข้าในระบบแล้ว  กรุณาระบุ SO"); }

QString resendSlackText(const QString &docno)
{
    return prefix + quoted(docno) + QStringLiteral(" เข้าในระบบแล้ว กรุณาระบุ SO  ");
}

QString noRowText(bool line)
{
    return line ? QStringLiteral("ไม่พบ Line Token") : QStringLiteral("ไม่พบ Slack webhook ของ VelbrookBot");
}

QString sentText(const QString &docno, bool line)
{
    return QStringLiteral("แจ้ง Kerrow แล้ว: %1, %2 ส่งแล้ว").arg(docno, channelName(line));
}

QString Report::sentSummary(const QString &docno)
{
    return QStringLiteral("แจ้ง Kerrow แล้ว: %1, LINE ส่งแล้ว, Slack ส่งแล้ว").arg(docno);
}

Report sendAfterUpload(ChatNotifier &chat, DbConnection &zel, DbConnection &kr, const QString &docno,
                       const QString &user)
{
    Report r;
    r.line = attempt(chat, zel, kr, docno, user, true, uploadLineText(docno));
    r.slack = attempt(chat, zel, kr, docno, user, false, uploadSlackText(docno));
    r.text = QStringLiteral("แจ้ง Kerrow เรื่อง PO %1\n%2\n%3").arg(docno, reportLine(true, r.line), reportLine(false, r.slack));
    return r;
}

Channel sendAgain(ChatNotifier &chat, DbConnection &zel, DbConnection &kr, const QString &docno, const QString &user,
                  bool line)
{
    return attempt(chat, zel, kr, docno, user, line, line ? resendLineText(docno) : resendSlackText(docno));
}

} // namespace zel::po_notice
