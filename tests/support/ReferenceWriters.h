#pragma once
// The slow ways of the two uploads, one statement per row, that the tests and benchmarks
// compare the program's ways with: both must leave the same rows.
#include "invoice_upload/LomarSO.h"
#include "purchase_orders/POUpload.h"

namespace zel::test {

// A purchase order's lines: the program's multi-row statements, or one statement per line.
enum class LineWay {
    MultiRow,
    PerLine
};
LineWriter perLineWriter();
LineWriter lineWriter(LineWay way, qint64 packetLimit = 0);

// Lomar's invoices: the program's batched way, or one detail query per invoice and one
// statement per exchange row.
enum class InvoiceWay {
    Batched,
    PerRow
};
LomarSO::Writer perRowWriter();
LomarSO::Writer invoiceWriter(InvoiceWay way);

}  // namespace zel::test
