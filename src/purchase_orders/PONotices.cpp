#include "purchase_orders/PONotices.h"

#include "base/Errors.h"
#include "data/ChatNotifier.h"

#include <QStringList>

namespace zel::po_notice {

namespace {
const QString prefix = QStringLiteral("ZEL ได้เพิ่ม ");

// One channel's line of the report; errors other than ours pass on.
template <typename Send>
QString attempt(const QString &channel, const QString &noRow, bool &sent, Send send)
{
    try {
        sent = send() == ChatNotifier::Sent::Yes;
        return channel + (sent ? QStringLiteral(": ส่งแล้ว") : QStringLiteral(": ไม่ได้ส่ง (%1)").arg(noRow));
    } catch (const std::exception &e) {
        sent = false;
        return channel + QStringLiteral(": ไม่ได้ส่ง (%1)").arg(errorText(e));
    }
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

QString sentText(bool line) { return QStringLiteral("แจ้ง Kerrow แล้ว: %1 ส่งแล้ว").arg(line ? "LINE" : "Slack"); }

Report sendAfterUpload(ChatNotifier &chat, DbConnection &zel, DbConnection &kr, const QString &docno)
{
    Report r;
    const QString line = attempt(QStringLiteral("LINE"), noRowText(true), r.lineSent,
                                 [&] { return chat.lineSend(zel, uploadLineText(docno)); });
    const QString slack = attempt(QStringLiteral("Slack"), noRowText(false), r.slackSent,
                                  [&] { return chat.slackSend(kr, uploadSlackText(docno)); });
    r.text = QStringLiteral("แจ้ง Kerrow เรื่อง PO %1\n%2\n%3").arg(docno, line, slack);
    return r;
}

} // namespace zel::po_notice
