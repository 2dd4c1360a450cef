// The fixture schemas behave as the program's statements need, and the sample-data
// generator's output loads and is reproducible. Runs against the private test server.
#include "data/DbConnection.h"
#include "base/Errors.h"
#include "support/TestDb.h"

#include <QDateTime>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTest>
#include <memory>

using namespace zel;
using test::exec;
using test::query;

namespace {

// The static counter gives every call its own name, schema-test-1, then schema-test-2, so two
// connections alive at once never carry the same one. The caller owns the returned connection.
std::unique_ptr<DbConnection> connectTo(const QString &database)
{
    static int serial = 0;
    auto c = std::make_unique<DbConnection>(QStringLiteral("schema-test-%1").arg(++serial), Provider::MySQL);
    test::pointAtTestServer(*c, database);
    return c;
}

// The header upload as the purchase-order finder runs it: status only on insert.
const QString kHeaderUpsert = QStringLiteral(
    "INSERT INTO zel_purchaseorder (roworder, docno, docdate, ordertoarcode, mydescription, postatus,"
    " totalamount, discountamount, netamount, sorefno, status, zel_user, zel_update)"
    " VALUES (:roworder, :docno, :docdate, :ordertoarcode, :mydescription, :postatus,"
    " :totalamount, :discountamount, :netamount, :sorefno, 0, :zel_user, NOW())"
    " ON DUPLICATE KEY UPDATE docdate = :docdate, ordertoarcode = :ordertoarcode,"
    " mydescription = :mydescription, postatus = :postatus, totalamount = :totalamount,"
    " discountamount = :discountamount, netamount = :netamount, sorefno = :sorefno,"
    " zel_user = :zel_user, zel_update = NOW()");

// The line upload: every column but docno is set again.
const QString kLineUpsert = QStringLiteral(
    "INSERT IGNORE INTO zel_purchaseordersub (docno, docdate, mydescription, itemcode, itemname, qty, price,"
    " discountamount, amount, sorefno, apcode, roworder)"
    " VALUES (:docno, :docdate, :mydescription, :itemcode, :itemname, :qty, :price, :discountamount, :amount,"
    " :sorefno, :apcode, :roworder)"
    " ON DUPLICATE KEY UPDATE docdate = :docdate, mydescription = :mydescription, itemcode = :itemcode,"
    " itemname = :itemname, qty = :qty, price = :price, discountamount = :discountamount, amount = :amount,"
    " sorefno = :sorefno, apcode = :apcode, roworder = :roworder");

// Texts with leading vowels, tone marks, ๆ and ฯ, mixed with English and quoting characters.
const QStringList kThai = {
    QStringLiteral("เหล็กเส้น DB12 ยาว 10 ม. แบบใหม่"),
    QStringLiteral("ไม้อัด ๆ ฯลฯ โคมไฟ"),
    QStringLiteral("แผ่นยิปซัม ใส่ใจ ก๊อกน้ำ"),
    QStringLiteral("ปูนซีเมนต์ตราเสือ 50 กก."),
    QStringLiteral("โอริง O'Ring \"2\" \\ เก๋ จ๋า ฯ"),
    QStringLiteral("ใบเลื่อย แม่กลอง ไข่ เต๋า"),
};

// Put before a source name to form a copy's name, so zel63 is copied to zelscratch_zel63. The
// setup, the generator's --db-prefix, the content queries and the final drop all use this one
// constant and must go on agreeing.
const QString kScratch = QStringLiteral("zelscratch_");
// The setup and the final drop both walk this list, so a database added here is copied and also
// removed again.
const QStringList kScratchSources = {"zel63", "tarnbeck63", "kr_report", "zel"};

// Runs the generator to its end and returns its standard output. Failure comes out as an exception
// carrying the program's standard error, so callers need to be inside guarded for it to count
// against one case.
QByteArray runGenerator(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(ZEL_GEN_SAMPLE_DATA), args);
    // waitForFinished gives false both for a program that never started and for one still running
    // after two minutes. The exit code means something only after a normal exit, hence the order
    // of the checks.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("generator failed: " + p.readAllStandardError().toStdString());
    return p.readAllStandardOutput();
}

// Empty copies of the fixture databases, filled through the loading script once per run.
struct ScratchLoad {
    // Stays at -1 unless the script ends by itself, so a failed start, a timeout and a crash all
    // read as failure.
    int exitCode = -1;
    // The script's standard error, which must be empty for a good load and otherwise serves as the
    // failure message.
    QByteArray errors;
};
// The content queries have these values written into them: 150 items, 1800 movement lines, the day
// 2026-12-20, the token and the hook address. Change one here and the matching query in
// generatedContent_data must change too.
const QStringList kScratchArgs = {"--items", "150", "--documents", "30", "--lines", "1800", "--seed", "11",
                                  "--today", "2026-12-20", "--line-token", "tok-123",
                                  "--slack-url", "http://127.0.0.1:1/hook", "--db-prefix", kScratch};

// Builds and fills the scratch databases on the first call and hands the same result to every
// later one. Both users go through it, so either test can be run alone and the slow load still
// happens at most once.
const ScratchLoad &scratchLoaded()
{
    static ScratchLoad load;
    static bool done = false;
    if (done)
        return load;
    // Set before the work starts. If a statement below throws, the first case reports that error
    // and later calls return the untouched result with exit code -1 instead of building everything
    // again.
    done = true;
    for (const QString &db : kScratchSources) {
        // Clears what an interrupted earlier run may have left, since CREATE DATABASE fails on an
        // existing name.
        exec(QStringLiteral("DROP DATABASE IF EXISTS %1%2").arg(kScratch, db));
        exec(QStringLiteral("CREATE DATABASE %1%2 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(kScratch, db));
        // The tables are read from the fixture itself, so a table added there is copied without a
        // change here. The alias fixes the name of the result column, whatever letter case the
        // server would report for it.
        const ResultTable tables = query(QStringLiteral("SELECT table_name AS t FROM information_schema.tables"
                                                        " WHERE table_schema = :db"),
                                         {{"db", db}});
        // CREATE TABLE ... LIKE takes over columns, defaults and indexes but no rows, so the load
        // meets the same unique keys as the fixture. For users in zel it reads: CREATE TABLE
        // zelscratch_zel.users LIKE zel.users.
        for (int r = 0; r < tables.rowCount(); ++r)
            exec(QStringLiteral("CREATE TABLE %1%2.%3 LIKE %2.%3").arg(kScratch, db, tables.text(r, "t")));
    }
    QProcess p;
    // An environment set on a QProcess replaces the inherited one entirely, so it starts as a copy
    // of the current one and ZEL_GEN is added to it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZEL_GEN"), QStringLiteral(ZEL_GEN_SAMPLE_DATA));
    p.setProcessEnvironment(env);
    // The script gets the test server's directory as its first argument and the generator's
    // options after it.
    p.start(QStringLiteral("bash"), QStringList{test::sourceDir() + "/scripts/load-sample-data.sh",
                                                qEnvironmentVariable("ZEL_TESTDB_DIR")}
                                        + kScratchArgs);
    // Allows five minutes. The exit code is taken over only after a normal end; otherwise the
    // initial -1 stands.
    if (p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit)
        load.exitCode = p.exitCode();
    load.errors = p.readAllStandardError();
    return load;
}

// Describes all unique keys of a table in one comparable string: columns joined by commas in index
// order, keys sorted by that text and joined by a bar. A primary key id plus a unique key over
// docno and roworder gives "docno,roworder|id".
QString columnsOfUniqueKeys(const QString &db, const QString &table)
{
    // The statistics view has one row per indexed column, and the grouping folds these into one
    // row per index. The condition non_unique = 0 takes in the primary key as well. The table name
    // is looked up in lower case, BCItem as bcitem.
    const ResultTable r = query(QStringLiteral(
                                    "SELECT GROUP_CONCAT(column_name ORDER BY seq_in_index SEPARATOR ',') AS cols"
                                    " FROM information_schema.statistics WHERE table_schema = :db AND table_name = :t AND non_unique = 0"
                                    " GROUP BY index_name ORDER BY cols"),
                                {{"db", db}, {"t", table.toLower()}});
    QStringList keys;
    // Lower case lets the expected strings ignore how the schema spells its columns. A table
    // without unique keys gives an empty string.
    for (int i = 0; i < r.rowCount(); ++i)
        keys << r.text(i, "cols").toLower();
    return keys.join(u'|');
}

// A database error fails the case at hand instead of ending the whole run.
template <class Body>
void guarded(Body body)
{
    // QCOMPARE and QVERIFY leave a failed check by a plain return, which here ends only the
    // lambda. Each test therefore keeps its whole body inside guarded, with nothing after it that
    // would still run.
    try {
        body();
    } catch (const std::exception &e) {
        // The reported position is this line and not the statement that threw, so the message from
        // errorText has to tell what went wrong.
        QTest::qFail(qPrintable(errorText(e)), __FILE__, __LINE__);
    }
}

}  // namespace

// Qt Test calls each private slot as a test and, where a slot with the same name plus _data
// exists, runs the test once per row that slot adds. The schema tests write rows under keys of
// their own into the shared fixture databases and delete them again; the generator tests use
// process output or the scratch copies.
class TestSchema : public QObject {
    Q_OBJECT
private slots:
    // Called once by Qt Test after the last test. IF EXISTS matters when only other tests were
    // selected, because then the scratch databases were never made.
    void cleanupTestCase()
    {
        for (const QString &db : kScratchSources)
            exec(QStringLiteral("DROP DATABASE IF EXISTS %1%2").arg(kScratch, db));
    }

    void uniqueKeys_data()
    {
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("keys");  // the unique keys' columns, sorted
        // The unique docno is what sends a second upload of the same order into the update branch
        // of the header statement.
        QTest::newRow("one header per purchase order") << "kr_report"
                                                       << "zel_purchaseorder"
                                                       << "docno|id";
        // The key covers both columns together, so a row number may occur again under a different
        // order number.
        QTest::newRow("one row per order line") << "kr_report"
                                                << "zel_purchaseordersub"
                                                << "docno,roworder|id";
        QTest::newRow("sale orders by number") << "kr_report"
                                               << "kr_saleorder"
                                               << "docno|id";
        // Nothing but id is unique here, so uploading the same invoice row twice gives two rows.
        QTest::newRow("invoices admit every uploaded row") << "vozuzudiru"
                                                           << "ap_invoioce_detail"
                                                           << "id";
        QTest::newRow("invoice lines admit every uploaded row") << "vozuzudiru"
                                                                << "ap_invoioce_detailsub"
                                                                << "id";
        QTest::newRow("items by code") << "zel63"
                                       << "BCItem"
                                       << "code|roworder";
        // An item may have several opening rows as long as warehouse or shelf differ. The columns
        // stand in index order, which the comparison also checks.
        QTest::newRow("opening stock per warehouse") << "zel63"
                                                     << "BCSTKLocationPeriod"
                                                     << "itemcode,whcode,shelfcode|roworder";
        QTest::newRow("second ERP alike") << "tarnbeck63"
                                          << "BCSTKLocationPeriod"
                                          << "itemcode,whcode,shelfcode|roworder";
        // Only the code is unique besides roworder, so a join on the unit's Name may match more
        // than one row.
        QTest::newRow("unit names may repeat") << "zel63"
                                               << "BCItemUnit"
                                               << "code|roworder";
        // Code is in no unique key, so a join on it can multiply the item rows.
        QTest::newRow("group codes may repeat") << "zel63"
                                                << "BCItemGroup"
                                                << "roworder";
    }
    void uniqueKeys()
    {
        guarded([&] {
            QFETCH(QString, db);
            QFETCH(QString, table);
            QFETCH(QString, keys);
            // Comparing the whole string makes an additional unique key fail just as a missing one
            // does.
            QCOMPARE(columnsOfUniqueKeys(db, table), keys);
        });
    }

    // Uploads an order, records an answer on it, uploads it again with other values and checks two
    // things: the uploaded columns are new, while id, roworder, status and the sale order number
    // are as before.
    void purchaseOrderUploadedTwiceKeepsOneRow()
    {
        guarded([&] {
            auto kr = connectTo("kr_report");
            const QString docno = QStringLiteral("PO6912-9001");
            // A row left by an interrupted run would turn the first upload into an update, and the
            // status would not start from the inserted 0.
            kr->execute("DELETE FROM zel_purchaseorder WHERE docno = :docno", {{"docno", docno}});
            // Supplies every placeholder of the header statement. Status is missing because the
            // statement writes a literal 0, and zel_update because the server fills it with NOW().
            Params first{{"roworder", 9001}, {"docno", docno}, {"docdate", QDate(2026, 12, 1)}, {"ordertoarcode", "AR-L001"}, {"mydescription", QStringLiteral("สั่งคอนกรีต รอบแรก")}, {"postatus", 0}, {"totalamount", 1000.5}, {"discountamount", 0.0}, {"netamount", 1070.54}, {"sorefno", QString()}, {"zel_user", "somchai"}};
            kr->execute(kHeaderUpsert, first);
            // The id is kept to tell an update in place from a delete followed by a new insert.
            const ResultTable before = kr->select("SELECT id FROM zel_purchaseorder WHERE docno = :docno", {{"docno", docno}});
            QCOMPARE(before.rowCount(), 1);
            // Kerrow's side answers the order.
            kr->execute("UPDATE zel_purchaseorder SET status = 3, kr_saleorder = 'SO6912-0042' WHERE docno = :docno",
                        {{"docno", docno}});

            // The copy keeps docno, the key that leads to the update branch, and roworder, which
            // that branch does not set.
            Params second = first;
            second["docdate"] = QDate(2026, 12, 2);
            second["ordertoarcode"] = "AR-L002";
            second["mydescription"] = QStringLiteral("สั่งคอนกรีต แก้ไขแล้ว ๆ");
            second["postatus"] = 1;
            second["totalamount"] = 2000.25;
            second["discountamount"] = 40.0;
            second["netamount"] = 2097.27;
            second["sorefno"] = "SO6912-0042";
            second["zel_user"] = "suda";
            kr->execute(kHeaderUpsert, second);

            const ResultTable after = kr->select("SELECT * FROM zel_purchaseorder WHERE docno = :docno", {{"docno", docno}});
            QCOMPARE(after.rowCount(), 1);
            // The statement never supplies an id, so an equal value shows that the first row was
            // changed and not replaced.
            QCOMPARE(after.value(0, "id"), before.value(0, "id"));
            QCOMPARE(after.value(0, "roworder").toInt(), 9001);
            QCOMPARE(after.value(0, "docdate").toDate(), QDate(2026, 12, 2));
            QCOMPARE(after.text(0, "ordertoarcode"), QStringLiteral("AR-L002"));
            QCOMPARE(after.text(0, "mydescription"), QStringLiteral("สั่งคอนกรีต แก้ไขแล้ว ๆ"));
            QCOMPARE(after.value(0, "postatus").toInt(), 1);
            // QCOMPARE on doubles tolerates a tiny relative difference, so the amounts need not
            // match to the last bit.
            QCOMPARE(after.value(0, "totalamount").toDouble(), 2000.25);
            QCOMPARE(after.value(0, "discountamount").toDouble(), 40.0);
            QCOMPARE(after.value(0, "netamount").toDouble(), 2097.27);
            QCOMPARE(after.text(0, "zel_user"), QStringLiteral("suda"));
            // Still 3, because the update list leaves status out. If it repeated the 0 from the
            // insert, each new upload would wipe out the answer; the sale order number is kept for
            // the same reason.
            QCOMPARE(after.value(0, "status").toInt(), 3);
            QCOMPARE(after.text(0, "kr_saleorder"), QStringLiteral("SO6912-0042"));
            // The value comes from the server's clock, so only its validity can be checked.
            QVERIFY(after.value(0, "zel_update").toDateTime().isValid());
            // Reached only when every check above has passed, which is why the test also deletes
            // at its start.
            kr->execute("DELETE FROM zel_purchaseorder WHERE docno = :docno", {{"docno", docno}});
        });
    }

    // Each upload is "docno|roworder|itemcode|itemname|qty"; the expected rows likewise, sorted.
    void purchaseOrderLines_data()
    {
        QTest::addColumn<QStringList>("uploads");
        QTest::addColumn<QStringList>("expected");
        // The item codes 9, 10 and 0012 also show that the column holds text: as a number, 0012
        // would come back as 12.
        QTest::newRow("lines of one order stay apart")
            << QStringList{"PO6912-9101|901|9|ปูนซีเมนต์|1", "PO6912-9101|902|10|เหล็กเส้น|2",
                           "PO6912-9101|903|0012|ไม้อัด ๆ|3"}
            << QStringList{"PO6912-9101|901|9|ปูนซีเมนต์|1", "PO6912-9101|902|10|เหล็กเส้น|2",
                           "PO6912-9101|903|0012|ไม้อัด ๆ|3"};
        // The third upload meets the key of the second, order PO6912-9101 and row 902. Its code
        // goes from 10 to 10-1 and its quantity from 2 to 7.5, and two rows remain.
        QTest::newRow("a re-uploaded line is updated in place")
            << QStringList{"PO6912-9101|901|9|ปูนซีเมนต์|1", "PO6912-9101|902|10|เหล็กเส้น|2",
                           "PO6912-9101|902|10-1|เหล็กกล่อง แก้ไข|7.5"}
            << QStringList{"PO6912-9101|901|9|ปูนซีเมนต์|1", "PO6912-9101|902|10-1|เหล็กกล่อง แก้ไข|7.5"};
        // Row 901 occurs under both order numbers, and neither upload touches the other's row.
        QTest::newRow("the same row number in another order is another line")
            << QStringList{"PO6912-9101|901|9|ปูนซีเมนต์|1", "PO6912-9102|901|1-001|คอนกรีต|4"}
            << QStringList{"PO6912-9101|901|9|ปูนซีเมนต์|1", "PO6912-9102|901|1-001|คอนกรีต|4"};
        // Twenty letters go in and the fifteen up to O come back. INSERT IGNORE lowers the
        // too-long error to a warning and stores the text cut to the column's width.
        QTest::newRow("an item code too long is cut, not refused")
            << QStringList{"PO6912-9101|901|ABCDEFGHIJKLMNOPQRST|ยาวเกิน|1"}
            << QStringList{"PO6912-9101|901|ABCDEFGHIJKLMNO|ยาวเกิน|1"};
    }
    void purchaseOrderLines()
    {
        guarded([&] {
            QFETCH(QStringList, uploads);
            QFETCH(QStringList, expected);
            auto kr = connectTo("kr_report");
            // Names every order number used in the data rows. A row with a further number needs it
            // here and in the final SELECT, or its lines would be left behind and missed by the
            // comparison.
            const QString cleanup = QStringLiteral("DELETE FROM zel_purchaseordersub WHERE docno IN ('PO6912-9101', 'PO6912-9102')");
            kr->execute(cleanup);
            QHash<QString, QVariant> firstId;  // by docno|roworder: an update must keep the row
            for (const QString &u : uploads) {
                // The parts are, in order, docno, roworder, itemcode, itemname and qty.
                const QStringList f = u.split(u'|');
                // The amount follows from the fixed price of 100, so a quantity of 7.5 gives 750.
                kr->execute(kLineUpsert, {{"docno", f[0]}, {"docdate", QDate(2026, 12, 1)}, {"mydescription", QStringLiteral("สั่งซื้อ")}, {"itemcode", f[2]}, {"itemname", f[3]}, {"qty", f[4].toDouble()}, {"price", 100.0}, {"discountamount", 0.0}, {"amount", f[4].toDouble() * 100}, {"sorefno", QString()}, {"apcode", "10-KR-0001"}, {"roworder", f[1].toInt()}});
                const ResultTable id = kr->select("SELECT id FROM zel_purchaseordersub WHERE docno = :d AND roworder = :r",
                                                  {{"d", f[0]}, {"r", f[1].toInt()}});
                QCOMPARE(id.rowCount(), 1);
                const QString key = f[0] + u'|' + f[1];
                // The first upload of a key only records its id. A later one is compared with that
                // record, so the re-uploaded row 902 must still have the id it got the first time.
                if (!firstId.contains(key))
                    firstId[key] = id.value(0, "id");
                QCOMPARE(id.value(0, "id"), firstId[key]);
            }
            const ResultTable rows = kr->select(
                "SELECT docno, roworder, itemcode, itemname, qty FROM zel_purchaseordersub"
                " WHERE docno IN ('PO6912-9101', 'PO6912-9102') ORDER BY docno, roworder");
            QStringList got;
            // QString::number drops trailing zeros, so the expected text can say 1 or 7.5 however
            // many decimals the column stores.
            for (int i = 0; i < rows.rowCount(); ++i)
                got << QStringList{rows.text(i, "docno"), rows.text(i, "roworder"), rows.text(i, "itemcode"),
                                   rows.text(i, "itemname"), QString::number(rows.value(i, "qty").toDouble())}
                           .join(u'|');
            QCOMPARE(got, expected);
            kr->execute(cleanup);
        });
    }

    void thaiTextComesBackUnchanged_data()
    {
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("table");
        // The table name alone labels each row, which works because no name occurs in two of the
        // three lists.
        for (const char *t : {"users", "access_log", "line_token"})
            QTest::newRow(t) << "zel" << t;
        for (const char *t : {"zel_purchaseorder", "zel_purchaseordersub", "kr_saleorder", "kr_saleordersub", "slack_token"})
            QTest::newRow(t) << "kr_report" << t;
        for (const char *t : {"ap_invoioce_detail", "ap_invoioce_detailsub"})
            QTest::newRow(t) << "vozuzudiru" << t;
    }
    // Builds an INSERT from the table's own column list, giving every text column a Thai sample
    // and the rest only what they must have. The row is then read back both as text and as raw
    // bytes, so a column added to the schema is covered without a change here.
    void thaiTextComesBackUnchanged()
    {
        guarded([&] {
            QFETCH(QString, db);
            QFETCH(QString, table);
            // The computed column "required" is 1 for a column that allows no NULL, has no default
            // and does not count up by itself: an INSERT has to supply it. Columns that are
            // neither text nor required are left to the server.
            const ResultTable cols = query(QStringLiteral(
                                               "SELECT column_name AS name, data_type AS type, character_maximum_length AS width,"
                                               " is_nullable = 'NO' AND column_default IS NULL AND extra NOT LIKE '%auto_increment%' AS required"
                                               " FROM information_schema.columns WHERE table_schema = :db AND table_name = :t ORDER BY ordinal_position"),
                                           {{"db", db}, {"t", table}});
            // A misspelt table name yields no columns and fails here with a clear cause.
            QVERIFY(cols.rowCount() > 0);
            const QSet<QString> textTypes{"char", "varchar", "tinytext", "text", "mediumtext", "longtext"};
            // The id is set by hand to 990001, so the row can be found and deleted without asking
            // the server which id it gave out.
            QStringList names{"id"}, texts;
            Params values{{"id", 990001}};
            QHash<QString, QString> expected;
            for (int i = 0; i < cols.rowCount(); ++i) {
                const QString name = cols.text(i, "name").toLower();
                const QString type = cols.text(i, "type").toLower();
                // Already in the list from the start; a second mention would make the INSERT
                // invalid.
                if (name == "id")
                    continue;
                if (textTypes.contains(type)) {
                    // A different text per column, so that crossed columns would show.
                    const QString sample = kThai[texts.size() % kThai.size()] + u' ' + kThai[(texts.size() + 1) % kThai.size()];
                    // The width counts characters, not bytes, so a Thai text is cut by its length.
                    // Trimming matters when the cut falls after a word: the first sample cut to 10
                    // ends in a space and becomes the 9 characters of its first word. CHAR columns
                    // would lose such a space on reading.
                    const QString fitted = sample.left(cols.value(i, "width").toInt()).trimmed();
                    names << name;
                    texts << name;
                    values[name] = fitted;
                    expected[name] = fitted;
                } else if (cols.value(i, "required").toInt()) {
                    names << name;
                    // Dates need a value in date form; every other required type gets 1.
                    values[name] = type == "date"       ? QVariant(QStringLiteral("2026-01-31"))
                                   : type == "datetime" ? QVariant(QStringLiteral("2026-01-31 10:00:00"))
                                                        : QVariant(1);
                }
            }
            // Without text columns the comparing loop at the end would run zero times and the test
            // would pass with nothing checked.
            QVERIFY2(!texts.isEmpty(), "no text columns found");
            auto c = connectTo(db);
            c->execute(QStringLiteral("DELETE FROM %1 WHERE id = 990001").arg(table));
            // Each placeholder is the column name after a colon, so the names id and docno give
            // ":id, :docno" and match the keys of the bound values.
            QStringList placeholders;
            for (const QString &n : names)
                placeholders << u':' + n;
            c->execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(", "), placeholders.join(", ")),
                       values);
            QStringList select;
            // Each text is fetched twice, once plain and once as the hexadecimal digits of its
            // stored bytes. The letter ไ, for example, is E0B984 in UTF-8.
            for (const QString &n : texts)
                select << n << QStringLiteral("HEX(%1) AS hex_%1").arg(n);
            const ResultTable back = c->select(QStringLiteral("SELECT %1 FROM %2 WHERE id = 990001").arg(select.join(", "), table));
            // Deleted before the comparisons, so a mismatch leaves no row in the fixture.
            c->execute(QStringLiteral("DELETE FROM %1 WHERE id = 990001").arg(table));
            QCOMPARE(back.rowCount(), 1);
            for (const QString &n : texts) {
                QCOMPARE(back.text(0, n), expected[n]);
                // Stored as UTF-8 of the text itself, not as some other encoding read back in kind.
                QCOMPARE(back.text(0, "hex_" + n).toLatin1(), expected[n].toUtf8().toHex().toUpper());
            }
        });
    }

    void tableNamesIgnoreLetterCase_data()
    {
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("spelling");
        // None of the three spellings is the BCItem under which the test inserts its rows, so each
        // lookup depends on the server ignoring case.
        for (const char *db : {"zel63", "tarnbeck63"})
            for (const char *spelling : {"bcitem", "BCITEM", "BcItem"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(db, spelling))) << db << spelling;
    }
    void tableNamesIgnoreLetterCase()
    {
        guarded([&] {
            QFETCH(QString, db);
            QFETCH(QString, spelling);
            // Both ERP databases get an item with the same code but with their own database name
            // in Name1. The name read back therefore tells which database answered.
            for (const QString &erp : {QStringLiteral("zel63"), QStringLiteral("tarnbeck63")}) {
                exec(QStringLiteral("DELETE FROM %1.BCItem WHERE Code = 'ZZ-CASE'").arg(erp));
                exec(QStringLiteral("INSERT INTO %1.BCItem (Code, Name1) VALUES ('ZZ-CASE', :name)").arg(erp),
                     {{"name", QStringLiteral("สินค้าทดสอบของ %1").arg(erp)}});
            }
            // The table name in the query below carries no database, so it is resolved through the
            // one this connection was opened on.
            auto c = connectTo(db);
            const ResultTable r = c->select(QStringLiteral("SELECT Name1 FROM %1 WHERE Code = :code").arg(spelling),
                                            {{"code", "ZZ-CASE"}});
            QCOMPARE(r.rowCount(), 1);
            QCOMPARE(r.text(0, "Name1"), QStringLiteral("สินค้าทดสอบของ %1").arg(db));
            for (const QString &erp : {QStringLiteral("zel63"), QStringLiteral("tarnbeck63")})
                exec(QStringLiteral("DELETE FROM %1.BCItem WHERE Code = 'ZZ-CASE'").arg(erp));
        });
    }

    void erpDateTimesKeepMilliseconds()
    {
        guarded([&] {
            // A comparison counts as 1 or 0 in MySQL, so the SUM is the number of datetime columns
            // with three fractional digits.
            const ResultTable r = query(QStringLiteral(
                "SELECT COUNT(*) AS n, SUM(datetime_precision = 3) AS ms FROM information_schema.columns"
                " WHERE table_schema IN ('zel63', 'tarnbeck63') AND data_type = 'datetime'"));
            // Twelve tables in each of the two databases have a DocDate that the end-of-day test
            // relies on, hence at least 24. Without this bound, a search that found no columns
            // would compare 0 with 0 and pass.
            QVERIFY(r.value(0, "n").toInt() >= 2 * 12);
            QCOMPARE(r.value(0, "ms").toInt(), r.value(0, "n").toInt());
        });
    }

    void endOfDayBound_data()
    {
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("extraColumn");  // a further required column and its value
        QTest::addColumn<QString>("extraValue");
        const QList<QStringList> tables = {
            {"BCPurchaseOrder"}, {"BCPurchaseOrderSub"}, {"BCARINVOICE", "ArCode", "AR-ZZ"}, {"BCARINVOICESUB"}, {"BCCreditNoteSub"}, {"BCARDeposit"}, {"BCARDepositUse", "DepositNo", "DR-ZZ"}, {"BCAPINVOICE"}, {"BCAPINVOICESUB"}, {"BCIRSUB"}, {"BCStkIssueSub"}, {"BCSTKAdjustSub", "MyType", "10"}};
        // QList::value gives an empty string past the end of the list, so tables with a single
        // entry get no extra column.
        for (const char *db : {"zel63", "tarnbeck63"})
            for (const QStringList &t : tables)
                QTest::newRow(qPrintable(QStringLiteral("%1.%2").arg(db, t[0])))
                    << db << t[0] << t.value(1) << t.value(2);
    }
    // Stores one row half a second after 23:59:59 and one exactly on it, then shows which kinds of
    // date range take in both.
    void endOfDayBound()
    {
        guarded([&] {
            QFETCH(QString, db);
            QFETCH(QString, table);
            QFETCH(QString, extraColumn);
            QFETCH(QString, extraValue);
            auto c = connectTo(db);
            const QString cleanup = QStringLiteral("DELETE FROM %1 WHERE DocNo IN ('ZZ-MS-1', 'ZZ-MS-2')").arg(table);
            c->execute(cleanup);
            // For BCARINVOICE the statement becomes INSERT INTO BCARINVOICE (DocNo, DocDate,
            // ArCode) VALUES (:docno, :docdate, :extra). For a table without an extra column both
            // pieces are empty.
            const QString extraCol = extraColumn.isEmpty() ? QString() : QStringLiteral(", ") + extraColumn;
            const QString extraVal = extraColumn.isEmpty() ? QString() : QStringLiteral(", :extra");
            const QString insert = QStringLiteral("INSERT INTO %1 (DocNo, DocDate%2) VALUES (:docno, :docdate%3)")
                                       .arg(table, extraCol, extraVal);
            c->execute(insert, {{"docno", "ZZ-MS-1"}, {"docdate", "2026-01-31 23:59:59.500"}, {"extra", extraValue}});
            c->execute(insert, {{"docno", "ZZ-MS-2"}, {"docdate", "2026-01-31 23:59:59"}, {"extra", extraValue}});

            // The fraction has to survive storage for the range checks to mean anything: a column
            // without fractional seconds would round 23:59:59.500 up to midnight of February 1.
            const ResultTable stored = c->select(QStringLiteral("SELECT DocDate FROM %1 WHERE DocNo = 'ZZ-MS-1'").arg(table));
            QCOMPARE(stored.rowCount(), 1);
            QCOMPARE(stored.value(0, "DocDate").toDateTime(), QDateTime(QDate(2026, 1, 31), QTime(23, 59, 59, 500)));

            const Params range{{"d1", "2026-01-31 00:00:00"}, {"d2", "2026-01-31 23:59:59"}};
            // Both forms end at 23:59:59.000 inclusive, so the row at .500 lies beyond them and
            // only ZZ-MS-2 is found.
            for (const QString &condition : {QStringLiteral("DocDate <= :d2"), QStringLiteral("DocDate BETWEEN :d1 AND :d2")}) {
                const ResultTable hit = c->select(
                    QStringLiteral("SELECT DocNo FROM %1 WHERE DocNo IN ('ZZ-MS-1', 'ZZ-MS-2') AND %2").arg(table, condition),
                    range);
                QCOMPARE(hit.rowCount(), 1);
                QCOMPARE(hit.text(0, "DocNo"), QStringLiteral("ZZ-MS-2"));
            }
            // Up to the midnight after, exclusive: the whole end day.
            const ResultTable whole = c->select(
                QStringLiteral("SELECT DocNo FROM %1 WHERE DocNo IN ('ZZ-MS-1', 'ZZ-MS-2') AND DocDate >= :d1 AND DocDate < :d2"
                               " ORDER BY DocNo")
                    .arg(table),
                {{"d1", "2026-01-31 00:00:00"}, {"d2", "2026-02-01 00:00:00"}});
            QCOMPARE(whole.rowCount(), 2);
            c->execute(cleanup);
        });
    }

    void generatorIsDeterministic_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("defaults") << QStringList{};
        QTest::newRow("sized") << QStringList{"--items", "120", "--documents", "30", "--lines", "900"};
        QTest::newRow("other day") << QStringList{"--only", "erp", "--lines", "500", "--today", "2025-02-28"};
        QTest::newRow("exchange only") << QStringList{"--only", "exchange"};
    }
    // Two runs with seed 7 must agree byte for byte and a run with seed 8 must differ, which shows
    // that the seed, and nothing that varies between runs, shapes the output.
    void generatorIsDeterministic()
    {
        guarded([&] {
            QFETCH(QStringList, args);
            const QByteArray first = runGenerator(args + QStringList{"--seed", "7"});
            const QByteArray again = runGenerator(args + QStringList{"--seed", "7"});
            const QByteArray other = runGenerator(args + QStringList{"--seed", "8"});
            // Shows that there are statements in the output at all, since two empty outputs would
            // also be equal.
            QVERIFY(first.contains("INSERT INTO"));
            QVERIFY(first == again);
            QVERIFY(first != other);
        });
    }

    // Asks for an empty standard error besides exit code 0, so a warning that does not stop the
    // script fails the test too.
    void generatorOutputLoads()
    {
        guarded([&] {
            const ScratchLoad &load = scratchLoaded();
            QVERIFY2(load.exitCode == 0, load.errors.constData());
            QVERIFY2(load.errors.isEmpty(), load.errors.constData());
        });
    }

    // Each query over the loaded scratch copy must give 1.
    void generatedContent_data()
    {
        QTest::addColumn<QString>("sql");
        // The dot is part of each prefix, so %1BCItem in a query becomes zelscratch_zel63.BCItem.
        const QString m = kScratch + "zel63.", t = kScratch + "tarnbeck63.", k = kScratch + "kr_report.",
                      z = kScratch + "zel.";
        // Adds up the rows of the six line tables. A single arg call replaces every %1 in the
        // text.
        auto movementLines = [](const QString &db) {
            return QStringLiteral("SELECT (SELECT COUNT(*) FROM %1BCAPINVOICESUB) + (SELECT COUNT(*) FROM %1BCIRSUB)"
                                  " + (SELECT COUNT(*) FROM %1BCARINVOICESUB) + (SELECT COUNT(*) FROM %1BCCreditNoteSub)"
                                  " + (SELECT COUNT(*) FROM %1BCStkIssueSub) + (SELECT COUNT(*) FROM %1BCSTKAdjustSub)")
                .arg(db);
        };
        // The total equals the --lines argument, and the second ERP is expected to have half of
        // it.
        QTest::newRow("movement lines as asked") << movementLines(m) + " = 1800";
        QTest::newRow("second ERP has half") << movementLines(t) + " = 900";
        QTest::newRow("same items in both ERPs")
            << QStringLiteral("SELECT COUNT(*) = 150 FROM %1BCItem a JOIN %2BCItem b ON b.Code = a.Code").arg(m, t);
        QTest::newRow("item codes unique") << QStringLiteral("SELECT COUNT(DISTINCT Code) = COUNT(*) FROM %1BCItem").arg(m);
        // As text, '10' and '1-001' lie between '1' and '2', while '9' and '0012' do not, hence 2
        // of the 4. Compared as numbers, 10 would fall outside and the count would change.
        QTest::newRow("codes compare as text")
            << QStringLiteral("SELECT COUNT(*) = 4 AND SUM(Code BETWEEN '1' AND '2') = 2 FROM %1BCItem"
                              " WHERE Code IN ('9', '10', '0012', '1-001')")
                   .arg(m);
        // Each bracket is 1 if at least one name contains the sign and 0 if not, so only all nine
        // together give 9.
        QTest::newRow("Thai names with leading vowels and marks")
            << QStringLiteral("SELECT (SUM(Name1 LIKE '%ๆ%') > 0) + (SUM(Name1 LIKE '%ฯ%') > 0) + (SUM(Name1 LIKE '%เ%') > 0)"
                              " + (SUM(Name1 LIKE '%แ%') > 0) + (SUM(Name1 LIKE '%โ%') > 0) + (SUM(Name1 LIKE '%ใ%') > 0)"
                              " + (SUM(Name1 LIKE '%ไ%') > 0) + (SUM(Name1 LIKE '%้%') > 0) + (SUM(Name1 LIKE '%DB12%') > 0)"
                              " = 9 FROM %1BCItem")
                   .arg(m);
        // The left joins keep items whose group or unit has no match, with NULL in the joined
        // columns. Repeated group codes can multiply rows, which does no harm as the sums are only
        // tested for being above zero.
        QTest::newRow("groups and units, some missing")
            << QStringLiteral("SELECT SUM(g.Code IS NOT NULL) > 0 AND SUM(g.Code IS NULL) > 0 AND SUM(u.Name IS NULL) > 0"
                              " FROM %1BCItem i LEFT JOIN %1BCItemGroup g ON g.Code = i.GroupCode"
                              " LEFT JOIN %1BCItemUnit u ON u.Name = i.DefStkUnitCode")
                   .arg(m);
        // The count is a subquery per item and not a join, so items without opening stock stay in
        // the result with n = 0.
        QTest::newRow("opening stock: none, one or two rows")
            << QStringLiteral("SELECT SUM(n = 0) > 0 AND SUM(n = 1) > 0 AND SUM(n = 2) > 0 FROM"
                              " (SELECT (SELECT COUNT(*) FROM %1BCSTKLocationPeriod p WHERE p.ITEMCODE = i.Code) AS n"
                              " FROM %1BCItem i) x")
                   .arg(m);
        // Starts as a plain 0 so that every table can append its term in the same way. Each of the
        // nine terms is 1 when the table has live and cancelled rows. An empty table gives NULL,
        // which makes the whole sum NULL and fails the row.
        QString liveAndCancelled = QStringLiteral("SELECT 0");
        for (const char *table : {"BCAPINVOICESUB", "BCIRSUB", "BCARINVOICESUB", "BCCreditNoteSub", "BCStkIssueSub",
                                  "BCSTKAdjustSub", "BCPurchaseOrderSub", "BCPurchaseOrder", "BCARINVOICE"})
            liveAndCancelled += QStringLiteral(" + (SELECT SUM(IsCancel = 0) > 0 AND SUM(IsCancel <> 0) > 0 FROM %1%2)")
                                    .arg(m, table);
        QTest::newRow("live and cancelled rows everywhere") << liveAndCancelled + " = 9";
        // Lists the distinct types in order, so a fourth type fails the query just as a missing
        // one does.
        QTest::newRow("adjustments up, down and other")
            << QStringLiteral("SELECT GROUP_CONCAT(DISTINCT MyType ORDER BY MyType) = '10,11,12' FROM %1BCSTKAdjustSub").arg(m);
        // Eighteen months before 2026-12-20 is 2025-06-20. The upper bound is the next midnight,
        // exclusive, so any time on the last day is allowed, and the third condition demands an
        // order on that day.
        QTest::newRow("dates within eighteen months of the day given")
            << QStringLiteral("SELECT MIN(DocDate) >= '2025-06-20' AND MAX(DocDate) < '2026-12-21'"
                              " AND MAX(DocDate) >= '2026-12-20' FROM %1BCPurchaseOrder")
                   .arg(m);
        QTest::newRow("orders of Kerrow and of others")
            << QStringLiteral("SELECT SUM(APCode = '10-KR-0001') > 0 AND SUM(APCode <> '10-KR-0001') > 0"
                              " AND SUM(DocNo REGEXP '^PO[0-9]{4}-[0-9]{4}$') = COUNT(*) FROM %1BCPurchaseOrder")
                   .arg(m);
        // The binary collation in the first condition makes the match exact by character. The
        // second counts names that have the first word without the full phrase.
        QTest::newRow("Lomar accounts and near misses")
            << QStringLiteral("SELECT SUM(Name1 LIKE '%Lomarก่อสร้าง%' COLLATE utf8mb4_bin) >= 4"
                              " AND SUM(Name1 LIKE '%Lomar%' AND Name1 NOT LIKE '%Lomarก่อสร้าง%') >= 3 FROM %1BCAR")
                   .arg(m);
        QTest::newRow("Lomar invoices with live lines")
            << QStringLiteral("SELECT COUNT(*) > 0 FROM %1BCARINVOICE h JOIN %1BCAR c ON c.Code = h.ArCode"
                              " WHERE c.Name1 LIKE '%Lomarก่อสร้าง%' AND h.IsCancel = 0 AND EXISTS"
                              " (SELECT 1 FROM %1BCARINVOICESUB l WHERE l.DocNo = h.DocNo AND l.IsCancel = 0)")
                   .arg(m);
        // EXTRACT(YEAR_MONTH ...) turns a date into a number such as 202612, so uses in December
        // of two different years count as two months.
        QTest::newRow("deposits used over several months and unused")
            << QStringLiteral("SELECT SUM(DocNo REGEXP '^DR[0-9]{4}-[0-9]{4}$') = COUNT(*)"
                              " AND SUM((SELECT COUNT(DISTINCT EXTRACT(YEAR_MONTH FROM u.DocDate)) FROM %1BCARDepositUse u"
                              " WHERE u.DepositNo = d.DocNo) > 1) > 0"
                              " AND SUM(NOT EXISTS (SELECT 1 FROM %1BCARDepositUse u WHERE u.DepositNo = d.DocNo)) > 0"
                              " FROM %1BCARDeposit d")
                   .arg(m);
        QTest::newRow("goods receipts with and without invoice receipts")
            << QStringLiteral("SELECT SUM(DocNo REGEXP '^[0-9]{2}/[0-9]{5}$') = COUNT(*)"
                              " AND SUM(EXISTS (SELECT 1 FROM %1BCIRSUB r WHERE r.GRRefNo = g.DocNo)) > 0"
                              " AND SUM(NOT EXISTS (SELECT 1 FROM %1BCIRSUB r WHERE r.GRRefNo = g.DocNo)) > 0"
                              " FROM %1BCAPINVOICE g WHERE g.GLFormat = 'GR'")
                   .arg(m);
        QTest::newRow("suppliers with Thai names")
            << QStringLiteral("SELECT SUM(Code = '10-KR-0001') = 1 AND SUM(Name1 LIKE 'บริษัท %') > 0 FROM %1BCAP").arg(m);
        // There is no filter, so a second token in the table would lengthen the joined text and
        // fail the comparison.
        QTest::newRow("LINE token as given") << QStringLiteral("SELECT GROUP_CONCAT(token_text) = 'tok-123' FROM %1line_token").arg(z);
        QTest::newRow("Slack address as given")
            << QStringLiteral("SELECT GROUP_CONCAT(bot_url) = 'http://127.0.0.1:1/hook' FROM %1slack_token"
                              " WHERE bot_name = 'VelbrookBot'")
                   .arg(k);
        // COUNT(*) > 0 keeps an empty join from passing; the sum then demands that every matched
        // pair has the same roworder and the expected supplier.
        QTest::newRow("uploaded orders mirror Kerrow's ERP orders")
            << QStringLiteral("SELECT COUNT(*) > 0 AND SUM(e.roworder = p.roworder AND e.APCode = '10-KR-0001') = COUNT(*)"
                              " FROM %1zel_purchaseorder p JOIN %2BCPurchaseOrder e ON e.DocNo = p.docno")
                   .arg(k, m);
        QTest::newRow("answered orders have sale orders with lines")
            << QStringLiteral("SELECT COUNT(*) > 0 AND SUM(EXISTS (SELECT 1 FROM %1kr_saleordersub l WHERE l.docno = s.docno))"
                              " = COUNT(*) FROM %1zel_purchaseorder p JOIN %1kr_saleorder s ON s.docno = p.kr_saleorder")
                   .arg(k);
    }
    void generatedContent()
    {
        guarded([&] {
            QFETCH(QString, sql);
            // Starts the load if no earlier test has done so. When it failed, each row stops here
            // with this short message, and generatorOutputLoads shows the script's own errors.
            QVERIFY2(scratchLoaded().exitCode == 0, "sample data did not load");
            const ResultTable r = query(sql);
            QCOMPARE(r.rowCount(), 1);
            // Read by position because the computed column has no alias. A NULL result converts to
            // 0 and so fails like a false one, and the message is the full query, ready to be run
            // by hand.
            QVERIFY2(r.rows.at(0).at(0).toInt() == 1, qPrintable(sql));
        });
    }
};

// Creates a QCoreApplication, not a GUI one, so the tests run without a display.
QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
