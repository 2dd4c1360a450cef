#pragma once
// The ERP rows and exchange helpers the invoice upload tests share.
#include "support/TestDb.h"
#include "data/DBM.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace zel::test::lomar {

// Two Lomar accounts, a near-miss name and another customer, with invoices with and
// without lines, cancelled invoices and lines, quotes and backslashes, Thai, a time of
// day, fractions, a line whose own arcode differs from its invoice's, ERP nulls.
void fillErp();

// Rows of one exchange table ordered as written (by id), each field as text: numbers as
// their shortest form ("12.5"), dates "yyyy-mm-dd", NULL as "NULL". id itself is left out.
QList<QStringList> invoiceRows(const QString &arcode = {});  // empty: every account
QList<QStringList> lineRows(const QString &arcode = {});
QList<QStringList> allRows();  // both tables, for "nothing changed"

// The exchange rows of the first upload of "AR-L1".
QList<QStringList> expectedInvoicesL1();
QList<QStringList> expectedLinesL1();

// Empties both exchange tables and puts in rows of an earlier upload: stale ones of
// AR-L1 (and a line of its old invoice under another arcode) and some of AR-L2.
void seedExchange();
void clearTriggers();

// A data module whose profiles point at the test server: Zel at "zel", Dovel at "zel63".
struct Module {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TDBModule> db;
    explicit Module(ErpPath path = ErpPath::MySql);
    ~Module();
};

}  // namespace zel::test::lomar
