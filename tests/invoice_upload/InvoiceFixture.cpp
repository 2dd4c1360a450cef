/*
 * Puts known invoices and lines into the source tables, puts older rows into the two vozuzudiru
 * tables, and reads the latter back as plain strings for comparing with the expected lists. Those
 * lists are literals worked out from the fillErp rows, so a change to either needs the other
 * changed too. Each cell read back goes through field(), which fixes how nulls, numbers and dates
 * are spelled. Module adds a temporary folder of settings and a TDBModule that has read them.
 */
#include "InvoiceFixture.h"

#include "support/ErpKit.h"
#include "support/TestDb.h"

#include <QFile>
#include <QStandardPaths>
#include <stdexcept>

namespace zel::test::lomar {

namespace {
const QString Erp = QStringLiteral("zel63");

void invoice(const QString &docno, const char *when, const QString &arcode, const QVariant &desc,
             const QVariant &total, int roworder, int cancel = 0)
{
    erp::insert(Erp, "BCARINVOICE", {{"ROWORDER", roworder}, {"DocNo", docno}, {"DocDate", QString::fromLatin1(when)}, {"ArCode", arcode}, {"MyDescription", desc}, {"TotalAmount", total}, {"IsCancel", cancel}});
}

// The date is a QVariant here, unlike in invoice(), so that a line can be stored with none, as
// N-01 is.
void line(const QString &docno, const QVariant &when, const QVariant &arcode, const QVariant &itemcode,
          const QVariant &itemname, const QVariant &qty, const QVariant &price, const QVariant &discount,
          const QVariant &amount, int roworder, int cancel = 0)
{
    erp::insert(Erp, "BCARINVOICESUB", {{"ROWORDER", roworder}, {"DocNo", docno}, {"DocDate", when}, {"ArCode", arcode}, {"ItemCode", itemcode}, {"ItemName", itemname}, {"Qty", qty}, {"Price", price}, {"DiscountAmount", discount}, {"Amount", amount}, {"IsCancel", cancel}});
}

QString field(const QVariant &v)
{
    // Null has to be tested first: toString() of a null value is empty, and a NULL discount would
    // then look the same as empty text.
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Double:
    // Fifteen digits keep 1234567.8912 as it is, where the default six would give 1.23457e+06; 'g'
    // also drops trailing zeros, so 50.0 reads "50".
    case QMetaType::Float: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default: return v.toString();
    }
}

QList<QStringList> rows(const QString &sql, const QString &arcode)
{
    // The sql text must hold one %1 for the condition. An empty arcode selects every row; any
    // other is bound as a value and not written into the text.
    const ResultTable t = query(sql.arg(arcode.isEmpty() ? QStringLiteral("1 = 1") : QStringLiteral("arcode = :a")),
                                {{QStringLiteral("a"), arcode}});
    QList<QStringList> out;
    for (const auto &r : t.rows) {
        QStringList s;
        for (const QVariant &v : r)
            s << field(v);
        out << s;
    }
    return out;
}
}  // namespace

void fillErp()
{
    erp::clear(Erp, {"BCAR", "BCARINVOICE", "BCARINVOICESUB"});
    // Accounts: two of Lomar's, names that only nearly match, another customer.
    erp::insert(Erp, "BCAR", {{"roworder", 10}, {"Code", "AR-L1"}, {"Name1", "บริษัท Lomarก่อสร้าง จำกัด"}});
    // Only the space inside this name sets it apart from the text that AR-L1 and AR-L2 share.
    erp::insert(Erp, "BCAR", {{"roworder", 20}, {"Code", "AR-NM1"}, {"Name1", "Lomar ก่อสร้าง"}});
    erp::insert(Erp, "BCAR", {{"roworder", 30}, {"Code", "AR-L2"}, {"Name1", "Lomarก่อสร้าง สาขา 2"}});
    erp::insert(Erp, "BCAR", {{"roworder", 25}, {"Code", "AR-NM2"}, {"Name1", "Lomarวัสดุก่อสร้าง"}});
    erp::insert(Erp, "BCAR", {{"roworder", 40}, {"Code", "AR-Z"}, {"Name1", "ร้านอื่น"}});
    // Inserted last but with the lowest roworder, so insertion order and roworder disagree. No
    // invoice below belongs to it.
    erp::insert(Erp, "BCAR", {{"roworder", 5}, {"Code", "AR-L0"}, {"Name1", "Lomarก่อสร้าง (เลิกใช้)"}});

    // AR-L1, newest first: IV-003 (no line), IV-002 (two lines on one date), IV-001.
    invoice("IV-001", "2026-03-10 14:35:20.250", "AR-L1", QStringLiteral("ท่อ 'PVC' 4\" C:\\งาน\\บ้าน"), 12.5, 501);
    invoice("IV-002", "2026-03-11 00:00:00", "AR-L1", QVariant(), 1234567.8912, 502);
    // Rounded to whole seconds this time would fall on the 13th; the expected date is the 12th.
    invoice("IV-003", "2026-03-12 23:59:59.997", "AR-L1", QStringLiteral("ไม่มีรายการ"), 0, 503);
    // Cancelled here while its line X-01 is not, yet neither is in the expected lists: the line
    // has to go because of its invoice.
    invoice("IV-009", "2026-03-13 08:00:00", "AR-L1", QStringLiteral("ยกเลิกแล้ว"), 99, 509, 1);
    invoice("IV-101", "2026-03-09 10:00:00", "AR-L2", QStringLiteral("สาขา 2"), 50, 601);
    invoice("IV-201", "2026-03-09 10:00:00", "AR-Z", QStringLiteral("ลูกค้าอื่น"), 70, 701);

    line("IV-001", "2026-03-10 14:35:20.250", "AR-L1", "P-01", QStringLiteral("ข้อต่อ 'L' \\ 90°"), 1.5, 12.5, 0.25, 18.5, 9001);
    line("IV-001", "2026-03-10 14:35:20.250", "AR-L1", "P-02", QStringLiteral("ยกเลิกบรรทัด"), 1, 1, 0, 1, 9002, 1);
    // Another arcode than its invoice's, but still expected under IV-001: lines belong by DocNo.
    line("IV-001", "2026-03-10 14:35:20.250", "AR-OTHER", "P-03", QStringLiteral("รหัสลูกหนี้อื่น"), 2, 3.3333, 0, 6.6666, 9003);
    // Inserted before S-02 but with the higher roworder, 9005 against 9004; the expected list has
    // S-02 first.
    line("IV-002", "2026-03-11 00:00:00", "AR-L1", QVariant(), QVariant(), 3, 100, QVariant(), 300, 9005);
    line("IV-002", "2026-03-11 00:00:00", "AR-L1", "S-02", QStringLiteral("บริการ"), 1, 0.1, 0, 0.1, 9004);
    line("IV-002", QVariant(), "AR-L1", "N-01", QStringLiteral("ไม่มีวันที่"), 1, 1, 0, 1, 9006);
    line("IV-009", "2026-03-13 08:00:00", "AR-L1", "X-01", QStringLiteral("ของใบที่ยกเลิก"), 1, 99, 0, 99, 9009);
    line("IV-101", "2026-03-09 10:00:00", "AR-L2", "Q-01", QStringLiteral("สาขา"), 5, 10, 0, 50, 9101);
    line("IV-201", "2026-03-09 10:00:00", "AR-Z", "Z-01", QStringLiteral("อื่น"), 7, 10, 0, 70, 9201);
}

QList<QStringList> invoiceRows(const QString &arcode)
{
    // Adding 0e0 makes the total a floating-point value, so field() formats it as a number
    // whatever the column's decimals.
    return rows(QStringLiteral("SELECT docno, docdate, arcode, description, (totalamount + 0e0), roworder "
                               "FROM vozuzudiru.ap_invoioce_detail WHERE %1 ORDER BY id"),
                arcode);
}

QList<QStringList> lineRows(const QString &arcode)
{
    // The condition looks at the line's own arcode, so asking for AR-L1 leaves out P-03, which
    // expectedLinesL1() does list under AR-OTHER.
    return rows(QStringLiteral("SELECT docno, docdate, arcode, itemcode, itemname, (qty + 0e0), (price + 0e0), "
                               "(discount + 0e0), (amount + 0e0), roworder "
                               "FROM vozuzudiru.ap_invoioce_detailsub WHERE %1 ORDER BY id"),
                arcode);
}

// The one-cell row marks where the invoices end; real rows have six or ten cells.
QList<QStringList> allRows() { return invoiceRows() + QList<QStringList>{{"--"}} + lineRows(); }

QList<QStringList> expectedInvoicesL1()
{
    return {
        {"IV-003", "2026-03-12", "AR-L1", "ไม่มีรายการ", "0", "503"},
        {"IV-002", "2026-03-11", "AR-L1", "", "1234567.8912", "502"},
        {"IV-001", "2026-03-10", "AR-L1", "ท่อ 'PVC' 4\" C:\\งาน\\บ้าน", "12.5", "501"},
    };
}

QList<QStringList> expectedLinesL1()
{
    // Null item texts are expected as empty strings, while a null date or discount stays NULL. The
    // undated line comes last within its invoice.
    return {
        {"IV-002", "2026-03-11", "AR-L1", "S-02", "บริการ", "1", "0.1", "0", "0.1", "9004"},
        {"IV-002", "2026-03-11", "AR-L1", "", "", "3", "100", "NULL", "300", "9005"},
        {"IV-002", "NULL", "AR-L1", "N-01", "ไม่มีวันที่", "1", "1", "0", "1", "9006"},
        {"IV-001", "2026-03-10", "AR-L1", "P-01", "ข้อต่อ 'L' \\ 90°", "1.5", "12.5", "0.25", "18.5", "9001"},
        {"IV-001", "2026-03-10", "AR-OTHER", "P-03", "รหัสลูกหนี้อื่น", "2", "3.3333", "0", "6.6666", "9003"},
    };
}

void seedExchange()
{
    exec(QStringLiteral("DELETE FROM vozuzudiru.ap_invoioce_detail"));
    exec(QStringLiteral("DELETE FROM vozuzudiru.ap_invoioce_detailsub"));
    exec(QStringLiteral("INSERT INTO vozuzudiru.ap_invoioce_detail (docno, docdate, arcode, description, totalamount, roworder) "
                        "VALUES ('IV-OLD', '2025-12-01', 'AR-L1', 'เก่า', 1, 400), ('IV-101', '2026-03-09', 'AR-L2', 'สาขา 2', 50, 601)"));
    // IV-OLD is not among the fillErp invoices. Its line O-2 has arcode AR-OTHER, so a delete by
    // AR-L1 on the lines alone would miss it. The IV-101 rows match what fillErp gives AR-L2.
    exec(QStringLiteral("INSERT INTO vozuzudiru.ap_invoioce_detailsub (docno, docdate, arcode, itemcode, itemname, qty, price, discount, amount, roworder) "
                        "VALUES ('IV-OLD', '2025-12-01', 'AR-L1', 'O-1', 'เก่า', 1, 1, 0, 1, 8001), "
                        "('IV-OLD', '2025-12-01', 'AR-OTHER', 'O-2', 'เก่า อื่น', 1, 1, 0, 1, 8002), "
                        "('IV-101', '2026-03-09', 'AR-L2', 'Q-01', 'สาขา', 5, 10, 0, 50, 9101)"));
}

void clearTriggers() { execText(QStringLiteral("DROP TRIGGER IF EXISTS vozuzudiru.zel_test_fail")); }

Module::Module(ErpPath path) : dir(std::make_unique<QTemporaryDir>())
{
    // This switch is for the whole process and stays on after the Module is gone.
    QStandardPaths::setTestModeEnabled(true);
    const auto s = testServer();
    writePlainProfile(dir->filePath("Zel.ini"), s.host, "zel", s.user, s.password, QString::number(s.port));
    writePlainProfile(dir->filePath("Dovel.ini"), s.host, "zel63", s.user, s.password, QString::number(s.port));
    writePlainProfile(dir->filePath("Tarnbeck.ini"), s.host, "tarnbeck63", s.user, s.password, QString::number(s.port));
    QFile settings(dir->filePath("Settings.ini"));
    if (!settings.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write Settings.ini");
    settings.write("[ZEL]\nERP_PROVIDER=" + providerName(providerOf(path)).toUtf8() + "\n");
    // Closing writes out the buffered text; otherwise the file could still be empty when TDBModule
    // reads the folder.
    settings.close();
    db = std::make_unique<TDBModule>(dir->path());
    db->Read_INIFile();
    db->Read_DovelINIFile();
    db->Read_TarnbeckINIFile();
}

Module::~Module() = default;

}  // namespace zel::test::lomar
