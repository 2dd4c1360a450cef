/*
 * Builds the MySQL scratch database that the frame tests read and hands out the connection to it.
 * loadFrameFixture() drops and refills three tables with fixed rows, naming the database in front
 * of each table, so it does not depend on a current one. frameQuery() selects through the one
 * connection that frameConnection() sets up on first use and keeps for the rest of the program, so
 * the fixture has to be loaded before a query names its tables.
 */
#include "frame/FrameFixture.h"

#include "support/TestDb.h"

#include <memory>

namespace zel::test {

void loadFrameFixture()
{
    exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS frame_test CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"));
    // Dropping first makes the load repeatable: the tables are created without IF NOT EXISTS and
    // filled with fixed primary keys.
    exec(QStringLiteral("DROP TABLE IF EXISTS frame_test.items, frame_test.docs, frame_test.doc_lines"));
    exec(QStringLiteral(
        "CREATE TABLE frame_test.items (id INT PRIMARY KEY, code VARCHAR(20) NOT NULL, name VARCHAR(100) NOT NULL,"
        " cat VARCHAR(50) NOT NULL, region VARCHAR(20) NOT NULL, amount DECIMAL(15,3) NULL, qty INT NOT NULL,"
        " day DATE NOT NULL) CHARACTER SET utf8mb4"));
    // Thai names with leading vowels and tone marks, codes that look like numbers.
    exec(QStringLiteral(
        "INSERT INTO frame_test.items VALUES"
        " (1, '0012', 'ข้าวสาร', 'อาหาร', 'North', 1500.000, 3, '2026-01-03'),"
        " (2, '05/05259', 'เกลือ', 'เครื่องปรุง', 'South', -20.500, 12, '2026-01-01'),"
        " (3, '0003', 'กะทิ', 'อาหาร', 'South', 1234567.891, 1, '2026-02-01'),"
        " (4, '10', 'น้ำดื่ม', 'เครื่องดื่ม', 'North', 0.125, 48, '2025-12-31'),"
        " (5, '9', 'นำเข้า', 'อาหาร', 'North', 100.000, 7, '2026-01-02'),"
        " (6, '0100', 'ไข่ไก่', 'เครื่องปรุง', 'North', NULL, 30, '2026-01-05')"));

    exec(QStringLiteral(
        "CREATE TABLE frame_test.docs (docno VARCHAR(20) PRIMARY KEY, docdate DATETIME NOT NULL,"
        " arcode VARCHAR(20) NOT NULL, arname VARCHAR(100) NOT NULL, qty INT NOT NULL,"
        " totalamount DECIMAL(15,2) NULL, netamount DECIMAL(15,2) NOT NULL) CHARACTER SET utf8mb4"));
    // The times probe the edges of a date range: for 10 to 12 March, read up to but not including
    // midnight of the 13th, DP6901-003 at 23:59:59 is inside and DP6901-004 at 00:00:00 is
    // outside.
    exec(QStringLiteral(
        "INSERT INTO frame_test.docs VALUES"
        " ('DP6901-001', '2026-03-10 00:00:00', '0012', 'บริษัท ข้าวทอง จำกัด', 5, 1500.00, 1400.00),"
        " ('DP6901-002', '2026-03-11 09:30:00', '05/05259', 'ร้านเกลือทะเล', 2, -20.50, -20.50),"
        " ('DP6901-003', '2026-03-12 23:59:59', '0003', 'กะทิสด', 12, 1234567.89, 1234000.00),"
        " ('DP6901-004', '2026-03-13 00:00:00', '0100', 'นอกช่วง', 1, 99.00, 99.00),"
        " ('DP6901-005', '2026-03-11 10:00:00', '0012', 'บริษัท ข้าวทอง จำกัด', 1, NULL, 0.00)"));
    exec(QStringLiteral(
        "CREATE TABLE frame_test.doc_lines (id INT PRIMARY KEY, docno VARCHAR(20) NOT NULL, itemname VARCHAR(100) NOT NULL,"
        " amount DECIMAL(15,2) NOT NULL) CHARACTER SET utf8mb4"));
    // The lines add up to the net amount of their document, 1000.00 + 400.00 = 1400.00 for
    // DP6901-001; DP6901-004 and DP6901-005 have no lines.
    exec(QStringLiteral(
        "INSERT INTO frame_test.doc_lines VALUES (1, 'DP6901-001', 'ข้าวหอมมะลิ', 1000.00), (2, 'DP6901-001', 'ข้าวเหนียว', 400.00),"
        " (3, 'DP6901-002', 'เกลือป่น', -20.50), (4, 'DP6901-003', 'กะทิกล่อง', 1234000.00)"));
}

DbConnection &frameConnection()
{
    static std::unique_ptr<DbConnection> c;
    if (!c) {
        c = std::make_unique<DbConnection>(QStringLiteral("frame-test"), Provider::MySQL);
        pointAtTestServer(*c, QStringLiteral("frame_test"));
    }
    return *c;
}

ResultTable frameQuery(const QString &sql) { return frameConnection().select(sql); }

}  // namespace zel::test
