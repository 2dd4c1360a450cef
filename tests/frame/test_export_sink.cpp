// The walk from a grid's arrangement to an export sink: what a sink is handed, in order.
#include "frame/GridExport.h"

#include <QTest>

using namespace zel;

namespace {

// Writes every call down as one line of text.
class RecordingSink : public ExportSink {
public:
    QStringList calls;
    void columns(const QList<ExportField> &fields) override
    {
        QStringList c;
        for (const ExportField &f : fields)
            c << f.caption;
        calls << "columns " + c.join(u',');
    }
    void groupRow(int level, const QString &caption, const ExportRow &sample) override
    {
        calls << QStringLiteral("group %1 %2 [%3]").arg(level).arg(caption, sample.field(QStringLiteral("code")).toString());
    }
    void groupEnd(int level) override { calls << QStringLiteral("end %1").arg(level); }
    void row(const ExportRow &row) override
    {
        QStringList c;
        for (int k = 0; k < row.size(); ++k)
            c << row.text(k) + u'=' + row.value(k).toString();
        calls << "row " + c.join(u',');
    }
    void footer(const QList<QVariant> &totals) override
    {
        QStringList c;
        for (const QVariant &v : totals)
            c << (v.isValid() ? v.toString() : QStringLiteral("-"));
        calls << "footer " + c.join(u',');
    }
    void finish() override { calls << QStringLiteral("finish"); }
};

ResultTable table()
{
    ResultTable t;
    t.columns = {{QStringLiteral("code"), QMetaType(QMetaType::QString)},
                 {QStringLiteral("cust"), QMetaType(QMetaType::QString)},
                 {QStringLiteral("amount"), QMetaType(QMetaType::Double)}};
    t.rows = {{QStringLiteral("D2"), QStringLiteral("ข"), 1000.5},
              {QStringLiteral("D1"), QStringLiteral("ก"), QVariant()},
              {QStringLiteral("D3"), QStringLiteral("ก"), -2.0}};
    return t;
}

} // namespace

class TestExportSink : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void walk_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<bool>("withFooter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("flat, sorted, footer")
            << false << true
            << QStringList{"columns ยอด,รหัส", "row 0=0,D1=D1", "row -2.00=-2,D3=D3", "row 1,000.50=1000.5,D2=D2",
                           "footer 998.5,-", "finish"};
        QTest::newRow("grouped by customer, no footer")
            << true << false
            << QStringList{"columns ยอด,รหัส", "group 0 ลูกค้า: ก [D1]", "row 0=0,D1=D1", "row -2.00=-2,D3=D3", "end 0",
                           "group 0 ลูกค้า: ข [D2]", "row 1,000.50=1000.5,D2=D2", "end 0", "finish"};
    }
    void walk()
    {
        QFETCH(bool, grouped);
        QFETCH(bool, withFooter);
        QFETCH(QStringList, expected);
        GridArrangement a;
        a.setColumns({{QStringLiteral("code"), QStringLiteral("รหัส")},
                      {QStringLiteral("cust"), QStringLiteral("ลูกค้า")},
                      {QStringLiteral("amount"), QStringLiteral("ยอด"), 80, GridFormat::Amount, QStringLiteral("0")}});
        a.setTotals({{QStringLiteral("amount"), QStringLiteral("amount")}});
        a.setTable(table());
        a.setSort(2, Qt::AscendingOrder);
        if (grouped)
            a.setGrouping({{1}});
        RecordingSink sink;
        // Visual order: the amount first, the customer column left out. An empty amount sorts first
        // and goes out as its fixed text "0", as a number.
        walkGrid(a, {{2, 80}, {0, 60}}, withFooter, sink);
        QCOMPARE(sink.calls, expected);
    }
};

QTEST_GUILESS_MAIN(TestExportSink)
#include "test_export_sink.moc"
