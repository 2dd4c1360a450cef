// A grid's layout as the user leaves it: widths set by hand, order, hidden columns, grouping
// and sort stay through a new search, come back in the next window of the same name, and go
// back to the designed layout with "คืนค่าเริ่มต้น". The file lives in a folder of the test's own.
#include "frame/grid/DataGrid.h"
#include "frame/grid/GridLayoutStore.h"
#include "frame/GridTestKit.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace zel;

namespace {

ResultTable rows(int count)
{
    ResultTable t;
    t.columns = {{"docno", QMetaType::fromType<QString>()}, {"name", QMetaType::fromType<QString>()}, {"day", QMetaType::fromType<QDate>()}, {"amount", QMetaType::fromType<double>()}};
    for (int i = 0; i < count; ++i)
        t.rows.append({QStringLiteral("IV%1").arg(i, 4, 10, QChar(u'0')), QStringLiteral("ลูกค้า %1").arg(i % 3),
                       QDate(2026, 3, 1).addDays(i % 5), 100.0 * i});
    return t;
}

const GridColumns kColumns = {codeColumn({"docno", "เลขที่เอกสาร", 90}),
                              {"name", "ลูกค้า", 150},
                              {"day", "วันที่", 80, GridFormat::Date},
                              {"amount", "ยอดเงิน", 90, GridFormat::Amount}};

// A window as the working windows are: named, with a named grid.
struct LayoutForm : QDialog {
    DataGrid *grid;
    explicit LayoutForm(const QString &name = QStringLiteral("LayoutForm"))
    {
        setObjectName(name);
        grid = new DataGrid(this);
        grid->setObjectName(QStringLiteral("cxGrid1"));
        grid->setColumns(kColumns);
        grid->setGroupPanelVisible(true);
        (new QVBoxLayout(this))->addWidget(grid);
        resize(800, 500);
    }
};

std::unique_ptr<LayoutForm> open(const QString &name = QStringLiteral("LayoutForm"))
{
    auto f = std::make_unique<LayoutForm>(name);
    f->show();
    if (!QTest::qWaitForWindowExposed(f.get()))
        return {};
    f->grid->setResult(rows(12));
    QCoreApplication::processEvents();
    return f;
}

QStringList visualFields(const DataGrid &g)
{
    QStringList out;
    for (int v = 0; v < g.header()->count(); ++v) {
        const int logical = g.header()->logicalIndex(v);
        if (logical > 0 && !g.header()->isSectionHidden(logical))
            out << g.columns().at(logical - 1).field;
    }
    return out;
}

// Drags the right edge of a section, as the user widens or narrows a column.
void dragWidth(DataGrid &g, int logical, int width)
{
    QHeaderView *h = g.header();
    const int y = h->height() / 2;
    const QPoint from(h->sectionViewportPosition(logical) + h->sectionSize(logical) - 1, y);
    const QPoint to(from.x() + width - h->sectionSize(logical), y);
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, from);
    for (const QPoint &at : {QPoint((from.x() + to.x()) / 2, y), to}) {
        QMouseEvent move(QEvent::MouseMove, at, h->viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(h->viewport(), &move);
    }
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, to);
}

int widthOf(const DataGrid &g, const QString &field)
{
    return g.header()->sectionSize(g.arrangement().columnOfField(field) + 1);
}

// What the user does: widens "name", moves "amount" first, hides "day", groups by "docno",
// sorts by "amount" downwards.
void arrange(DataGrid &g)
{
    dragWidth(g, 2, 260);
    g.header()->moveSection(g.header()->visualIndex(4), 1);
    g.setColumnShown(2, false);
    g.groupBy(QStringLiteral("docno"));
    g.sortBy(QStringLiteral("amount"), Qt::DescendingOrder);
}

void checkArranged(const DataGrid &g)
{
    QCOMPARE(widthOf(g, "name"), 260);
    QCOMPARE(visualFields(g), QStringList({"amount", "name"}));  // "day" hidden, "docno" grouped
    QVERIFY(!g.isColumnShown(2));
    QCOMPARE(g.groupedFields(), QStringList{"docno"});
    QCOMPARE(g.arrangement().sortColumn(), 3);
    QCOMPARE(g.arrangement().sortOrder(), Qt::DescendingOrder);
}

void checkDesigned(const DataGrid &g)
{
    QCOMPARE(visualFields(g), QStringList({"docno", "name", "day", "amount"}));
    QCOMPARE(widthOf(g, "name"), 150);
    QVERIFY(g.groupedFields().isEmpty());
    QCOMPARE(g.arrangement().sortColumn(), -1);
}

QAction *menuAction(QMenu &menu, const QString &text)
{
    for (QAction *a : menu.actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

}  // namespace

class TestGridLayout : public QObject {
    Q_OBJECT
    QTemporaryDir config;

private slots:
    void initTestCase()
    {
        QVERIFY(config.isValid());
        qputenv("ZEL_CONFIG_DIR", config.path().toUtf8());
        QCOMPARE(GridLayoutStore::folder(), config.path());
    }
    void init() { QFile::remove(GridLayoutStore::filePath()); }

    // What the grid sets itself is no width of the user's.
    void theGridsOwnWidthsAreNotTheUsers()
    {
        auto f = open();
        QVERIFY(f);
        f->grid->header()->resizeSection(2, 260);  // as Qt's own layout of the header may
        f->grid->setResult(rows(3));
        QCOMPARE(widthOf(*f->grid, "name"), 150);
        QVERIFY(f->grid->currentLayout().columns.at(1).width == 0);
    }

    void survivesANewSearch()
    {
        auto f = open();
        QVERIFY(f);
        arrange(*f->grid);
        f->grid->setResult(rows(30));
        QCoreApplication::processEvents();
        checkArranged(*f->grid);
        QCOMPARE(f->grid->rowCount(), 30);
    }

    // A width the user sets never cuts a number: the next load widens it again.
    void aNarrowedNumberIsNotCut()
    {
        auto f = open();
        QVERIFY(f);
        DataGrid &g = *f->grid;
        dragWidth(g, 4, 20);
        QVERIFY(widthOf(g, "amount") < 40);  // the header's least
        ResultTable big = rows(3);
        big.rows.setCell(1, 3, 123456789.25);
        g.setResult(big);
        const QFontMetrics fm(g.view()->font());
        QVERIFY(widthOf(g, "amount") >= fm.horizontalAdvance(QStringLiteral("123,456,789.25")));
        QVERIFY(widthOf(g, "amount") < 200);  // as wide as it needs, not the designed width
    }

    // Narrower than the designed widths even with the free text at its least: the other
    // columns come down to what their texts need, and the amount stays in view, whole.
    void narrowGridKeepsTheAmountInView()
    {
        auto f = open();
        QVERIFY(f);
        // Room for every column at its least (their captions), not at their designed widths.
        f->resize(365, 400);
        QTRY_VERIFY(f->grid->view()->viewport()->width() < 350);
        DataGrid &g = *f->grid;
        g.setResult(rows(12));
        QCoreApplication::processEvents();
        const QHeaderView *h = g.header();
        const int amount = 4;
        QVERIFY2(h->sectionViewportPosition(amount) + h->sectionSize(amount) <= g.view()->viewport()->width(),
                 qPrintable(QStringLiteral("%1 + %2 > %3").arg(h->sectionViewportPosition(amount)).arg(h->sectionSize(amount)).arg(g.view()->viewport()->width())));
        const QFontMetrics fm(g.view()->font());
        QVERIFY(widthOf(g, "amount") >= fm.horizontalAdvance(QStringLiteral("1,100.00")));
        QVERIFY(widthOf(g, "docno") >= fm.horizontalAdvance(QStringLiteral("IV0011")));
    }

    void comesBackInTheNextWindow()
    {
        {
            auto f = open();
            QVERIFY(f);
            arrange(*f->grid);
        }  // closed before its save was due: saved as it goes
        QVERIFY(QFile::exists(GridLayoutStore::filePath()));
        auto again = open();
        QVERIFY(again);
        checkArranged(*again->grid);
        // Another window keeps its own.
        auto other = open(QStringLiteral("OtherForm"));
        QVERIFY(other);
        checkDesigned(*other->grid);
    }

    void resetGoesBackToTheDesignedLayout()
    {
        {
            auto f = open();
            QVERIFY(f);
            arrange(*f->grid);
            std::unique_ptr<QMenu> menu(f->grid->createContextMenu(f.get()));
            QAction *reset = menuAction(*menu, QStringLiteral("คืนค่าเริ่มต้น"));
            QVERIFY(reset);
            reset->trigger();
            checkDesigned(*f->grid);
            QCOMPARE(widthOf(*f->grid, "day"), 80);  // shown again
        }
        auto again = open();
        QVERIFY(again);
        checkDesigned(*again->grid);
    }

    void hidingFromTheContextMenu()
    {
        auto f = open();
        QVERIFY(f);
        std::unique_ptr<QMenu> menu(f->grid->createContextMenu(f.get()));
        QMenu *shown = menu->findChild<QMenu *>("GridColumnsMenu");
        QVERIFY(shown);
        QAction *name = menuAction(*shown, QStringLiteral("ลูกค้า"));
        QVERIFY(name && name->isChecked());
        name->trigger();
        QCOMPARE(visualFields(*f->grid), QStringList({"docno", "day", "amount"}));
        f->grid->setResult(rows(3));
        QCOMPARE(visualFields(*f->grid), QStringList({"docno", "day", "amount"}));
    }

    // A damaged file, or one from an older set of columns, costs nothing but what it cannot say.
    void savedFileOfAnotherShape_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<int>("nameWidth");
        QTest::newRow("not JSON") << QByteArray("{\"version\": 1, \"grids\": {\"LayoutForm/cxGrid1\": [") << QStringList{"docno", "name", "day", "amount"} << 150;
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe garbage", 12) << QStringList{"docno", "name", "day", "amount"} << 150;
        QTest::newRow("unknown version") << QByteArray(R"({"version": 7, "grids": {"LayoutForm/cxGrid1": {"columns": [{"field": "amount"}]}}})")
                                         << QStringList{"docno", "name", "day", "amount"} << 150;
        QTest::newRow("a column gone, one new") << QByteArray(R"({"version": 1, "grids": {"LayoutForm/cxGrid1": {"columns": [
              {"field": "gone", "width": 999}, {"field": "amount"}, {"field": "name", "width": 210},
              {"field": "docno", "hidden": true}], "grouping": [{"field": "gone"}], "sort": {"field": "gone2"}}}})")
                                                << QStringList{"amount", "name", "day"} << 210;
        QTest::newRow("values of the wrong kind") << QByteArray(R"({"version": 1, "grids": {"LayoutForm/cxGrid1": {"columns": [
              {"field": 12, "width": "wide"}, {"field": "name", "width": -5}], "grouping": "name", "sort": [1]}}})")
                                                  << QStringList{"name", "docno", "day", "amount"} << 150;
    }
    void savedFileOfAnotherShape()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, fields);
        QFETCH(int, nameWidth);
        QDir().mkpath(GridLayoutStore::folder());
        QFile out(GridLayoutStore::filePath());
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        out.close();
        auto f = open();
        QVERIFY(f);
        QCOMPARE(visualFields(*f->grid), fields);
        QCOMPARE(widthOf(*f->grid, "name"), nameWidth);
        QVERIFY(f->grid->groupedFields().isEmpty());
        QCOMPARE(f->grid->arrangement().sortColumn(), -1);
        // The next change writes a file that reads back.
        f->grid->sortBy(QStringLiteral("docno"));
        f.reset();
        const auto saved = GridLayoutStore::load(QStringLiteral("LayoutForm/cxGrid1"));
        QVERIFY(saved && saved->sort);
        QCOMPARE(saved->sort->field, QStringLiteral("docno"));
    }

#ifndef Q_OS_WIN  // FIFOs and links to devices are Unix's
    // What stands at the file's place is not always a file: the window opens with its designed
    // layout at once, and the next change writes a real file there, never through a link.
    void notARegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << QStringLiteral("fifo");
        QTest::newRow("link to /dev/zero") << QStringLiteral("zero");
        QTest::newRow("link to a FIFO") << QStringLiteral("link");
        QTest::newRow("folder") << QStringLiteral("folder");
    }
    void notARegularFile()
    {
        QFETCH(QString, kind);
        QDir().mkpath(GridLayoutStore::folder());
        const QString path = GridLayoutStore::filePath(), fifo = config.filePath(QStringLiteral("other-fifo"));
        const auto makeFifo = [](const QString &at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; };
        if (kind == u"fifo")
            QVERIFY(makeFifo(path));
        else if (kind == u"zero")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (kind == u"link")
            QVERIFY(makeFifo(fifo) && QFile::link(fifo, path));
        else
            QVERIFY(QDir().mkpath(path));
        const auto tidy = qScopeGuard([&] {
            QFile::remove(path);
            QFile::remove(fifo);
            QDir(path).removeRecursively();
        });
        auto f = open();
        QVERIFY(f);
        checkDesigned(*f->grid);
        QVERIFY(!GridLayoutStore::load(QStringLiteral("LayoutForm/cxGrid1")));
        // A device is only read here: nothing of the system's is written over, whatever comes.
        if (kind == u"zero" || kind == u"folder")
            return;
        f->grid->sortBy(QStringLiteral("docno"));
        f.reset();
        QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        const auto saved = GridLayoutStore::load(QStringLiteral("LayoutForm/cxGrid1"));
        QVERIFY(saved && saved->sort);
        QCOMPARE(saved->sort->field, QStringLiteral("docno"));
        if (kind == u"link") {  // the link went, not what it pointed to
            struct stat st {};
            QVERIFY(::stat(QFile::encodeName(fifo).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        }
    }
#endif

    // A file that names a column again and again: each column takes its first place in the order
    // and groups once.
    void aColumnNamedAgain()
    {
        QByteArray columns, grouping;
        for (int i = 0; i < 50; ++i) {
            columns += R"({"field": "amount", "width": 300}, {"field": "name"}, )";
            grouping += R"({"field": "name"}, {"field": "day", "descending": true}, )";
        }
        QDir().mkpath(GridLayoutStore::folder());
        QFile out(GridLayoutStore::filePath());
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(R"({"version": 1, "grids": {"LayoutForm/cxGrid1": {"columns": [)" + columns
                  + R"({"field": "day"}], "grouping": [)" + grouping + R"({"field": "name"}]}}})");
        out.close();
        auto f = open();
        QVERIFY(f);
        QCOMPARE(f->grid->groupedFields(), QStringList({"name", "day"}));
        QCOMPARE(f->grid->arrangement().grouping().at(1).order, Qt::DescendingOrder);
        QCOMPARE(visualFields(*f->grid), QStringList({"amount", "docno"}));  // "name" and "day" grouped
        QCOMPARE(widthOf(*f->grid, "amount"), 300);
        // Twelve rows in three names, each with its days: no group within a group of its own column.
        QCOMPARE(f->grid->arrangement().topGroups().size(), 3);
        const GridLayout kept = f->grid->currentLayout();
        QCOMPARE(kept.grouping.size(), 2);
        QCOMPARE(kept.columns.size(), 4);
    }
};

QTEST_MAIN(TestGridLayout)
#include "test_grid_layout.moc"
