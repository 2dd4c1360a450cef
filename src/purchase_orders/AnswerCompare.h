#pragma once
#include "data/ResultTable.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace zel {

// One line of an order beside Kerrow's answer: the ordered line, the answered one, or both.
struct AnswerLine {
    QString itemcode, itemname;
    bool ordered = false, answered = false;
    double orderedQty = 0, orderedPrice = 0, orderedAmount = 0;
    double answeredQty = 0, answeredPrice = 0, answeredAmount = 0;
    QString what;  // "ตรง", "จำนวนต่าง", "ราคาต่าง", "มูลค่าต่าง", "ไม่มีใน SO", "Kerrow เพิ่ม"
    bool differs() const;
};

// What Kerrow's sale order says to one uploaded order.
struct AnswerCheck {
    enum class Verdict {
        Same,         // every line as ordered, the same net amount
        Differs,      // any line or the net amount differs
        NoSaleOrder,  // the number Kerrow gave names no sale order
    };
    Verdict verdict = Verdict::Same;
    QString saleOrder;
    QDate dueDate;  // the sale order's duedate; null without a sale order
    double orderedNet = 0, answeredNet = 0;
    bool netDiffers = false;
    QList<AnswerLine> lines;
};

// By purchase-order number, for the orders with a sale-order number only.
using AnswerChecks = QHash<QString, AnswerCheck>;

namespace answer_words {
inline const QString same = QStringLiteral("ตรง");
inline const QString quantity = QStringLiteral("จำนวนต่าง");
inline const QString price = QStringLiteral("ราคาต่าง");
inline const QString amount = QStringLiteral("มูลค่าต่าง");
inline const QString missing = QStringLiteral("ไม่มีใน SO");
inline const QString added = QStringLiteral("Kerrow เพิ่ม");
inline const QString net = QStringLiteral("ยอดสุทธิต่าง");
}  // namespace answer_words

// Compares each header with a sale-order number (docno, netamount, kr_saleorder) and its
// uploaded lines (docno, roworder, itemcode, itemname, qty, price, amount) with the sale
// orders' rows (docno, duedate, netamount and its lines roworder, itemcode, itemname, qty,
// price, amount; a sale order without lines once, with an empty roworder).
// Lines pair by item code (blanks and case aside). Among several lines of one item, those
// alike in quantity, price and amount pair first, each side in its order of rows (roworder);
// the rest then pair in that order, and what is left was not answered or was added.
// Quantities and prices compare at four decimals, amounts at two.
AnswerChecks compareAnswers(const ResultTable &headers, const ResultTable &lines, const ResultTable &saleOrders);

// One order's lines for a grid: itemcode, itemname, the ordered and answered qty, price and
// amount (empty where a side has no line), what, hint (the item, and both sides' values in full) and
// differs (1 where the line differs); last the net amounts as a line of their own.
ResultTable answerTable(const AnswerCheck &check);

}  // namespace zel
