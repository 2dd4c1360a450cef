#pragma once
#include "data/ResultTable.h"
#include "purchase_orders/AnswerCompare.h"
#include "purchase_orders/ErpCompare.h"

#include <QString>

namespace zel {

// Where an uploaded order stands with Kerrow, as the list shows it in "สถานะ".
namespace po_state {

enum class State {
    Waiting,
    Answered,
    Matching,
    Differing,
    Late,
    Changed,
    Cancelled,
    Missing,
};
// What the list shows for it: "รอ SO", "ตอบแล้ว" (the answer not compared), "ตอบตรง" (every
// line as ordered), "ตอบไม่ตรง", "เกินกำหนด", "แก้ไขใน ERP", "ยกเลิกใน ERP", "ไม่มีใน ERP".
QString word(State state);
// An answer that came since the last look, until its row is selected: "ตอบตรง (ใหม่)".
QString newly(State state);
// Answered, compared or not.
bool isAnswer(State state);
// Late, changed, cancelled or gone in the ERP, answered otherwise than ordered.
bool standsOut(State state);

// The columns added to the list's rows: state ("สถานะ", its word), waited ("รอมา"), flagged
// (1 where the row stands out), the sale order's promised date ("กำหนดส่ง") and the state
// itself (stateCode, as an int; not shown).
inline const QString stateField = QStringLiteral("state");
inline const QString waitedField = QStringLiteral("waited");
inline const QString flaggedField = QStringLiteral("flagged");
inline const QString dueField = QStringLiteral("duedate");
inline const QString stateCodeField = QStringLiteral("state_code");

// Kerrow has answered once kr_saleorder holds a number.
inline bool isAnswered(const QString &krSaleOrder) { return !krSaleOrder.trimmed().isEmpty(); }

// "5 ชม.", "2 วัน 3 ชม.", "40 นาที" for less than an hour.
QString waitedText(qint64 minutes);

// The state of one order: answered once kr_saleorder holds a number, as ordered or not by the
// comparison with its sale order (answer; null: not compared); late when it has waited
// longer than answerHours (minutes by the server's clock, negative or unknown never late);
// what the ERP comparison found stands above all of them.
State of(const QString &krSaleOrder, const QVariant &waitedMinutes, int answerHours, ErpCheck::Verdict verdict,
         const AnswerCheck *answer = nullptr);

// The list's rows (with the server's waited_min) with the five columns added; answers null:
// the answers were not compared.
ResultTable withStates(const ResultTable &list, int answerHours, const ErpChecks &checks,
                       const AnswerChecks *answers = nullptr);

}  // namespace po_state
}  // namespace zel
