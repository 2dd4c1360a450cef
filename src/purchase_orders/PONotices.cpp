/*
 * Words the messages that tell Kerrow of a purchase order and sends them by LINE and Slack. The
 * upload and the resend both go through attempt, which turns a success, a missing address row or
 * an exception into a Channel holding the user's text and the record for the notice log. The
 * caller shows and logs it. Retry keys of LINE pushes with an uncertain end are shared by the
 * whole process, by docno, so a later send of the same order can find them.
 */
#include "purchase_orders/PONotices.h"

#include "base/Errors.h"
#include "data/ChatNotifier.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QStringList>

namespace zel::po_notice {

namespace {
const QString prefix = QStringLiteral("ZEL ได้เพิ่ม ");

QString channelName(bool line) { return line ? QStringLiteral("LINE") : QStringLiteral("Slack"); }

// The LINE push of an order that failed where it may still have reached LINE (a 5xx, a
// time-out) keeps its retry key: the order's next LINE notice carries it, and LINE's 409 then
// says the first one got there. LINE keeps a key for a day; so does this.
class PendingKeys {
public:
    // Removes the key as it hands it out; attempt keeps it again if the next push also ends
    // uncertain. A key 23 hours old is returned, one of 24 hours is dropped. For an unknown docno
    // the hash gives a default Key whose time is invalid, hence the empty result.
    QByteArray take(const QString &docno)
    {
        QMutexLocker lock(&mutex_);
        const Key k = keys_.take(docno);
        return k.at.isValid() && k.at.secsTo(QDateTime::currentDateTimeUtc()) < 24 * 3600 ? k.key : QByteArray();
    }
    void keep(const QString &docno, const QByteArray &key)
    {
        QMutexLocker lock(&mutex_);
        // An order has one entry: a newer key replaces the older one.
        keys_.insert(docno, {key, QDateTime::currentDateTimeUtc()});
    }

private:
    struct Key {
        QByteArray key;
        QDateTime at;
    };
    // Sends run in worker jobs, so take and keep may be called from different threads.
    QMutex mutex_;
    QHash<QString, Key> keys_;
};

PendingKeys &pendingKeys()
{
    // Built on first use and held in memory only, so the keys end with the process.
    static PendingKeys keys;
    return keys;
}

// One channel: sent, no row, or its failure with what to do, and its record for the log.
Channel attempt(ChatNotifier &chat, DbConnection &zel, DbConnection &kr, const QString &docno, bool line,
                const QString &text)
{
    Channel c;
    // Only a LINE push in the Messaging form works with retry keys; Slack and the other LINE form
    // neither take nor keep one.
    const bool push = line && chat.settings().lineForm == ChatSettings::LineForm::Messaging;
    if (push)
        if (const QByteArray key = pendingKeys().take(docno); !key.isEmpty())
            chat.setLineRetryKey(key, true);
    try {
        const ChatNotifier::Sent sent = line ? chat.lineSend(zel, text) : chat.slackSend(kr, text);
        c.sent = sent == ChatNotifier::Sent::Yes;
        // A send that returns without Yes and without throwing means the channel had no row to
        // send with.
        c.noRow = !c.sent;
        if (c.sent) {
            c.outcome = sentWord();
            // Still a sent notice with the same outcome word; the detail alone tells that the
            // earlier try had arrived.
            if (push && chat.lastAcceptedBefore())
                c.detail = QStringLiteral("LINE ได้รับข้อความของ PO นี้แล้วตั้งแต่การส่งครั้งก่อน (HTTP 409, retry key เดิม)");
        } else {
            c.outcome = actionText(NoticeAction::FixAddress);
            c.detail = noRowText(line);
        }
    } catch (const std::exception &e) {
        const NoticeAction action = actionOf(e);
        c.outcome = actionText(action);
        c.detail = errorText(e);
        // Only a failure that may simply be sent again keeps its key. After the others, a key
        // taken above is not put back.
        if (push && action == NoticeAction::Resend && !chat.lineRetryKey().isEmpty())
            pendingKeys().keep(docno, chat.lineRetryKey());
    }
    if (!c.sent)
        c.error = c.outcome + QStringLiteral(": ") + c.detail;
    c.attempt.docno = docno;
    c.attempt.channel = channelName(line);
    c.attempt.outcome = c.outcome;
    // The notifier may have served the other channel just before, so without a row its last status
    // would belong to another send; 0 is recorded instead.
    c.attempt.httpStatus = c.noRow ? 0 : chat.lastStatus();
    c.attempt.detail = c.detail;
    return c;
}

QString reportLine(bool line, const Channel &c)
{
    // A sent channel shows only its outcome, even if it has a detail; a failed one adds the detail
    // in brackets.
    return channelName(line) + QStringLiteral(": ") + c.outcome + (c.sent ? QString() : QStringLiteral(" (%1)").arg(c.detail));
}
}

// Stored as the outcome of a sent attempt and looked up again by recentlySent: with a changed
// word, notices logged under the old one are no longer found.
QString sentWord() { return QStringLiteral("ส่งแล้ว"); }

QString quoted(const QString &docno)
{
    QString d = docno;
    // For example AB'1 becomes 'AB''1'.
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

std::optional<notice_log::Sent> recentlySent(DbConnection &zel, const QString &docno, int minutes)
{
    // Zero or fewer minutes turn the check off without asking the log.
    return minutes > 0 ? notice_log::lastSent(zel, docno, sentWord(), minutes) : std::nullopt;
}

namespace {
QString sentWhen(const notice_log::Sent &s)
{
    const QString ago = s.minutesAgo < 1 ? QStringLiteral("ไม่ถึงนาทีที่แล้ว") : QStringLiteral("%1 นาทีที่แล้ว").arg(s.minutesAgo);
    return QStringLiteral("เมื่อ %1 น. (%2) โดย %3").arg(s.at.toString(QStringLiteral("HH:mm")), ago, s.username);
}
}

QString repeatQuestion(const QString &docno, const notice_log::Sent &sent)
{
    // Both values go into one arg call, so a "%2" inside the docno would not be taken for a
    // placeholder.
    return QStringLiteral("PO %1 แจ้ง Kerrow ไปแล้ว%2\nแจ้ง Kerrow ซ้ำอีกครั้งหรือไม่").arg(docno, sentWhen(sent));
}

QString notRepeatedText(const QString &docno, const notice_log::Sent &sent)
{
    return QStringLiteral("ไม่ได้แจ้ง Kerrow ซ้ำ: PO %1 แจ้งไปแล้ว%2").arg(docno, sentWhen(sent));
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

Report sendAfterUpload(ChatNotifier &chat, DbConnection &zel, DbConnection &kr, const QString &docno)
{
    Report r;
    r.line = attempt(chat, zel, kr, docno, true, uploadLineText(docno));
    // Reached after a failed LINE send too, since attempt turns the failure into a Channel instead
    // of letting it out.
    r.slack = attempt(chat, zel, kr, docno, false, uploadSlackText(docno));
    r.text = QStringLiteral("แจ้ง Kerrow เรื่อง PO %1\n%2\n%3").arg(docno, reportLine(true, r.line), reportLine(false, r.slack));
    return r;
}

Channel sendAgain(ChatNotifier &chat, DbConnection &zel, DbConnection &kr, const QString &docno, bool line)
{
    return attempt(chat, zel, kr, docno, line, line ? resendLineText(docno) : resendSlackText(docno));
}

}  // namespace zel::po_notice
