// The grid's column widths without a widget: what each column needs from its texts, then the
// room shared out. Texts here are 7 pixels a character, so every width can be worked out by hand.
#include "frame/grid/GridFit.h"

#include <QTest>

using namespace zel;

using Widths = std::vector<int>;
using UserWidths = QHash<int, int>;
Q_DECLARE_METATYPE(Widths)
Q_DECLARE_METATYPE(UserWidths)

namespace {

constexpr int kMargin = 6;
constexpr int kIndicator = 16;

GridTextWidth sevenPixels()
{
    return {[](const QString &text) { return 7 * int(text.size()); }, [](QChar) { return 7; }};
}

GridTextMeasure measure()
{
    // Captions: code 40, name 30, note 90 (wider than free text's least), count 30, ref 30.
    return {sevenPixels(), sevenPixels(), sevenPixels(), kMargin, {40, 30, 90, 30, 30}};
}

// Needs: code 7 characters (55 with the margin), name 30 (216), note 16 (118), count 1234567
// (55); ref only its caption. Designed: code and count 0 (as they need), name and note 100,
// ref 70.
GridArrangement sample()
{
    ResultTable t;
    const auto col = [](const char *n, QMetaType::Type type) { return ResultColumn{QString::fromLatin1(n), QMetaType(type)}; };
    t.columns = {col("Code", QMetaType::QString), col("Name", QMetaType::QString), col("Note", QMetaType::QString),
                 col("Count", QMetaType::LongLong), col("Ref", QMetaType::QString)};
    t.rows.append({QStringLiteral("IT-0001"), QString(10, u'N'), QString(16, u'n'), qlonglong(1234567), QStringLiteral("x")});
    t.rows.append({QStringLiteral("IT-02"), QString(30, u'M'), QString(16, u'm'), qlonglong(-5), QStringLiteral("y")});
    GridArrangement a;
    a.setColumns({codeColumn({"Code", "รหัส"}),
                  {"Name", "ชื่อ"},
                  {"Note", "หมายเหตุ"},
                  {"Count", "นับ", 0, GridFormat::Integer},
                  {.field = "Ref", .caption = "อ้างอิง", .width = 70, .role = GridRole::Fixed}});
    a.setTable(t);
    return a;
}

GridFit::Room room(int width, std::vector<bool> hidden = std::vector<bool>(5, false), int indicator = kIndicator)
{
    return {width, indicator, std::move(hidden), measure().captions};
}

}  // namespace

class TestGridFit : public QObject {
    Q_OBJECT
private slots:
    void measuresWhatColumnsNeed()
    {
        const GridArrangement a = sample();
        const GridTextMeasure m = measure();
        QCOMPARE(m.neededWidth(a, 0), 55);  // a code is never cut
        QCOMPARE(m.neededWidth(a, 1), 30);  // free text needs its caption only
        QCOMPARE(m.neededWidth(a, 3), 55);  // the widest figure
        QCOMPARE(m.neededWidth(a, 4), 30);
        QCOMPARE(m.wholeTextWidth(a, 1), 216);
        QCOMPARE(m.wholeTextWidth(a, 2), 118);
        QCOMPARE(GridFit::designedWidth(a, 0), 0);
        QCOMPARE(GridFit::designedWidth(a, 1), GridDefaultColumnWidth);
        QCOMPARE(GridFit::designedWidth(a, 3), 0);
        QCOMPARE(GridFit::designedWidth(a, 4), 70);
        QVERIFY(GridFit::mayShowCut(a, 1));
        QVERIFY(!GridFit::mayShowCut(a, 0));
        QVERIFY(!GridFit::mayShowCut(a, 3));
        QVERIFY(!GridFit::mayShowCut(a, 4));
    }

    void share_data()
    {
        QTest::addColumn<int>("roomWidth");
        QTest::addColumn<UserWidths>("user");
        QTest::addColumn<int>("hiddenColumn");  // -1: none
        QTest::addColumn<Widths>("before");     // the widths before the room is shared
        QTest::addColumn<Widths>("after");
        const Widths designed{55, 100, 100, 55, 70};  // 396 with the indicator
        // Room to spare: the cut texts take it, each up to its whole text, no more.
        QTest::newRow("spare room makes cut texts whole") << 1000 << UserWidths{} << -1 << designed << Widths{55, 216, 118, 55, 70};
        // Short of that: the least cut is made whole first, the rest goes to the others.
        QTest::newRow("least cut made whole first") << 456 << UserWidths{} << -1 << designed << Widths{55, 142, 118, 55, 70};
        QTest::newRow("little room shared alike") << 416 << UserWidths{} << -1 << designed << Widths{55, 110, 110, 55, 70};
        QTest::newRow("exactly the room: nothing moves") << 396 << UserWidths{} << -1 << designed << designed;
        // Too narrow: free text gives up room, the widest first, never below 80 or its caption.
        QTest::newRow("free text gives up room first") << 366 << UserWidths{} << -1 << designed << Widths{55, 80, 90, 55, 70};
        // Free text at its least: the others down to what they need; figures and codes stay whole.
        QTest::newRow("then the others down to their needs")
            << 336 << UserWidths{} << -1 << designed << Widths{55, 80, 90, 55, 40};
        QTest::newRow("then the scrollbar") << 200 << UserWidths{} << -1 << designed << Widths{55, 80, 90, 55, 30};
        // The user's widths win; a figure is never cut by one.
        QTest::newRow("user widths stay, figures whole")
            << 1000 << UserWidths{{1, 150}, {3, 40}} << -1 << Widths{55, 150, 100, 55, 70} << Widths{55, 150, 118, 55, 70};
        QTest::newRow("user widths stay when narrow")
            << 366 << UserWidths{{1, 150}, {3, 40}} << -1 << Widths{55, 150, 100, 55, 70} << Widths{55, 150, 90, 55, 30};
        QTest::newRow("user width below the need of a fixed column")
            << 366 << UserWidths{{4, 20}} << -1 << Widths{55, 100, 100, 55, 20} << Widths{55, 110, 110, 55, 20};
        // A hidden column takes no room and gets none.
        QTest::newRow("hidden column left out") << 366 << UserWidths{} << 1 << designed << Widths{55, 100, 118, 55, 70};
    }

    void share()
    {
        QFETCH(int, roomWidth);
        QFETCH(UserWidths, user);
        QFETCH(int, hiddenColumn);
        QFETCH(Widths, before);
        QFETCH(Widths, after);
        const GridArrangement a = sample();
        GridFit fit;
        QVERIFY(!fit.isMeasured(a.columnCount()));
        fit.measure(a, measure());
        QVERIFY(fit.isMeasured(a.columnCount()));
        Widths widths = fit.widths(a, user);
        QCOMPARE(widths, before);
        std::vector<bool> hidden(5, false);
        if (hiddenColumn >= 0)
            hidden[size_t(hiddenColumn)] = true;
        // The whole texts are measured when a cut text first wants them.
        const GridTextMeasure m = measure();
        fit.share(a, user, room(roomWidth, hidden), widths, [&](int column) { return m.wholeTextWidth(a, column); });
        QCOMPARE(widths, after);
    }

    void indicatorHiddenGivesItsRoom()
    {
        const GridArrangement a = sample();
        GridFit fit;
        fit.measure(a, measure());
        Widths widths = fit.widths(a, {});
        fit.share(a, {}, room(380, std::vector<bool>(5, false), 0), widths, [](int) { return 0; });
        QCOMPARE(widths, (Widths{55, 100, 100, 55, 70}));
        widths = fit.widths(a, {});
        fit.share(a, {}, room(380), widths, [](int) { return 0; });
        QCOMPARE(widths, (Widths{55, 92, 92, 55, 70}));  // the indicator's 16 pixels, from both alike
    }

    // A load measured on the worker leaves the whole texts to be measured when first wanted:
    // only the cut texts' ones, each once.
    void wholeTextsMeasuredOnceWhenWanted()
    {
        const GridArrangement a = sample();
        const GridTextMeasure m = measure();
        Widths needed;
        for (int c = 0; c < a.columnCount(); ++c)
            needed.push_back(m.neededWidth(a, c));
        GridFit fit;
        fit.take(a, needed, Widths(5, -1));
        QList<int> asked;
        const auto whole = [&](int column) {
            asked << column;
            return column == 1 ? 200 : 130;
        };
        Widths widths = fit.widths(a, {});
        QCOMPARE(widths, (Widths{55, 100, 100, 55, 70}));
        fit.share(a, {}, room(1000), widths, whole);
        QCOMPARE(widths, (Widths{55, 200, 130, 55, 70}));
        QCOMPARE(asked, (QList<int>{1, 2}));
        widths = fit.widths(a, {});
        fit.share(a, {}, room(1000), widths, whole);
        QCOMPARE(asked, (QList<int>{1, 2}));
        // A load with a different number of columns is not taken as measured.
        QVERIFY(!fit.isMeasured(a.columnCount() + 1));
    }
};

QTEST_GUILESS_MAIN(TestGridFit)
#include "test_grid_fit.moc"
