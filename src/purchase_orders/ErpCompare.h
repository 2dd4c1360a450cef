#pragma once
#include "data/ResultTable.h"

#include <QHash>
#include <QList>
#include <QString>

namespace zel {

// What differs between an uploaded order and the same order in the ERP now.
struct ErpDifference {
    QString line;      // the line's item code and row, or the header's part
    QString erp;       // as the ERP has it; empty where the ERP has nothing
    QString exchange;  // as Kerrow was sent it; empty where nothing was sent
    QString what;      // what differs, in words
};

struct ErpCheck {
    enum class Verdict {
        Same,
        Changed,
        Cancelled,
        Missing
    };
    Verdict verdict = Verdict::Same;
    QList<ErpDifference> differences;
    // An order that may be uploaded again: it still stands, uncancelled, in the ERP.
    bool uploadable() const { return verdict == Verdict::Same || verdict == Verdict::Changed; }
};

// By document number.
using ErpChecks = QHash<QString, ErpCheck>;

// Compares each listed header (docno, netamount) and its uploaded lines (docno, roworder,
// itemcode, qty, amount) with the ERP's rows of the same orders (DocNO, NetAmount, IsCancel
// and its uncancelled lines roworder, ItemCode, Qty, Amount; a header without lines once with
// an empty roworder). Lines are matched by their ERP row number, as the upload keys them.
ErpChecks compareWithErp(const ResultTable &headers, const ResultTable &lines, const ResultTable &erp);

// One order's differences as rows for a grid: line, erp, exchange, what.
ResultTable differencesTable(const ErpCheck &check);

}  // namespace zel
