// The rows of a fetched table in their compact form: every cell reads back as the value that
// went in (type and null type included), whatever the mix of a column; rows of two fetches
// joined; copies that share until one changes.
#include "data/ResultTable.h"

#include <QDate>
#include <QTest>

using namespace zel;

namespace {
QString describe(const QVariant &v)
{
    return QStringLiteral("%1:%2:%3:%4")
        .arg(QString::fromLatin1(v.metaType().name() ? v.metaType().name() : "-"))
        .arg(v.isNull())
        .arg(v.typeId() == QMetaType::QString && v.toString().isNull())
        .arg(v.toString());
}

QStringList describe(const QList<QVariant> &values)
{
    QStringList out;
    for (const QVariant &v : values)
        out << describe(v);
    return out;
}

QList<QVariant> column(const ResultRows &rows, int c)
{
    QList<QVariant> out;
    for (int r = 0; r < rows.size(); ++r)
        out << rows.cell(r, c);
    return out;
}
}  // namespace

class TestResultRows : public QObject {
    Q_OBJECT

private slots:
    void cellsReadBackAsTheyCame_data()
    {
        QTest::addColumn<QList<QVariant>>("values");
        const QVariant textNull(QMetaType(QMetaType::QString));
        const QVariant realNull(QMetaType(QMetaType::Double));
        QTest::newRow("texts, repeated, empty and a null string") << QList<QVariant>{
            "ก", "b", "ก", QString(""), QVariant(QString()), textNull, "b"};
        QTest::newRow("typed nulls first") << QList<QVariant>{textNull, textNull, "x", textNull};
        QTest::newRow("only nulls") << QList<QVariant>{realNull, realNull};
        QTest::newRow("untyped nulls") << QList<QVariant>{QVariant(), 1.5, QVariant()};
        QTest::newRow("doubles") << QList<QVariant>{1.25, -0.0, 1e300, realNull, 3.0};
        QTest::newRow("whole numbers of each width")
            << QList<QVariant>{QVariant(qlonglong(-9007199254740993LL)), QVariant(qlonglong(7)), QVariant(QMetaType(QMetaType::LongLong))};
        QTest::newRow("unsigned beyond the signed range") << QList<QVariant>{QVariant(qulonglong(18446744073709551615ULL)), QVariant(qulonglong(1))};
        QTest::newRow("ints") << QList<QVariant>{QVariant(int(-5)), QVariant(int(2147483647))};
        QTest::newRow("exact decimals as text in a number column") << QList<QVariant>{"12345678901234.5678", realNull, "0.0001"};
        QTest::newRow("a text among numbers") << QList<QVariant>{1.0, "n/a", 2.0};
        QTest::newRow("ints then long longs") << QList<QVariant>{QVariant(int(1)), QVariant(qlonglong(2))};
        QTest::newRow("nulls of two types") << QList<QVariant>{textNull, realNull, "t"};
        QTest::newRow("dates and others") << QList<QVariant>{QDate(2026, 3, 1), QDateTime(QDate(2026, 1, 2), QTime(3, 4)),
                                                             QByteArray("\0x", 2), QVariant(QMetaType(QMetaType::QDate))};
    }
    void cellsReadBackAsTheyCame()
    {
        QFETCH(QList<QVariant>, values);
        ResultRows rows;
        for (const QVariant &v : values)
            rows.append(QList<QVariant>{v, QStringLiteral("k")});
        QCOMPARE(rows.size(), int(values.size()));
        QCOMPARE(rows.columnCount(), 2);
        QCOMPARE(describe(column(rows, 0)), describe(values));
        // One at a time, changed in place.
        ResultRows changed = rows;
        for (int r = 0; r < changed.size(); ++r)
            changed.setCell(r, 0, values[values.size() - 1 - r]);
        QList<QVariant> reversed(values.rbegin(), values.rend());
        QCOMPARE(describe(column(changed, 0)), describe(reversed));
        QCOMPARE(describe(column(rows, 0)), describe(values));  // the copy it was made from is as it was
        // Two fetches of the same values joined.
        ResultRows twice = rows;
        twice.appendRows(ResultRows(rows));
        QCOMPARE(describe(column(twice, 0)), describe(values + values));
        // Mapped through a function that keeps them.
        ResultRows mapped = rows;
        mapped.transformColumn(0, [](const QVariant &v) { return v; });
        QCOMPARE(describe(column(mapped, 0)), describe(values));
    }

    // A column read in place gives what cell() gives, its texts and numbers where its kind
    // keeps them.
    void readInPlace_data() { cellsReadBackAsTheyCame_data(); }
    void readInPlace()
    {
        QFETCH(QList<QVariant>, values);
        using View = ResultRows::ColumnView;
        ResultRows rows;
        for (const QVariant &v : values)
            rows.append(QList<QVariant>{v, QStringLiteral("k")});
        const View view = rows.columnView(0);
        QList<QVariant> read;
        for (int r = 0; r < rows.size(); ++r)
            read << view.cell(r);
        QCOMPARE(describe(read), describe(values));
        for (int r = 0; r < rows.size(); ++r) {
            const QVariant &v = values[r];
            switch (view.kind) {
            case View::Text:
                QCOMPARE(view.text[r] == View::NullCell, v.isNull());
                if (view.text[r] < View::NullString)
                    QCOMPARE(view.strings->at(view.text[r]), v.toString());
                break;
            case View::Real:
            case View::Whole:
                QCOMPARE(view.isNull(r), v.isNull());
                if (!v.isNull())
                    QCOMPARE(view.kind == View::Real ? view.real[r] : view.wholeAsDouble(r), v.toDouble());
                break;
            case View::Nulls: QVERIFY(v.isNull() || !v.isValid()); break;
            case View::Any: QCOMPARE(describe(view.any->at(r)), describe(v)); break;
            }
        }
        const View same = rows.columnView(1);
        QCOMPARE(int(same.kind), int(View::Text));
        QCOMPARE(same.strings->size(), 1);                         // one text, once
        QCOMPARE(int(rows.columnView(2).kind), int(View::Nulls));  // past the last column
    }

    // Rows of another fetch after these, a column's kinds differing between them.
    void joinedFetches()
    {
        ResultRows a, b;
        a = {{"x", 1.0, QVariant(QMetaType(QMetaType::QString))}, {"y", 2.0, "ก"}};
        b = {{"y", "2.5", "ข"}, {"z", 3.0, QVariant(QMetaType(QMetaType::QString))}};
        a.appendRows(std::move(b));
        QCOMPARE(a.size(), 4);
        QCOMPARE(describe(column(a, 0)), describe(QList<QVariant>{"x", "y", "y", "z"}));
        QCOMPARE(describe(column(a, 1)), describe(QList<QVariant>{1.0, 2.0, "2.5", 3.0}));
        QCOMPARE(describe(column(a, 2)),
                 describe(QList<QVariant>{QVariant(QMetaType(QMetaType::QString)), "ก", "ข", QVariant(QMetaType(QMetaType::QString))}));
        QVERIFY(b.isEmpty());
        a += a;
        QCOMPARE(a.size(), 8);
        QCOMPARE(a.at(7).at(0), QVariant("z"));
    }

    void rowsAsLists()
    {
        ResultRows rows;
        rows << QList<QVariant>{"a", 1.0} << QList<QVariant>{"b"};  // a short row is filled with nulls
        rows.append({"c", 3.0, "wider"});                           // a wider one widens the table
        QCOMPARE(rows.columnCount(), 3);
        QCOMPARE(rows.value(1), (QList<QVariant>{"b", QVariant(), QVariant()}));
        QCOMPARE(rows.value(0).at(2), QVariant());
        QCOMPARE(rows.value(5), QList<QVariant>());
        const QList<QVariant> &first = rows.first();
        QCOMPARE(first, (QList<QVariant>{"a", 1.0, QVariant()}));
        QStringList seen;
        for (const auto &row : rows)
            for (const QVariant &v : row)
                seen << v.toString();
        QCOMPARE(seen, (QStringList{"a", "1", "", "b", "", "", "c", "3", "wider"}));
        rows.removeAt(0);
        QCOMPARE(rows.toList(), (QList<QList<QVariant>>{{"b", QVariant(), QVariant()}, {"c", 3.0, "wider"}}));
        rows.clear();
        QVERIFY(rows.isEmpty());
        QCOMPARE(rows.columnCount(), 0);
    }

    // A table of a report's shape holds far less than a list of variants: each text once.
    void compactForRepeatedTexts()
    {
        ResultRows rows;
        for (int i = 0; i < 10000; ++i)
            rows.append({QStringLiteral("GR%1").arg(i / 4, 8, 10, QChar(u'0')), QStringLiteral("ผู้ขาย %1").arg(i % 50),
                         QStringLiteral("2026-03-%1").arg(1 + i % 28, 2, 10, QChar(u'0')), double(i), double(i) / 3});
        // As variants, five to a row, they would take over 200 bytes a row before any text.
        QVERIFY2(rows.bytes() / rows.size() < 120, qPrintable(QString::number(rows.bytes() / rows.size())));
        QCOMPARE(rows.cell(9999, 0), QVariant(QStringLiteral("GR00002499")));
        QCOMPARE(rows.cell(9999, 4), QVariant(9999.0 / 3));
    }
};

QTEST_GUILESS_MAIN(TestResultRows)
#include "test_result_rows.moc"
