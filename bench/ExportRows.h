/*
 * Derives each row by arithmetic on its number alone, with no clock or random source, so row r is
 * the same in every run and writers can be compared on equal input. Captions and row values are
 * separate lists matched only by position: a column moved in one must move in the other.
 */
#pragma once
// The rows both export benchmarks write: per row 5 Thai texts (code, name, unit, store, note)
// and 5 numbers (quantity, price, amount, a signed balance, a sequence number).
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zel::bench {

inline const QStringList &exportCaptions()
{
    static const QStringList c = {QStringLiteral("รหัสสินค้า"), QStringLiteral("ชื่อสินค้า"), QStringLiteral("หน่วย"),
                                  QStringLiteral("คลัง"), QStringLiteral("หมายเหตุ"), QStringLiteral("จำนวน"),
                                  QStringLiteral("ราคา"), QStringLiteral("ยอดเงิน"), QStringLiteral("คงเหลือ"),
                                  QStringLiteral("ลำดับ")};
    return c;
}

// Row r; repeating draws every text from 1,000 values.
inline QList<QVariant> exportRow(int r, bool repeating = false)
{
    static const QStringList goods = {QStringLiteral("เครื่องมือช่าง"), QStringLiteral("น้ำมันเครื่อง"),
                                      QStringLiteral("โต๊ะไม้สัก"), QStringLiteral("ไม้แขวนเสื้อ"),
                                      QStringLiteral("แก้วน้ำใส"), QStringLiteral("ใบเลื่อยวงเดือน")};
    static const QStringList units = {QStringLiteral("ชิ้น"), QStringLiteral("กล่อง"), QStringLiteral("โหล"),
                                      QStringLiteral("ลิตร")};
    static const QStringList stores = {QStringLiteral("คลังสินค้าหลัก"), QStringLiteral("คลังสาขาเชียงใหม่"),
                                       QStringLiteral("คลังสาขาขอนแก่น")};
    // For r from 0 up, qty stays within 1 to 500 and price within 0.25 to 1000.24; row 100 has 201
    // and 37.25. r * 37 must fit an int, which holds up to r = 58,040,098.
    const double qty = (r * 7) % 500 + 1;
    const double price = ((r * 37) % 100000) / 100.0 + 0.25;
    const int t = repeating ? r % 1000 : r;
    // With repeating, row 1234 has the code 10-KR-000234, without it 10-KR-001234. The balance is
    // r / 3, negative unless 3 divides r.
    return {QStringLiteral("10-KR-%1").arg(t, 6, 10, QLatin1Char('0')),
            QStringLiteral("%1 รุ่น %2").arg(goods[r % goods.size()]).arg(r % 997),
            units[r % units.size()],
            stores[r % stores.size()],
            QStringLiteral("ใบรับสินค้าเลขที่ RR%1/2567").arg(t),
            qty, price, qty * price, (r % 3 ? -1.0 : 1.0) * r / 3.0, double(r)};
}

}  // namespace zel::bench
