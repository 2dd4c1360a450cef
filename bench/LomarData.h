/*
 * Clears the benchmark account's rows and builds them again, so that a repeated call does not pile
 * them up. The lines are selected from the stored invoices, so they must be inserted after them.
 * MariaDB's seq_1_to_N tables supply the numbers, which keeps the rows from travelling from the
 * client.
 */
#pragma once
// Lomar's invoices of one account in the ERP stand-in, for the upload benchmarks.
#include "data/DbConnection.h"

namespace zel::bench::lomar {

inline const QString Account = QStringLiteral("AR-BENCH");

// The ERP rows, made on the server itself from a number sequence.
inline void makeData(DbConnection &admin, int invoices, int linesEach)
{
    // Lines are found by the BV- prefix that the invoice insert below gives each DocNo, so the two
    // must change together.
    admin.execute(QStringLiteral("DELETE FROM zel63.BCARINVOICESUB WHERE DocNo LIKE 'BV-%'"));
    admin.execute(QStringLiteral("DELETE FROM zel63.BCARINVOICE WHERE ArCode = :a"), {{"a", Account}});
    admin.execute(QStringLiteral("DELETE FROM zel63.BCAR WHERE Code = :a"), {{"a", Account}});
    admin.execute(QStringLiteral("INSERT INTO zel63.BCAR (Code, Name1) VALUES (:a, 'บริษัท Lomarก่อสร้าง (ทดสอบความเร็ว)')"),
                  {{"a", Account}});
    // Sequence 366 becomes BV-000366, dated 2 January 2026, with 3751.50. LPAD cuts longer numbers
    // to six characters, so DocNo is distinct only up to 999,999 invoices.
    admin.execute(QStringLiteral(
                      "INSERT INTO zel63.BCARINVOICE (DocNo, DocDate, ArCode, MyDescription, TotalAmount, IsCancel) "
                      "SELECT CONCAT('BV-', LPAD(seq, 6, '0')), TIMESTAMP('2026-01-01 09:30:00') + INTERVAL (seq % 365) DAY, :a, "
                      "CONCAT('ใบแจ้งหนี้ค่าวัสดุก่อสร้าง งวดที่ ', seq, ' \\'โครงการ\\' C:\\\\งาน'), seq * 10.25, 0 FROM zel63.seq_1_to_%1")
                      .arg(invoices),
                  {{"a", Account}});
    // H and L are joined without a condition, so each invoice gets linesEach lines; the first is
    // 1.5 * 125.75 - 0.25 = 188.375.
    admin.execute(QStringLiteral(
                      "INSERT INTO zel63.BCARINVOICESUB (DocNo, DocDate, ArCode, ItemCode, ItemName, Qty, Price, DiscountAmount, Amount, IsCancel) "
                      "SELECT H.DocNo, H.DocDate, H.ArCode, CONCAT('ITEM-', LPAD(L.seq, 4, '0')), CONCAT('ปูนซีเมนต์ผสม ตราช้าง ขนาด 50 กก. รายการที่ ', L.seq), "
                      "L.seq + 0.5, 125.75, 0.25, (L.seq + 0.5) * 125.75 - 0.25, 0 "
                      "FROM zel63.BCARINVOICE H JOIN zel63.seq_1_to_%1 L WHERE H.ArCode = :a")
                      .arg(linesEach),
                  {{"a", Account}});
}

}  // namespace zel::bench::lomar
