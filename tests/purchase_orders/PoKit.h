#pragma once
// Kerrow's purchase orders in the ERP stand-in and what the exchange tables hold,
// for the purchase-order tests.
#include "support/ErpKit.h"

#include <QStringList>

namespace zel::test::po {

extern const QString kErp;     // "zel63"
extern const QString kKerrow;  // "10-KR-0001"

// A header of BCPurchaseOrder; the given columns override the defaults (Kerrow, live,
// 2026-03-10 09:30, Thai description). Gives its roworder.
int header(const QString &docno, const erp::Row &overrides = {});
// A line of BCPurchaseOrderSub of docno (Kerrow, live). Gives its roworder.
int line(const QString &docno, const QString &itemcode, double qty, double price, const erp::Row &overrides = {});

// Empties the ERP's purchase orders and the exchange's purchase and sale orders.
void clearAll();

// The exchange rows as text, one row a line, in key order; id and zel_update left out
// (zel_update only said to be set): what two ways of uploading must leave alike.
QStringList headerRows();
QStringList lineRows();

}  // namespace zel::test::po
