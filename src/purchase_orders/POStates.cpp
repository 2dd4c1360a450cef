/*
 * Decides where each order stands and adds that to the list's rows. For every row withStates looks
 * up the two comparison results by docno, lets of choose the state, and appends the word, the
 * waiting time, the flag, the due date and the state code. An ERP finding ranks first, then the
 * answer, then the time waited. Nothing is remembered between calls.
 */
#include "purchase_orders/POStates.h"

namespace zel::po_state {

QString waitedText(qint64 minutes)
{
    // Negative minutes show as 0. Parts of an hour are dropped: 59 stays in minutes, 60 and 119
    // both give 1 hour.
    if (minutes < 60)
        return QStringLiteral("%1 นาที").arg(qMax<qint64>(minutes, 0));
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QStringLiteral("%1 ชม.").arg(hours);
    // 3,060 minutes are 51 hours, shown as 2 days 3 hours; 2,880 are exactly 48 and show the days
    // alone.
    const qint64 h = hours % 24;
    const QString days = QStringLiteral("%1 วัน").arg(hours / 24);
    return h ? days + QStringLiteral(" %1 ชม.").arg(h) : days;
}

QString word(State state)
{
    switch (state) {
    case State::Waiting: return QStringLiteral("รอ SO");
    case State::Answered: return QStringLiteral("ตอบแล้ว");
    case State::Matching: return QStringLiteral("ตอบตรง");
    case State::Differing: return QStringLiteral("ตอบไม่ตรง");
    case State::Late: return QStringLiteral("เกินกำหนด");
    case State::Changed: return QStringLiteral("แก้ไขใน ERP");
    case State::Cancelled: return QStringLiteral("ยกเลิกใน ERP");
    case State::Missing: return QStringLiteral("ไม่มีใน ERP");
    }
    return {};
}

QString newly(State state) { return word(state) + QStringLiteral(" (ใหม่)"); }

bool isAnswer(State state) { return state == State::Answered || state == State::Matching || state == State::Differing; }

// Names the three quiet states, so a state added to the enum stands out unless it is listed here.
bool standsOut(State state) { return state != State::Waiting && state != State::Answered && state != State::Matching; }

State of(const QString &krSaleOrder, const QVariant &waitedMinutes, int answerHours, ErpCheck::Verdict verdict,
         const AnswerCheck *answer)
{
    // Comes before the answer: an order cancelled in the ERP shows as cancelled even when Kerrow
    // has sent a sale order for it.
    switch (verdict) {
    case ErpCheck::Verdict::Cancelled: return State::Cancelled;
    case ErpCheck::Verdict::Changed: return State::Changed;
    case ErpCheck::Verdict::Missing: return State::Missing;
    case ErpCheck::Verdict::Same: break;
    }
    if (isAnswered(krSaleOrder)) {
        if (!answer)
            return State::Answered;
        return answer->verdict == AnswerCheck::Verdict::Same ? State::Matching : State::Differing;
    }
    bool known = false;
    const qint64 minutes = waitedMinutes.toLongLong(&known);
    // The limit itself is not late: with 24 answer hours, 1,440 minutes are still Waiting and
    // 1,441 are Late. The product is made in 64 bits so that a large setting cannot overflow an
    // int.
    return known && !waitedMinutes.isNull() && minutes > qint64(answerHours) * 60 ? State::Late : State::Waiting;
}

ResultTable withStates(const ResultTable &list, int answerHours, const ErpChecks &checks, const AnswerChecks *answers)
{
    ResultTable t = list;
    for (const QString &name : {stateField, waitedField})
        t.columns.append({name, QMetaType(QMetaType::QString)});
    t.columns.append({flaggedField, QMetaType(QMetaType::Int)});
    t.columns.append({dueField, QMetaType(QMetaType::QDate)});
    t.columns.append({stateCodeField, QMetaType(QMetaType::Int)});
    // Where reach is filled, it grows with the columns: the 5 must match the number of columns
    // appended above.
    if (!t.reach.isEmpty())
        for (int i = 0; i < 5; ++i)
            t.reach.append(NumberReach{});
    // A missing column gives an index below 0. Its value then counts as empty: not answered, or
    // waiting for an unknown time.
    const int so = list.columnIndex(QStringLiteral("kr_saleorder"));
    const int waited = list.columnIndex(QStringLiteral("waited_min"));
    const int docno = list.columnIndex(QStringLiteral("docno"));
    ResultRows rows;
    rows.reserve(list.rows.size());
    for (QList<QVariant> row : list.rows) {
        const QString answer = so < 0 ? QString() : row.at(so).toString();
        const QVariant minutes = waited < 0 ? QVariant() : row.at(waited);
        const QString number = docno < 0 ? QString() : row.at(docno).toString();
        const auto check = checks.constFind(number);
        const auto replyAt = answers ? answers->constFind(number) : AnswerChecks::const_iterator();
        // Without answers the iterator is only default-constructed, so the pointer is tested
        // before the iterator is compared or dereferenced.
        const AnswerCheck *reply = answers && replyAt != answers->cend() ? &*replyAt : nullptr;
        // An order without a check counts as Same, so after a failed ERP comparison the state
        // rests on the answer and the wait alone.
        const State state = of(answer, minutes, answerHours,
                               check == checks.cend() ? ErpCheck::Verdict::Same : check->verdict, reply);
        const bool open = !isAnswered(answer);
        // The values must follow the order in which the columns were appended. Only an open order
        // shows a waiting time.
        row << word(state) << (open && !minutes.isNull() ? waitedText(minutes.toLongLong()) : QString())
            << int(standsOut(state))
            << (reply && reply->dueDate.isValid() ? QVariant(reply->dueDate) : QVariant(QMetaType(QMetaType::QDate)))
            << int(state);
        rows.append(row);
    }
    t.rows = std::move(rows);
    return t;
}

}  // namespace zel::po_state
