#pragma once
#include "data/ResultTable.h"
#include "purchase_orders/ErpCompare.h"

#include <QString>

namespace zel {

// Where an uploaded order stands with Kerrow, as the list shows it in "สถานะ".
namespace po_state {

inline const QString waiting = QStringLiteral("รอ SO");
inline const QString answered = QStringLiteral("ตอบแล้ว");
inline const QString late = QStringLiteral("เกินกำหนด");
inline const QString changed = QStringLiteral("แก้ไขใน ERP");
inline const QString cancelled = QStringLiteral("ยกเลิกใน ERP");
inline const QString newlyAnswered = QStringLiteral("ตอบแล้ว (ใหม่)");

// The columns added to the list's rows: state ("สถานะ"), waited ("รอมา"), flagged (1 where
// the row must stand out: late, changed or cancelled in the ERP).
inline const QString stateField = QStringLiteral("state");
inline const QString waitedField = QStringLiteral("waited");
inline const QString flaggedField = QStringLiteral("flagged");

// Kerrow has answered once kr_saleorder holds a number.
inline bool isAnswered(const QString &krSaleOrder) { return !krSaleOrder.trimmed().isEmpty(); }

// "5 ชม.", "2 วัน 3 ชม.", "40 นาที" for less than an hour.
QString waitedText(qint64 minutes);

// The state of one order: answered once kr_saleorder holds a number; late when it has waited
// longer than answerHours (minutes by the server's clock, negative or unknown never late);
// what the ERP comparison found stands above both.
QString of(const QString &krSaleOrder, const QVariant &waitedMinutes, int answerHours, ErpCheck::Verdict verdict);

// The list's rows (with the server's waited_min) with the three columns added.
ResultTable withStates(const ResultTable &list, int answerHours, const ErpChecks &checks);

} // namespace po_state
} // namespace zel
