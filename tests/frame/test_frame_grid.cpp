/*
 * Drives a shown DataGrid with simulated mouse, key and drop events and compares what it displays
 * with the known rows of a test table. makeGrid builds the grid and usually loads the same six
 * records; the tests then group, sort, search, drag or reload, and read the outcome from the
 * model, the header, the footer and the helpers dump and shown. A recording seam is set up around
 * each test, so an error reported inside a handler fails the test even when its own checks pass.
 * Source rows count from 0 in query order, and view columns are one higher than field columns
 * because the row indicator takes column 0.
 */
#include "frame/grid/DataGrid.h"
#include "frame/grid/DataGridWidgets.h"
#include "frame/FrameFixture.h"
#include "frame/grid/GridModel.h"
#include "frame/GridTestKit.h"
#include "support/RecordingSeam.h"

#include <QAccessible>
#include <QApplication>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <memory>
#include <thread>

using namespace zel;
using zel::test::dump;
using zel::test::shown;

namespace {

// The order is part of the tests: a field's place here is its column number, so code is 0 and
// amount is 4. Header section 2 is therefore name, and the expected export order after a drag is
// written in these numbers.
GridColumns itemColumns()
{
    return {
        {"code", "รหัส", 70},
        {"name", "ชื่อสินค้า", 150},
        {"cat", "หมวด", 110},
        {"region", "ภาค", 60},
        {"amount", "ยอดเงิน", 100, GridFormat::Amount, "0"},
        {"qty", "จำนวน", 50, GridFormat::Integer},
        {"day", "วันที่", 90, GridFormat::Date},
    };
}

// Ordering by id fixes the source row numbers that tests expect, such as 2 for code 0003 and 4 for
// code 9.
const QString ItemsQuery = QStringLiteral("SELECT * FROM items ORDER BY id");

}  // namespace

class TestFrameGrid : public QObject {
    Q_OBJECT

    std::unique_ptr<DataGrid> grid;
    // Replaced before each test and read in cleanup, so errors of one test are not counted against
    // the next.
    std::unique_ptr<test::RecordingSeam> seam;

    // Sets columns and totals before any rows arrive. With load false the grid stays without a
    // result, for tests of the empty state and for those that hand over the rows themselves.
    void makeGrid(bool load = true)
    {
        grid = std::make_unique<DataGrid>();
        grid->setColumns(itemColumns());
        // The quantity's sum stands under another column, as the order list puts net under total.
        grid->setTotals({{"amount", "amount"}, {"qty", "name"}});
        grid->setGroupPanelVisible(true);
        grid->resize(900, 420);
        grid->show();
        // Tests aim their clicks at rectangles taken from the laid-out view, so the window has to
        // be exposed before any position is read.
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        if (load)
            grid->setResult(test::frameQuery(ItemsQuery));
    }

    // Searches the top level only, by the full text of column 0, which for a group holds caption,
    // value and record count. A group whose count has changed is no longer found under its old
    // text, and the result is then an invalid index.
    QModelIndex topRowWithText(const QString &text)
    {
        const GridModel *m = grid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == text)
                return m->index(r, 0);
        return {};
    }

    // Gives the name cell of the record with this code. Its place in the list of shown codes
    // serves as the position to look up, so the code must be among the shown rows; the 1 added
    // steps over the indicator column.
    QModelIndex dataIndexOfCode(const QString &code)
    {
        const int position = int(shown(*grid, "code").indexOf(code));
        return grid->model()->indexOfPosition(position, grid->arrangement().columnOfField("name") + 1);
    }

    // Sends the panel the two events of a drop without starting a drag. A refused enter event ends
    // it there, as it would under the mouse. The mime data can live on the stack because sendEvent
    // returns only after the event is handled. With from set, the column data comes from that
    // other grid.
    void dropOnPanel(int column, int x, const DataGrid *from = nullptr)
    {
        QWidget *panel = grid->groupPanel();
        QMimeData mime;
        mime.setData(DataGrid::columnMimeType(), (from ? from : grid.get())->columnMimeData(column));
        const QPointF at(x, panel->height() / 2);
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(panel, &enter);
        if (!enter.isAccepted())
            return;
        QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(panel, &drop);
    }

private slots:
    // Loaded once for the whole run: the tests only select from the table, so they can share it.
    void initTestCase() { test::loadFrameFixture(); }
    void init() { seam = std::make_unique<test::RecordingSeam>(); }
    void cleanup()
    {
        // No handler of the grid may have reached the error box.
        QCOMPARE(seam->errors, QStringList());
        // The grid goes first, so the seam is still in place while the grid is taken down.
        grid.reset();
        seam.reset();
    }

    void emptyBeforeAnyResult()
    {
        makeGrid(false);
        QCOMPARE(grid->model()->rowCount(), 0);
        // -1 means that no record is current; the same value is expected later when a group row is
        // current.
        QCOMPARE(grid->currentSourceRow(), -1);
        // The declared columns stand with their captions and widths.
        QCOMPARE(grid->header()->count(), 8);
        QCOMPARE(grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("ชื่อสินค้า"));
        QCOMPARE(grid->header()->sectionSize(2), 150);
        // A sum over no rows reads 0.00, whereas a column without a total has an empty text.
        QCOMPARE(grid->footerText("amount"), QStringLiteral("0.00"));
    }

    void showsQueryRows()
    {
        makeGrid();
        QCOMPARE(grid->rowCount(), 6);
        QCOMPARE(shown(*grid, "code"), QStringList({"0012", "05/05259", "0003", "10", "9", "0100"}));
        // Code 0100 has no amount and shows the column's own text "0"; a formatted zero would read
        // 0.00.
        QCOMPARE(shown(*grid, "amount"),
                 QStringList({"1,500.00", "-20.50", "1,234,567.89", "0.13", "100.00", "0"}));
        QCOMPARE(shown(*grid, "qty"), QStringList({"3", "12", "1", "48", "7", "30"}));
        QCOMPARE(grid->currentSourceRow(), 0);
        // Uniform rows of 20 pixels.
        QCOMPARE(grid->view()->visualRect(grid->model()->index(1, 1)).height(), GridRowHeight);
        QVERIFY(grid->view()->uniformRowHeights());
        // Numbers stand right-aligned.
        QCOMPARE(grid->model()->index(0, 5).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    }

    void indicatorAndFooterSwitch()
    {
        makeGrid();
        QVERIFY(!grid->view()->isColumnHidden(0));
        QVERIFY(grid->footer()->isVisible());
        grid->setRowIndicatorVisible(false);
        grid->setFooterVisible(false);
        QVERIFY(grid->view()->isColumnHidden(0));
        QVERIFY(!grid->footer()->isVisible());
        // The indicator is not a column of the export.
        QCOMPARE(grid->exportColumns().first().column, 0);
        // Seven entries, one for each declared column: export columns are numbered by field,
        // without the indicator.
        QCOMPARE(grid->exportColumns().size(), 7);
    }

    void grouping_data()
    {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("sortField");
        QTest::addColumn<int>("clicks");
        // One line for each row, indented two spaces per level. The number in brackets counts
        // records and not subgroups: with two levels, the food group says 3 and holds North with 2
        // and South with 1.
        QTest::addColumn<QStringList>("tree");
        // Thai order: the consonant after a leading vowel decides (code points would put อ first).
        QTest::newRow("one level") << QStringList{"cat"} << "" << 0
                                   << QStringList{"หมวด: เครื่องดื่ม (1)", "  10",
                                                  "หมวด: เครื่องปรุง (2)", "  05/05259", "  0100",
                                                  "หมวด: อาหาร (3)", "  0012", "  0003", "  9"};
        QTest::newRow("two levels") << QStringList{"cat", "region"} << "" << 0
                                    << QStringList{"หมวด: เครื่องดื่ม (1)", "  ภาค: North (1)", "    10",
                                                   "หมวด: เครื่องปรุง (2)", "  ภาค: North (1)", "    0100",
                                                   "  ภาค: South (1)", "    05/05259",
                                                   "หมวด: อาหาร (3)", "  ภาค: North (2)", "    0012", "    9",
                                                   "  ภาค: South (1)", "    0003"};
        QTest::newRow("two levels, other way round")
            << QStringList{"region", "cat"} << "" << 0
            << QStringList{"ภาค: North (4)", "  หมวด: เครื่องดื่ม (1)", "    10", "  หมวด: เครื่องปรุง (1)",
                           "    0100", "  หมวด: อาหาร (2)", "    0012", "    9",
                           "ภาค: South (2)", "  หมวด: เครื่องปรุง (1)", "    05/05259", "  หมวด: อาหาร (1)", "    0003"};
        // Two clicks sort descending. Within food the amounts 1,234,567.89, 1,500.00 and 100.00
        // give 0003, 0012, 9, while the groups themselves keep their ascending order.
        QTest::newRow("sorted by number within groups, descending")
            << QStringList{"cat"} << "amount" << 2
            << QStringList{"หมวด: เครื่องดื่ม (1)", "  10", "หมวด: เครื่องปรุง (2)", "  05/05259", "  0100",
                           "หมวด: อาหาร (3)", "  0003", "  0012", "  9"};
        QTest::newRow("sorted by Thai name within groups")
            << QStringList{"region"} << "name" << 1
            << QStringList{"ภาค: North (4)", "  0012", "  0100", "  9", "  10", "ภาค: South (2)", "  0003", "  05/05259"};
    }
    void grouping()
    {
        QFETCH(QStringList, groups);
        QFETCH(QString, sortField);
        QFETCH(int, clicks);
        QFETCH(QStringList, tree);
        makeGrid();
        for (const QString &f : groups)
            grid->groupBy(f);
        // Clicked after grouping, which hides the grouped sections, so a data row must not sort by
        // one of its own group fields.
        for (int i = 0; i < clicks; ++i)
            test::clickHeader(*grid, sortField);
        QCOMPARE(grid->groupedFields(), groups);
        QCOMPARE(dump(*grid, "code"), tree);
        // Grouped columns leave the header for the panel.
        for (const QString &f : groups)
            QVERIFY(grid->view()->isColumnHidden(grid->arrangement().columnOfField(f) + 1));
        QCOMPARE(static_cast<GroupPanel *>(grid->groupPanel())->chips().size(), groups.size());
        // Totals stay those of all rows.
        QCOMPARE(grid->footerText("amount"), QStringLiteral("1,236,147.52"));
    }

    void groupsOpenByUser()
    {
        makeGrid();
        grid->groupBy("cat");
        QSignalSpy doubles(grid.get(), &DataGrid::cellDoubleClicked);
        QTreeView *v = grid->view();
        const QModelIndex food = topRowWithText(QStringLiteral("หมวด: อาหาร (3)"));
        QVERIFY(food.isValid());
        QVERIFY(!v->isExpanded(food));
        // A row inside a closed group has no place in the view, and its rectangle is invalid.
        QVERIFY(!v->visualRect(grid->model()->index(0, 1, food)).isValid());

        // A double-click on the group row's text opens it, and is no cell's double-click.
        test::doubleClick(v->viewport(), v->visualRect(food.siblingAtColumn(2)).center());
        QVERIFY(v->isExpanded(food));
        QVERIFY(v->visualRect(grid->model()->index(2, 1, food)).isValid());
        QCOMPARE(doubles.count(), 0);

        // A click on the arrow closes and opens it.
        const QModelIndex drinks = topRowWithText(QStringLiteral("หมวด: เครื่องดื่ม (1)"));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, static_cast<GridTreeView *>(v)->groupArrowRect(drinks).center());
        QVERIFY(v->isExpanded(drinks));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, static_cast<GridTreeView *>(v)->groupArrowRect(drinks).center());
        QVERIFY(!v->isExpanded(drinks));

        // The keyboard: Right opens the current group.
        v->setFocus();
        const QModelIndex spices = topRowWithText(QStringLiteral("หมวด: เครื่องปรุง (2)"));
        v->setCurrentIndex(spices.siblingAtColumn(1));
        // The view has a current index here, but it is a group row and so stands for no record.
        QCOMPARE(grid->currentSourceRow(), -1);
        QTest::keyClick(v, Qt::Key_Right);
        QVERIFY(v->isExpanded(spices));

        // A new sort keeps open what the user opened.
        test::clickHeader(*grid, "name");
        // Groups are looked up again by their text, because a plain QModelIndex taken before the
        // sort is not kept up to date when the model is rearranged.
        QVERIFY(v->isExpanded(topRowWithText(QStringLiteral("หมวด: อาหาร (3)"))));
        QVERIFY(!v->isExpanded(topRowWithText(QStringLiteral("หมวด: เครื่องดื่ม (1)"))));
        QCOMPARE(grid->currentSourceRow(), -1);  // the group stays current
        QCOMPARE(grid->model()->groupOf(v->currentIndex()), grid->model()->groupOf(topRowWithText(QStringLiteral("หมวด: เครื่องปรุง (2)"))));

        grid->expandAll();
        // There is only one level of groups here, so going through the top level covers them all.
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            QVERIFY(v->isExpanded(grid->model()->index(r, 0)));
    }

    void groupingPanel()
    {
        makeGrid();
        const int region = grid->arrangement().columnOfField("region");
        const int cat = grid->arrangement().columnOfField("cat");
        // A header dropped on the panel groups by it.
        dropOnPanel(region, 200);
        QCOMPARE(grid->groupedFields(), QStringList{"region"});
        // Dropped left of the first chip, a second column becomes the outer level.
        dropOnPanel(cat, 1);
        QCOMPARE(grid->groupedFields(), QStringList({"cat", "region"}));
        QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("หมวด: เครื่องดื่ม (1)"));
        // A chip dropped right of the other moves inward.
        dropOnPanel(cat, grid->groupPanel()->width() - 5);
        QCOMPARE(grid->groupedFields(), QStringList({"region", "cat"}));
        // Another grid's column is not taken.
        DataGrid other;
        other.setColumns(itemColumns());
        // The other grid has the same columns, so the column number alone would fit this one too.
        // What must tell them apart is the grid the data came from.
        dropOnPanel(grid->arrangement().columnOfField("qty"), 5, &other);
        QCOMPARE(grid->groupedFields(), QStringList({"region", "cat"}));
        // A click on the chip turns the group order round.
        auto *panel = static_cast<GroupPanel *>(grid->groupPanel());
        // Fetched after the last drop, since regrouping can replace the chips and leave earlier
        // pointers behind.
        QList<GroupChip *> chips = panel->chips();
        QCOMPARE(chips.size(), 2);
        // Told apart by column, so the check does not lean on the order in which the chips are
        // listed.
        GroupChip *regionChip = chips[0]->column() == region ? chips[0] : chips[1];
        QVERIFY(regionChip->text().startsWith(QStringLiteral("ภาค")));
        QTest::mouseClick(regionChip, Qt::LeftButton);
        // Region is the outer level after the last drop, and ascending order would put North
        // first; South on top shows that the order was reversed.
        QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("ภาค: South (2)"));

        // The close button beside a chip ends its level; the column comes back to the header.
        QList<QToolButton *> closes;
        for (QToolButton *b : panel->findChildren<QToolButton *>(QStringLiteral("GroupChipRemove")))
            if (!b->isHidden())  // earlier ones wait for their deletion
                closes << b;
        QCOMPARE(closes.size(), 2);
        QToolButton *closeRegion = nullptr;
        // The button is recognised by its accessible name, which has to go on ending with the
        // column's caption.
        for (QToolButton *b : std::as_const(closes))
            if (b->accessibleName().endsWith(QStringLiteral("ภาค")))
                closeRegion = b;
        QVERIFY(closeRegion);
        QTest::mouseClick(closeRegion, Qt::LeftButton);
        QCOMPARE(grid->groupedFields(), QStringList{"cat"});
        QVERIFY(!grid->view()->isColumnHidden(region + 1));
        grid->clearGrouping();
        // Six top rows are the six records again, with no group row among them.
        QCOMPARE(grid->model()->rowCount(), 6);
        QVERIFY(!grid->view()->isColumnHidden(cat + 1));
    }

    void dragsOutOfHeaderAndPanel()
    {
        makeGrid();
        QHeaderView *h = grid->header();
        QSignalSpy out(static_cast<GridHeader *>(h), &GridHeader::sectionDraggedOut);
        const QPoint from = test::sectionCentre(*grid, "region");
        // Up out of the header: a drag towards the panel, neither a move nor a click.
        QTest::mousePress(h->viewport(), Qt::LeftButton, {}, from);
        // The cursor first goes 4 pixels sideways, as if to move the section, and then above the
        // header. The section must still stand at its old place afterwards.
        QTest::mouseMove(h->viewport(), from + QPoint(4, 0));
        QTest::mouseMove(h->viewport(), QPoint(from.x(), -20));
        QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, QPoint(from.x(), -20));
        QCOMPARE(out.count(), 1);
        // The signal carries the header section, which is the field column plus 1.
        QCOMPARE(out.first().first().toInt(), grid->arrangement().columnOfField("region") + 1);
        QCOMPARE(h->visualIndex(grid->arrangement().columnOfField("region") + 1),
                 grid->arrangement().columnOfField("region") + 1);
        // No section carries the sort mark, so the release was not taken for a click.
        QCOMPARE(h->sortIndicatorSection(), -1);
        // The header is ready for the next click.
        test::clickHeader(*grid, "qty");
        QCOMPARE(shown(*grid, "code").first(), QStringLiteral("0003"));

        // A chip dragged off the panel and dropped where nothing takes it ends its level
        // (the offscreen platform drops every drag nowhere).
        grid->groupBy("cat");
        // Ending the level can delete the chip while the mouse move is still being handled. The
        // QPointer then turns null and the release below is skipped.
        QPointer<GroupChip> chip = static_cast<GroupPanel *>(grid->groupPanel())->chips().first();
        QTest::mousePress(chip, Qt::LeftButton, {}, QPoint(5, 5));
        // Three times the platform's drag distance, so the move counts as a drag whatever that
        // setting is.
        QTest::mouseMove(chip, QPoint(5, 5 + 3 * QApplication::startDragDistance()));
        if (chip)
            QTest::mouseRelease(chip, Qt::LeftButton, {}, QPoint(5, 40));
        QCOMPARE(grid->groupedFields(), QStringList());
        QCOMPARE(grid->model()->rowCount(), 6);
    }

    // A search's rows are made ready where they were fetched (arranged as the grid stands and
    // its columns measured) and shown as the same rows given on the window thread would be.
    void loadMadeOnAnotherThread_data()
    {
        QTest::addColumn<QString>("groupField");
        QTest::addColumn<QString>("sortField");
        QTest::addColumn<QString>("findText");
        QTest::newRow("as the query gives them") << ""
                                                 << ""
                                                 << "";
        QTest::newRow("grouped and sorted") << "region"
                                            << "amount"
                                            << "";
        QTest::newRow("found, sorted by name") << ""
                                               << "name"
                                               << "north";
    }
    void loadMadeOnAnotherThread()
    {
        QFETCH(QString, groupField);
        QFETCH(QString, sortField);
        QFETCH(QString, findText);
        makeGrid(false);
        if (!groupField.isEmpty())
            grid->groupBy(groupField);
        if (!sortField.isEmpty())
            grid->sortBy(sortField, Qt::DescendingOrder);
        grid->setFindText(findText);
        const ResultTable rows = test::frameQuery(ItemsQuery);
        // Taken once grouping, sort and find text are set, so that the rows are prepared for that
        // state.
        const GridLoader loader = grid->loader();
        GridLoad load;
        std::thread worker([&] { load = loader.prepare(rows); });
        // The join comes before load is read, so the two threads never use it at the same time and
        // no lock is needed.
        worker.join();
        // One width for each field column; the indicator has none.
        QCOMPARE(int(load.needed.size()), grid->arrangement().columnCount());
        grid->setLoad(load);
        // Puts what a user would see into one list of texts: the rows or tree, two totals, the row
        // count and the width of every section. A difference in any of them fails the comparison.
        const auto state = [&] {
            QStringList s = dump(*grid, "code");
            s << grid->footerText("amount") << grid->footerText("name") << grid->rowCountText();
            for (int section = 0; section < grid->header()->count(); ++section)
                s << QString::number(grid->header()->sectionSize(section));
            return s;
        };
        // Read before setResult, which replaces what the load has shown.
        const QStringList loaded = state();
        grid->setResult(rows);
        QCOMPARE(loaded, state());
        // Rules out that the two states agree only because both are empty.
        QVERIFY(grid->rowCount() > 0);
    }

    // The window thread takes the widths as they were measured with the rows, reading none.
    void loadKeepsItsMeasures()
    {
        makeGrid(false);
        const ResultTable rows = test::frameQuery(ItemsQuery);
        GridLoad load = grid->loader().prepare(rows);
        const int amount = grid->arrangement().columnOfField("amount");
        // Deliberately not a width that measuring would give, so a section of 250 can only have
        // come from the load.
        load.needed[size_t(amount)] = 250;
        grid->setLoad(load);
        QCOMPARE(grid->header()->sectionSize(amount + 1), 250);
        QCOMPARE(grid->fittedWidth(amount), 100);  // measured again here: its declared width
    }

    // Settings changed while the search ran: the rows are arranged as the grid now stands.
    void loadAfterTheGridChanged()
    {
        makeGrid(false);
        // Taken before the find text is set, so the load is prepared for a grid that shows all
        // rows.
        const GridLoader loader = grid->loader();
        grid->setFindText("north");
        GridLoad load = loader.prepare(test::frameQuery(ItemsQuery));
        QCOMPARE(load.arrangement.rows().size(), 6);  // made before the find text
        grid->setLoad(load);
        // Taking the load over as prepared would show six rows. The four North records sum to
        // 1,500.00 + 0.13 + 100.00 = 1,600.13, as 0100 has no amount to add.
        QCOMPARE(shown(*grid, "code"), QStringList({"0012", "10", "9", "0100"}));
        QCOMPARE(grid->footerText("amount"), QStringLiteral("1,600.13"));
    }

    void find_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("total");
        // Tone marks count: "นำ" is not inside "น้ำดื่ม".
        QTest::newRow("Thai with tone mark") << "น้ำ" << QStringList{"10"} << "0.13";
        QTest::newRow("Thai without") << "นำ" << QStringList{"9"} << "100.00";
        QTest::newRow("Thai inside a word") << "ไก่" << QStringList{"0100"} << "0.00";
        QTest::newRow("Latin, any case") << "north" << QStringList{"0012", "10", "9", "0100"} << "1,600.13";
        // The search goes by the text on display, thousands separators included.
        QTest::newRow("the displayed number") << "1,234,567" << QStringList{"0003"} << "1,234,567.89";
        QTest::newRow("a code") << "05/05" << QStringList{"05/05259"} << "-20.50";
        QTest::newRow("the displayed date") << "2025" << QStringList{"10"} << "0.13";
        QTest::newRow("nothing") << "ไม่มี" << QStringList{} << "0.00";
    }
    void find()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, codes);
        QFETCH(QString, total);
        makeGrid();
        QVERIFY(grid->findEdit()->isVisible());
        grid->findEdit()->setFocus();
        test::typeText(grid->findEdit(), typed);
        QCOMPARE(shown(*grid, "code"), codes);
        // Without groups the top rows are the found records, so the two counts must agree.
        QCOMPARE(grid->model()->rowCount(), codes.size());
        // The footer sums what is shown.
        QCOMPARE(grid->footerText("amount"), total);
        // Esc clears the find text and every row comes back.
        QTest::keyClick(grid->findEdit(), Qt::Key_Escape);
        QCOMPARE(grid->rowCount(), 6);
    }

    void findWithinGroups()
    {
        makeGrid();
        grid->groupBy("cat");
        grid->setFindText(QStringLiteral("north"));
        // The counts follow the found records: food drops from 3 to 2, because 0003 lies in the
        // South.
        QCOMPARE(dump(*grid, "code"), QStringList({"หมวด: เครื่องดื่ม (1)", "  10", "หมวด: เครื่องปรุง (1)", "  0100",
                                                   "หมวด: อาหาร (2)", "  0012", "  9"}));
    }

    void sortByHeader_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QStringList>("codes");
        // กะทิ, เกลือ, ข้าวสาร, ไข่ไก่, นำเข้า, น้ำดื่ม: by consonant, leading vowels after it.
        QTest::newRow("Thai ascending") << "name" << 1 << QStringList{"0003", "05/05259", "0012", "0100", "9", "10"};
        QTest::newRow("Thai descending") << "name" << 2 << QStringList{"10", "9", "0100", "0012", "05/05259", "0003"};
        // Code 0100 comes before -20.50 although it shows 0, so the order goes by the missing
        // value and not by the displayed text.
        QTest::newRow("numbers, empty first") << "amount" << 1 << QStringList{"0100", "05/05259", "10", "9", "0012", "0003"};
        QTest::newRow("numbers descending") << "amount" << 2 << QStringList{"0003", "0012", "9", "10", "05/05259", "0100"};
        // As text, 12 would stand before 3; as numbers the order is 1, 3, 7, 12, 30, 48.
        QTest::newRow("whole numbers, not as text") << "qty" << 1 << QStringList{"0003", "0012", "9", "05/05259", "0100", "10"};
        QTest::newRow("dates by time, not by text") << "day" << 1 << QStringList{"10", "05/05259", "9", "0012", "0100", "0003"};
        // Compared character by character, 10 comes before 9, and 0100 before 05/05259.
        QTest::newRow("codes as text") << "code" << 1 << QStringList{"0003", "0012", "0100", "05/05259", "10", "9"};
        QTest::newRow("third click: ascending again") << "qty" << 3 << QStringList{"0003", "0012", "9", "05/05259", "0100", "10"};
    }
    void sortByHeader()
    {
        QFETCH(QString, field);
        QFETCH(int, clicks);
        QFETCH(QStringList, codes);
        makeGrid();
        for (int i = 0; i < clicks; ++i)
            test::clickHeader(*grid, field);
        QCOMPARE(shown(*grid, "code"), codes);
        // The view shows the same order.
        for (int r = 0; r < codes.size(); ++r)
            QCOMPARE(grid->model()->index(r, 1).data().toString(), codes[r]);
        QCOMPARE(grid->header()->sortIndicatorSection(), grid->arrangement().columnOfField(field) + 1);
    }

    void indicatorColumnDoesNotSort()
    {
        makeGrid();
        test::clickHeader(*grid, "qty");
        // The middle of the indicator's section. The mark and the order must both stay with the
        // quantity sorted just before.
        QTest::mouseClick(grid->header()->viewport(), Qt::LeftButton, {}, QPoint(GridIndicatorWidth / 2, 5));
        QCOMPARE(grid->header()->sortIndicatorSection(), grid->arrangement().columnOfField("qty") + 1);
        QCOMPARE(shown(*grid, "code").first(), QStringLiteral("0003"));
    }

    void footer()
    {
        makeGrid();
        QCOMPARE(grid->footerText("amount"), QStringLiteral("1,236,147.52"));
        // The sum of another field under a named column.
        QCOMPARE(grid->footerText("name"), QStringLiteral("101.00"));
        QCOMPARE(grid->footerText("code"), QString());
        QVERIFY(grid->footer()->accessibleDescription().contains(QStringLiteral("ยอดเงิน: 1,236,147.52")));
        grid->groupBy("region");
        QCOMPARE(grid->footerText("amount"), QStringLiteral("1,236,147.52"));
        // A new result, new totals.
        grid->setResult(test::frameQuery(QStringLiteral("SELECT * FROM items WHERE id IN (1, 2) ORDER BY id")));
        // Only the two records of the new result count: 1,500.00 - 20.50 = 1,479.50, and the
        // quantities 3 + 12 = 15.
        QCOMPARE(grid->footerText("amount"), QStringLiteral("1,479.50"));
        QCOMPARE(grid->footerText("name"), QStringLiteral("15.00"));
    }

    // A total's cell hints what the total is: its display text, else its column's caption.
    void footerHint_data()
    {
        QTest::addColumn<QString>("under");
        QTest::addColumn<QString>("hint");  // empty: no hint
        QTest::newRow("display text of its own") << "name" << QStringLiteral("มูลค่ารวม");
        QTest::newRow("the column's caption") << "amount" << QStringLiteral("ยอดเงิน");
        QTest::newRow("no total under the column") << "code" << QString();
    }
    void footerHint()
    {
        QFETCH(QString, under);
        QFETCH(QString, hint);
        makeGrid();
        // Replaces the totals from makeGrid and gives only the quantity's total a display text, so
        // the amount has to fall back on its caption.
        grid->setTotals({{"amount", "amount"}, {"qty", "name", QStringLiteral("มูลค่ารวม")}});
        QCOMPARE(grid->footerDisplayText(under), hint);
        QWidget *footer = grid->footer();
        const int logical = grid->arrangement().columnOfField(under) + 1;
        QVERIFY(logical > 0);
        // The middle of the footer cell below the column's header section.
        const QPoint inHeader(grid->header()->sectionViewportPosition(logical) + grid->header()->sectionSize(logical) / 2, 1);
        // Header and footer are separate widgets, so the x goes through the grid's coordinates to
        // reach the footer; the y is simply the footer's middle.
        const QPoint at(footer->mapFrom(grid.get(), grid->header()->viewport()->mapTo(grid.get(), inHeader)).x(),
                        footer->height() / 2);
        // Clears a tip left from before, which could otherwise pass for this cell's hint.
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, at, footer->mapToGlobal(at));
        QApplication::sendEvent(footer, &help);
        QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), hint);
        QToolTip::hideText();
        if (!hint.isEmpty())
            QVERIFY(footer->accessibleDescription().contains(hint + QStringLiteral(": ") + grid->footerText(under)));
    }

    void doubleClick_data()
    {
        QTest::addColumn<QString>("target");
        // The source row the signal must carry, or -1 where no signal may come.
        QTest::addColumn<int>("emitted");
        QTest::newRow("data cell") << "data" << 2;  // the source row of "0003"
        QTest::newRow("group row") << "group" << -1;
        QTest::newRow("empty grid") << "empty" << -1;
        QTest::newRow("below the rows") << "below" << -1;
    }
    void doubleClick()
    {
        QFETCH(QString, target);
        QFETCH(int, emitted);
        makeGrid(target != "empty");
        QSignalSpy doubles(grid.get(), &DataGrid::cellDoubleClicked);
        QTreeView *v = grid->view();
        // Used as it stands for the empty grid, where a first row would otherwise be; the other
        // targets set their own point.
        QPoint at(100, 10);
        if (target == "data")
            at = v->visualRect(dataIndexOfCode("0003")).center();
        if (target == "group") {
            grid->groupBy("cat");
            // After grouping, the first top row is a group row.
            at = v->visualRect(grid->model()->index(0, 2)).center();
        }
        // Six rows of 20 pixels end at 120, well above the bottom of a grid 420 high.
        if (target == "below")
            at = QPoint(100, v->viewport()->height() - 5);
        test::doubleClick(v->viewport(), at);
        if (emitted < 0) {
            QCOMPARE(doubles.count(), 0);
        } else {
            QCOMPARE(doubles.count(), 1);
            QCOMPARE(doubles.first().first().toInt(), emitted);
            QCOMPARE(grid->currentSourceRow(), emitted);
        }
    }

    void clickMakesRowCurrent()
    {
        makeGrid();
        QSignalSpy clicks(grid.get(), &DataGrid::cellClicked);
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, grid->view()->visualRect(dataIndexOfCode("9")).center());
        QCOMPARE(clicks.count(), 1);
        // Code 9 belongs to the fifth record, source row 4.
        QCOMPARE(clicks.first().first().toInt(), 4);
        QCOMPARE(grid->currentSourceRow(), 4);
        // The column is declared as "name", so a field is found without regard to case.
        QCOMPARE(grid->currentValue("NAME").toString(), QStringLiteral("นำเข้า"));
        // Sorting keeps the same record current.
        test::clickHeader(*grid, "amount");
        QCOMPARE(grid->currentSourceRow(), 4);
    }

    void columnsMoveByDragging()
    {
        makeGrid();
        // The header section moves, but the column keeps its number: the export lists the columns
        // as they stand on screen, with 4 for amount now in front.
        test::dragHeader(*grid, "amount", "code");
        QList<int> order;
        for (const ExportColumn &c : grid->exportColumns())
            order << c.column;
        QCOMPARE(order, QList<int>({4, 0, 1, 2, 3, 5, 6}));
        // The indicator stays first.
        QCOMPARE(grid->header()->logicalIndex(0), 0);
    }

    void cellsReachAccessibility()
    {
        makeGrid();
        QAccessibleInterface *view = QAccessible::queryAccessibleInterface(grid->view());
        QVERIFY(view);
        QAccessibleTableInterface *table = view->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 6);
        // Row 2, column 2 is the name of the third record, since column 0 of the table is the
        // indicator.
        QAccessibleInterface *cell = table->cellAt(2, 2);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("กะทิ"));
        QCOMPARE(grid->findEdit()->accessibleName(), QStringLiteral("ค้นหาในตาราง"));
    }
};

// Widgets need a QApplication, which this macro creates; the guiless one would not do here.
QTEST_MAIN(TestFrameGrid)
#include "test_frame_grid.moc"
