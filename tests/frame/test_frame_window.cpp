/*
 * Drives a document-list window with simulated clicks and keys, then compares what its widgets,
 * grids and exported workbooks hold with fixed values. A small form built on TDocumentFrame
 * supplies two queries and counts the calls to its hooks, so a test can tell both that a step ran
 * and how often. Database fixture and home folder are set up once and shared; the recording seam
 * and the working folder are renewed around each test. Exports need their dialog handler in place
 * before the click, because the save dialog opens and ends inside that click. Written workbooks
 * are read back as rows of text with a type letter before each value.
 */
#include "data/DbQuery.h"
#include "frame/DateStyle.h"
#include "frame/DocumentFrame.h"
#include "frame/FrameFixture.h"
#include "frame/grid/GridModel.h"
#include "frame/GridTestKit.h"
#include "support/DateStyleScope.h"
#include "support/RecordingSeam.h"
#include "frame/XlsxReadBack.h"
#include "xls/XlsReadBack.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace zel;
using xlstest::FreeXlBook;
using ToolItem = TDocumentFrame::ToolItem;
using xlstest::numberCell;

namespace {

// A window as the reports build it on the frame.
class TFrameTestForm : public TDocumentFrame {
public:
    TFrameTestForm() : TDocumentFrame(WorkSource{})  // runs no work
    {
        setWindowTitle(QStringLiteral("FrameTestForm"));
        setClientSize(994, 802);
        setTitleCaption(QStringLiteral("รายงานทดสอบ"));
        // The first name is the field in the query's result, followed by caption and width. The
        // formats reach the exports: qty has none and comes out in the .xlsx with number format 0,
        // while totalamount comes out with #,##0.00.
        listGrid()->setColumns({
            {"docno", "เลขที่เอกสาร", 90},
            {"docdate", "วันที่เอกสาร", 80, GridFormat::Date},
            {"arcode", "รหัสลูกหนี้", 70},
            {"arname", "ลูกหนี้", 160},
            {"qty", "จำนวน", 50},
            {"totalamount", "ยอดรวม", 98, GridFormat::Amount, "0"},
        });
        // The net amount's sum under the total's column.
        listGrid()->setTotals({{"netamount", "totalamount"}});
        listGrid()->setGroupPanelVisible(true);
        lines = addDetailGrid();
        lines->setColumns({{"itemname", "ชื่อสินค้า", 150}, {"amount", "มูลค่ารวม", 90, GridFormat::Amount}});
        lines->setRowIndicatorVisible(false);
        // Without this call the export buttons stay hidden, as otherToolItems() checks on a frame
        // that places other items, and exportAs() would have no visible button to click.
        placeToolItem(ToolItem::ExportExcel);
    }

    // The range is half open: d2 is the midnight after the last day. With 12 March as the end, d2
    // is 2026-03-13 00:00:00, so a document stamped 23:59:59 on the 12th is still found. The first
    // marker is spelled :D1 while a test reads the parameter as d1, so names must match whatever
    // their case.
    DbQuery QryDocs{&test::frameConnection(),
                    QStringLiteral("SELECT * FROM docs WHERE docdate >= :D1 AND docdate < :d2 ORDER BY docno")};
    // The fixed order by id lets details() compare the item names as an ordered list.
    DbQuery QryLines{&test::frameConnection(), QStringLiteral("SELECT * FROM doc_lines WHERE docno = :docno ORDER BY id")};
    DataGrid *lines = nullptr;
    // Counted in the three overrides below. Tests compare exact numbers, so a hook that runs twice
    // fails just as one that never runs.
    int shows = 0, searches = 0, detailLoads = 0;
    QDate datesAtShow;
    bool failSearch = false;

protected:
    void FormShow() override
    {
        ++shows;
        // Keeps the date when both boxes agree and a null date otherwise, so the one comparison
        // with today in opening() covers both boxes.
        datesAtShow = Dtp1->date() == Dtp2->date() ? Dtp1->date() : QDate();
    }
    // Called by the frame for the search button and for Enter in a date box. The parameters must
    // be filled before the query opens, and the result handed to the grid after that.
    void search() override
    {
        ++searches;
        // The replacement still has both date markers, so applyDateRange() finds its parameters
        // and the failure comes from the missing table. Nothing here handles it; the test expects
        // one message naming the table in the seam's error list.
        if (failSearch)
            QryDocs.setSQL(QStringLiteral("SELECT * FROM no_such_table WHERE a >= :d1 AND a < :d2"));
        applyDateRange(QryDocs);
        QryDocs.open();
        listGrid()->setResult(QryDocs.result());
    }
    // Runs when the details tab comes to the front, by a double-click on a row or by a click on
    // the tab. It reads the list's current row at that moment, so it must not be called before the
    // current row has moved.
    void loadDetails() override
    {
        ++detailLoads;
        // Before any search the list has no row to take a number from. The query still runs then,
        // and detailsBeforeAnySearchAreEmpty() expects no rows and no error from it.
        QryLines.setParam(QStringLiteral("docno"), listGrid()->currentValue(QStringLiteral("docno")).toString());
        QryLines.open();
        lines->setResult(QryLines.result());
    }
};

// The default search range. It finds four documents, dated 10, 11, 11 and 12 March; the one on the
// last day is stamped 23:59:59, which checks that the end date counts as a whole day.
const QDate From(2026, 3, 10), To(2026, 3, 12);

}  // namespace

class TestFrameWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<test::RecordingSeam> seam;
    // Renewed by init(), so a test may assume that the folder holds nothing but what it put there
    // itself.
    std::unique_ptr<QTemporaryDir> dir;
    QString startDir;
    // Lives for the whole run, unlike dir. A save folder that a window remembers from an earlier
    // test can therefore name a folder that has since been deleted, which is the state
    // saveDialog() expects.
    QTemporaryDir home;
    QString documents;

    // Gives a null pointer when the window does not appear in time, because QVERIFY returns
    // without a value and so does not fit in a function that returns one. Callers check the
    // pointer themselves. The window is destroyed when the test function ends, before cleanup()
    // drops the seam.
    std::unique_ptr<TFrameTestForm> open()
    {
        auto w = std::make_unique<TFrameTestForm>();
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            return {};
        return w;
    }

    // Searches the whole widget tree and gives null when no child has both that name and that
    // type. A base type works too: Dtp1 is found as a QDateEdit and as a DateBox.
    template <typename T>
    static T *child(QWidget *w, const char *name)
    {
        return w->findChild<T *>(QString::fromLatin1(name));
    }

    // Sets the boxes directly but starts the search with a real click, so the button's connection
    // to search() is tested along with the query. Without dates it takes 10 to 12 March.
    static void searchRange(TFrameTestForm &w, QDate from = From, QDate to = To)
    {
        child<QDateEdit>(&w, "Dtp1")->setDate(from);
        child<QDateEdit>(&w, "Dtp2")->setDate(to);
        QTest::mouseClick(child<QPushButton>(&w, "BtnSearch"), Qt::LeftButton);
    }

    // Clicks an export item ("Export Excel", or with item 6 "Export Excel (.xlsx)"), chooses a
    // file in the save dialog, of the given type when one is given, or cancels it.
    QFileDialog *lastDialog = nullptr;
    // What the handler saw in the latest file dialog. Nothing clears these between exports, so
    // read them right after the exportAs() call they belong to.
    QString dialogTitle, dialogDir, dialogSuffix, dialogShown, suffixAfterChoice;
    QStringList dialogFilters;
    bool dialogNative = true, dialogSaves = false;
    void exportAs(TDocumentFrame &w, const QString &chosen, bool accept = true, int item = 5, const QString &type = {})
    {
        // Set before the click, since the click returns only after the dialog has been answered.
        // The arguments are captured by copy because the handler stays in the seam after this
        // function has returned.
        seam->onModal = [=, this](QDialog *d) {
            auto *fd = qobject_cast<QFileDialog *>(d);
            // A dialog of another kind is dismissed, so it cannot hold up the run; saveDialog()
            // notices it through the seam's list of modal dialogs.
            if (!fd)
                return int(QDialog::Rejected);
            // The opening state is read before anything is picked, otherwise the checks would see
            // the choice made here instead of what the frame set up.
            dialogTitle = fd->windowTitle();
            dialogDir = fd->directory().absolutePath();
            dialogFilters = fd->nameFilters();
            dialogSuffix = fd->defaultSuffix();
            dialogShown = fd->selectedNameFilter();
            dialogNative = !fd->testOption(QFileDialog::DontUseNativeDialog);
            dialogSaves = fd->acceptMode() == QFileDialog::AcceptSave;
            if (!type.isEmpty()) {
                // As the user picks it in the dialog's type box: the box's two signals of a pick.
                auto *types = fd->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
                // setCurrentIndex() alone does not emit the signals of a user's pick, so they are
                // emitted by hand. The index must be set first because both signals carry the
                // current entry. The text has to equal the entry exactly for findText() to find
                // it.
                types->setCurrentIndex(types->findText(type));
                emit types->activated(types->currentIndex());
                emit types->textActivated(types->currentText());
            }
            // Read a second time to show that the default suffix follows the picked type: picking
            // the .xlsx entry after item 5 must turn xls into xlsx.
            suffixAfterChoice = fd->defaultSuffix();
            fd->selectFile(chosen);
            return int(accept ? QDialog::Accepted : QDialog::Rejected);
        };
        // Buttons are found by number: item 5 gives dxNavBar2Item5, the .xls export, and item 6
        // the .xlsx export.
        QTest::mouseClick(child<QToolButton>(&w, QStringLiteral("dxNavBar2Item%1").arg(item).toLatin1().constData()),
                          Qt::LeftButton);
    }

    // Hidden entries and folders are included, so a temporary file left behind by an export makes
    // the comparison fail.
    QStringList files() const { return QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
    QString at(const QString &name) const { return dir->filePath(name); }

    // Turns the first sheet into one string per row, such as "N:1500 | T:DP6901-001 |
    // D:2026-03-10", where T is text, N a number, D a date and a lone dash an empty cell. An
    // unreadable workbook gives a single row naming its path, so the comparison fails with a
    // useful message instead of an empty list.
    static QStringList sheetRows(const QString &path)
    {
        FreeXlBook book(path);
        if (book.status() != FREEXL_OK || !book.select(0))
            return {QStringLiteral("<cannot read %1>").arg(path)};
        QStringList out;
        for (unsigned r = 0; r < book.rows(); ++r)
            out << book.row(r).join(QStringLiteral(" | "));
        return out;
    }

private slots:
    void initTestCase()
    {
        test::loadFrameFixture();
        // Remembered before init() first changes the working folder; cleanup() goes back to it.
        startDir = QDir::currentPath();
        // A home of our own with its Documents, where a save dialog opens at first.
        QVERIFY(home.isValid());
        qputenv("HOME", QFile::encodeName(home.path()));
        // A configuration folder set in the environment could hold a user-dirs file that puts
        // Documents elsewhere. With the variable unset, the lookup stays inside the temporary
        // home, which the comparison below confirms.
        qunsetenv("XDG_CONFIG_HOME");
        documents = home.filePath(QStringLiteral("Documents"));
        QVERIFY(QDir().mkpath(documents));
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documents);
    }
    void init()
    {
        // A new seam starts with empty lists and zero counts, so tests can compare totals such as
        // busyCount without subtracting what earlier tests did.
        seam = std::make_unique<test::RecordingSeam>();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // The program's working folder, where a save dialog must not open.
        QDir::setCurrent(dir->path());
    }
    void cleanup()
    {
        // Leaves the temporary folder before it is deleted; Windows refuses to remove a folder
        // that is a process's current one.
        QDir::setCurrent(startDir);
        // Each start of the busy state must have been matched by an end, also in the tests where
        // the export fails.
        QCOMPARE(seam->busyDepth, 0);
        seam.reset();
        dir.reset();
    }

    void layout()
    {
        auto w = open();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("FrameTestForm"));
        QCOMPARE(w->size(), QSize(994, 802));
        QCOMPARE(w->font().pointSize(), 8);
        QCOMPARE(w->findChild<QGroupBox *>(QStringLiteral("TitleGroup"))->title(), QStringLiteral("รายงานทดสอบ"));

        const struct {
            const char *name;
            const char *label;
        } dates[] = {{"Dtp1", "วันที่เอกสาร"}, {"Dtp2", "ถึงวันที่"}};
        for (const auto &d : dates) {
            auto *box = child<QDateEdit>(w.get(), d.name);
            QVERIFY(box);
            QCOMPARE(box->width(), 121);
            QVERIFY(box->calendarPopup());
            // In a Qt date format a small m means minutes and a capital M the month, so dd/MM/yyyy
            // passes and a format with a time does not.
            QVERIFY(!box->displayFormat().contains(u'h') && !box->displayFormat().contains(u'm'));
            QCOMPARE(box->accessibleName(), QString::fromUtf8(d.label));
            bool labelled = false;
            // Looks for a label that has both the expected text and this box as its buddy. The
            // right text beside the wrong box would not count.
            for (QLabel *l : w->findChildren<QLabel *>())
                labelled |= l->buddy() == box && l->text() == QString::fromUtf8(d.label);
            QVERIFY(labelled);
        }
        auto *search = child<QPushButton>(w.get(), "BtnSearch");
        QCOMPARE(search->text(), QStringLiteral("ค้นหา"));
        QCOMPARE(search->size(), QSize(75, 25));

        auto *pages = child<QTabWidget>(w.get(), "cxPageControl1");
        QCOMPARE(pages->count(), 2);
        QCOMPARE(pages->tabText(0), QStringLiteral("รายการเอกสาร"));
        QCOMPARE(pages->tabText(1), QStringLiteral("รายละเอียด"));
        QCOMPARE(pages->widget(0)->objectName(), QStringLiteral("cxTabSheet1"));
        QCOMPARE(pages->widget(1)->objectName(), QStringLiteral("cxTabSheet2"));
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(w->listGrid()->parentWidget(), pages->widget(0));
        QCOMPARE(w->listGrid()->geometry().topLeft(), QPoint(3, 3));
        QCOMPARE(w->listGrid()->view()->accessibleName(), QStringLiteral("รายการเอกสาร"));

        auto *pane = child<QWidget>(w.get(), "dxNavBar2");
        QCOMPARE(pane->width(), 150);
        QCOMPARE(child<QToolButton>(w.get(), "dxNavBar2Group1")->text(), QStringLiteral("เครื่องมือ"));
        const char *items[] = {"พิมพ์", "แก้ไข", "ลบ", "เรียกดู", "Export Excel", "Export Excel (.xlsx)"};
        // Object names count from 1 and the array from 0, so the visible indexes 4 and 5 are the
        // buttons dxNavBar2Item5 and dxNavBar2Item6.
        for (int i = 0; i < 6; ++i) {
            auto *item = child<QToolButton>(w.get(), QStringLiteral("dxNavBar2Item%1").arg(i + 1).toLatin1().constData());
            QVERIFY(item);
            QCOMPARE(item->text(), QString::fromUtf8(items[i]));
            // Only the placed items show: placing the export places both of its types.
            QCOMPARE(item->isVisible(), i >= 4);
        }
        auto *exit = child<QPushButton>(w.get(), "cxButton1");
        QCOMPARE(exit->text(), QStringLiteral("ออก"));
        QCOMPARE(exit->size(), QSize(105, 45));
        QVERIFY(exit->font().bold());
        // Centred in the bottom band.
        const int middle = exit->mapTo(w.get(), exit->rect().center()).x();
        // Eight pixels either way allow for margins and rounding: in a window 994 wide the
        // button's centre may lie from 489 to 505.
        QVERIFY(qAbs(middle - w->width() / 2) <= 8);

        // The page control's and the tool pane's own background.
        const QColor blue(86, 119, 176);
        const QImage paneImage = pane->grab().toImage();
        // Both samples are taken away from buttons and tabs: near the bottom edge of the pane, and
        // at the far right of the tab bar's height.
        QCOMPARE(paneImage.pixelColor(paneImage.width() / 2, paneImage.height() - 5), blue);
        const QImage pagesImage = pages->grab().toImage();
        QCOMPARE(pagesImage.pixelColor(pagesImage.width() - 5, pages->tabBar()->height() / 2), blue);
    }

    void opening()
    {
        auto w = open();
        QVERIFY(w);
        const QDate today = QDate::currentDate();
        QCOMPARE(child<QDateEdit>(w.get(), "Dtp1")->date(), today);
        QCOMPARE(child<QDateEdit>(w.get(), "Dtp2")->date(), today);
        // The window's opening step ran once, after the dates were set.
        QCOMPARE(w->shows, 1);
        // A null date here would mean that the two boxes differed when FormShow() ran, even if
        // both are right by now.
        QCOMPARE(w->datesAtShow, today);
        QCOMPARE(w->searches, 0);
        QCOMPARE(w->listGrid()->model()->rowCount(), 0);
        QCOMPARE(w->detailLoads, 0);
    }

    void search()
    {
        auto w = open();
        QVERIFY(w);
        searchRange(*w);
        QCOMPARE(w->searches, 1);
        QCOMPARE(test::shown(*w->listGrid(), "docno"),
                 QStringList({"DP6901-001", "DP6901-002", "DP6901-003", "DP6901-005"}));
        // This is the sum of netamount, not of the column it stands under. The four totalamount
        // values, 1500, -20.50, 1234567.89 and 0, would add up to 1,236,047.39.
        QCOMPARE(w->listGrid()->footerText("totalamount"), QStringLiteral("1,235,379.50"));
        QCOMPARE(w->listGrid()->currentSourceRow(), 0);
        // A start after the end: no rows, no message.
        searchRange(*w, To, From);
        QCOMPARE(w->listGrid()->rowCount(), 0);
        QCOMPARE(seam->errors, QStringList());
        QCOMPARE(seam->infos, QStringList());
    }

    // Checks that the era changes what is shown and typed but not what is stored: the query
    // parameters, the copied text and the file stay Gregorian. The style scope is declared before
    // the window, so it is in force while the window is built and until after it is destroyed.
    void buddhistEraShownAndTypedGregorianKept()
    {
        // A Thai desktop that counts years in the Buddhist era (or DATE_CALENDAR=buddhist).
        const test::DateStyleScope style({QLocale(QLocale::Thai, QLocale::Thailand), QStringLiteral("dd/MM/yyyy"), DateEra::Buddhist});
        auto w = open();
        QVERIFY(w);
        // One date is typed with separators and one as digits alone. Both are read in the Buddhist
        // era, so 2569 less 543 gives 2026.
        const struct {
            const char *box, *typed;
        } typing[] = {{"Dtp1", "10/03/2569"}, {"Dtp2", "12032569"}};
        for (const auto &t : typing) {
            auto *box = child<DateBox>(w.get(), t.box);
            box->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(box, QString::fromLatin1(t.typed));
        }
        // Enter takes the typed date and runs the search.
        QTest::keyClick(child<DateBox>(w.get(), "Dtp2"), Qt::Key_Return);
        QCOMPARE(w->searches, 1);
        QCOMPARE(w->dateFrom(), From);
        QCOMPARE(w->dateTo(), To);
        QCOMPARE(w->QryDocs.param(QStringLiteral("d1")).toString(), QStringLiteral("2026-03-10 00:00:00"));
        // The end date is 12 March; the parameter is the following midnight, which goes with the
        // query's less-than comparison.
        QCOMPARE(w->QryDocs.param(QStringLiteral("d2")).toString(), QStringLiteral("2026-03-13 00:00:00"));
        DataGrid &grid = *w->listGrid();
        QCOMPARE(test::shown(grid, "docno"), QStringList({"DP6901-001", "DP6901-002", "DP6901-003", "DP6901-005"}));
        QCOMPARE(test::shown(grid, "docdate"), QStringList({"10/03/2569", "11/03/2569", "12/03/2569", "11/03/2569"}));
        // The copy and the file keep Gregorian dates.
        grid.view()->selectAll();
        QVERIFY2(grid.selectionText().contains(QStringLiteral("\t2026-03-10\t")), qPrintable(grid.selectionText()));
        exportAs(*w, at("buddhist.xls"));
        QVERIFY(sheetRows(at("buddhist.xls")).join(u'\n').contains(QStringLiteral("D:2026-03-10")));
        // The display year must not appear anywhere in the sheet, in a cell of any type.
        QVERIFY(!sheetRows(at("buddhist.xls")).join(u'\n').contains(QStringLiteral("2569")));
    }

    void searchFailureGoesToTheErrorBox()
    {
        auto w = open();
        QVERIFY(w);
        w->failSearch = true;
        searchRange(*w);
        QCOMPARE(seam->errors.size(), 1);
        QVERIFY(seam->errors.first().contains(QStringLiteral("no_such_table")));
        QVERIFY(w->isVisible());
    }

    void details()
    {
        auto w = open();
        QVERIFY(w);
        auto *pages = child<QTabWidget>(w.get(), "cxPageControl1");
        QTreeView *list = w->listGrid()->view();

        // An empty list has no data cell to double-click.
        test::doubleClick(list->viewport(), QPoint(60, 10));
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(w->detailLoads, 0);

        searchRange(*w);
        // Takes the position on screen rather than a row number in the query, since the click
        // below needs the place where the row is drawn.
        const int row = int(test::shown(*w->listGrid(), "docno").indexOf("DP6901-003"));
        const QModelIndex cell = w->listGrid()->model()->indexOfPosition(row, 2);
        test::doubleClick(list->viewport(), list->visualRect(cell).center());
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("cxTabSheet2"));
        // One load, although the double-click both asks for the details and changes the tab.
        // Loading on each of the two would give 2.
        QCOMPARE(w->detailLoads, 1);
        QCOMPARE(test::shown(*w->lines, "itemname"), QStringList{"กะทิกล่อง"});

        // Back to the list, another row, then the tab itself: the details load afresh.
        pages->setCurrentIndex(0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(w->listGrid()->model()->indexOfPosition(0, 2)).center());
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(1).center());
        // The count goes from 1 to 2, so neither returning to the list nor clicking another row
        // loads anything; opening the tab does.
        QCOMPARE(w->detailLoads, 2);
        QCOMPARE(test::shown(*w->lines, "itemname"), QStringList({"ข้าวหอมมะลิ", "ข้าวเหนียว"}));
    }

    // Opening the tab always asks for the details, even with an empty list, so loadDetails() has
    // to cope with having no current row.
    void detailsBeforeAnySearchAreEmpty()
    {
        auto w = open();
        QVERIFY(w);
        auto *pages = child<QTabWidget>(w.get(), "cxPageControl1");
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(1).center());
        QCOMPARE(w->detailLoads, 1);
        QCOMPARE(w->lines->rowCount(), 0);
        QCOMPARE(seam->errors, QStringList());
    }

    void exportAsShown()
    {
        auto w = open();
        QVERIFY(w);
        searchRange(*w);
        DataGrid &grid = *w->listGrid();
        // The user puts the total first and sorts by the customer's Thai name.
        test::dragHeader(grid, "totalamount", "docno");
        // Thai name order puts กะทิสด first, then บริษัท, then ร้าน. The two documents of the same
        // customer tie and keep their earlier order, 001 before 005.
        test::clickHeader(grid, "arname");
        exportAs(*w, at("report.xls"));
        QCOMPARE(seam->errors, QStringList());
        QCOMPARE(seam->infos, QStringList());  // no message on success
        QCOMPARE(seam->busyCount, 1);
        // The window's content must be usable again once the busy state is over.
        QVERIFY(w->findChild<QWidget *>(QStringLiteral("dxLayoutControl1"))->isEnabled());
        QCOMPARE(files(), QStringList{"report.xls"});
        // The moved column leads, and the total moves with it. Codes such as 0012 are text and
        // keep their zeros, and the total row shows the netamount sum under totalamount.
        QCOMPARE(sheetRows(at("report.xls")),
                 QStringList({
                     "T:ยอดรวม | T:เลขที่เอกสาร | T:วันที่เอกสาร | T:รหัสลูกหนี้ | T:ลูกหนี้ | T:จำนวน",
                     numberCell(1234567.89) + " | T:DP6901-003 | D:2026-03-12 | T:0003 | T:กะทิสด | N:12",
                     "N:1500 | T:DP6901-001 | D:2026-03-10 | T:0012 | T:บริษัท ข้าวทอง จำกัด | N:5",
                     "N:0 | T:DP6901-005 | D:2026-03-11 | T:0012 | T:บริษัท ข้าวทอง จำกัด | N:1",
                     "N:-20.5 | T:DP6901-002 | D:2026-03-11 | T:05/05259 | T:ร้านเกลือทะเล | N:2",
                     "N:1235379.5 | - | - | - | - | -",
                 }));
    }

    void exportXlsxAsShown()
    {
        auto w = open();
        QVERIFY(w);
        searchRange(*w);
        DataGrid &grid = *w->listGrid();
        test::dragHeader(grid, "totalamount", "docno");
        test::clickHeader(grid, "arname");
        exportAs(*w, at("รายงาน.xlsx"), true, 6);
        QCOMPARE(seam->errors, QStringList());
        QCOMPARE(seam->infos, QStringList());
        QCOMPARE(seam->busyCount, 1);
        QCOMPARE(files(), QStringList{"รายงาน.xlsx"});  // no temporary left beside it

        const QJsonObject book = test::readXlsx(at("รายงาน.xlsx"));
        // Checked before the rows, so a workbook that cannot be read is reported with its own
        // message.
        QCOMPARE(book.value("error").toString(), QString());
        QCOMPARE(book.value("sheets").toArray().size(), 1);
        const QJsonObject sheet = test::xlsxSheet(book);
        // Numbers and dates as typed cells in their formats (a date keeps its time of day,
        // shown as the grid shows it, date only), codes such as "0012" as text, the Thai names
        // whole, the header and the totals in bold.
        QCOMPARE(test::xlsxRows(sheet),
                 QStringList({
                     "T:ยอดรวม bold | T:เลขที่เอกสาร bold | T:วันที่เอกสาร bold | T:รหัสลูกหนี้ bold | T:ลูกหนี้ bold | T:จำนวน bold",
                     "N:1234567.89 #,##0.00 | T:DP6901-003 | D:2026-03-12 23:59:59 yyyy-mm-dd | T:0003 | T:กะทิสด | N:12 0",
                     "N:1500 #,##0.00 | T:DP6901-001 | D:2026-03-10 yyyy-mm-dd | T:0012 | T:บริษัท ข้าวทอง จำกัด | N:5 0",
                     "N:0 #,##0.00 | T:DP6901-005 | D:2026-03-11 10:00:00 yyyy-mm-dd | T:0012 | T:บริษัท ข้าวทอง จำกัด | N:1 0",
                     "N:-20.5 #,##0.00 | T:DP6901-002 | D:2026-03-11 09:30:00 yyyy-mm-dd | T:05/05259 | T:ร้านเกลือทะเล | N:2 0",
                     "N:1235379.5 #,##0.00 bold | - | - | - | - | -",
                 }));
        // The header stays in view; the filter covers the header and the rows, not the totals.
        QCOMPARE(sheet.value("freeze").toString(), QStringLiteral("A2"));
        // Six columns give A to F, and the header with four documents gives rows 1 to 5. The total
        // stands in row 6, outside the filter.
        QCOMPARE(sheet.value("filter").toString(), QStringLiteral("A1:F5"));
        // Each column as wide as on screen (Excel's width unit is 7 pixels of the default font).
        const QList<ExportColumn> shown = grid.exportColumns();
        const QJsonObject widths = sheet.value("widths").toObject();
        QCOMPARE(widths.size(), shown.size());
        // Widths are keyed by column number from 1, as text. A column of 90 pixels is stored as
        // about 12.86 units, and 12.86 times 7 is 90.02; rounding removes that remainder.
        for (int c = 0; c < shown.size(); ++c)
            QCOMPARE(qRound(widths.value(QString::number(c + 1)).toDouble() * 7), shown[c].widthPixels);
    }

    void exportXlsxGrouped()
    {
        auto w = open();
        QVERIFY(w);
        searchRange(*w);
        w->listGrid()->groupBy("arname");
        // The find text leaves one customer's two documents. The total follows it: 1400 is the
        // netamount of those two, while their totalamount values add up to 1500.
        w->listGrid()->setFindText(QStringLiteral("ข้าว"));
        exportAs(*w, at("grouped.xlsx"), true, 6);
        QCOMPARE(seam->errors, QStringList());
        const QJsonObject sheet = test::xlsxSheet(test::readXlsx(at("grouped.xlsx")));
        QCOMPARE(test::xlsxRows(sheet),
                 QStringList({
                     "T:เลขที่เอกสาร bold | T:วันที่เอกสาร bold | T:รหัสลูกหนี้ bold | T:จำนวน bold | T:ยอดรวม bold",
                     "T:ลูกหนี้: บริษัท ข้าวทอง จำกัด | - | - | - | -",
                     "T:DP6901-001 | D:2026-03-10 yyyy-mm-dd | T:0012 | N:5 0 | N:1500 #,##0.00",
                     "T:DP6901-005 | D:2026-03-11 10:00:00 yyyy-mm-dd | T:0012 | N:1 0 | N:0 #,##0.00",
                     "- | - | - | - | N:1400 #,##0.00 bold",
                 }));
        // The grouped field is no longer a column, which leaves A to E. Header, group row and two
        // documents take rows 1 to 4, and the total below them stays out.
        QCOMPARE(sheet.value("filter").toString(), QStringLiteral("A1:E4"));
    }

    void exportGroupedAndFound_data()
    {
        QTest::addColumn<QString>("find");
        QTest::addColumn<QStringList>("rows");
        // The customer column is missing because grouping turns its values into rows of their own,
        // each with the caption in front of the value.
        const QString header = "T:เลขที่เอกสาร | T:วันที่เอกสาร | T:รหัสลูกหนี้ | T:จำนวน | T:ยอดรวม";
        // Groups are written open although the view shows them closed.
        QTest::newRow("all rows") << ""
                                  << QStringList{header,
                                                 "T:ลูกหนี้: กะทิสด | - | - | - | -",
                                                 "T:DP6901-003 | D:2026-03-12 | T:0003 | N:12 | " + numberCell(1234567.89),
                                                 "T:ลูกหนี้: บริษัท ข้าวทอง จำกัด | - | - | - | -",
                                                 "T:DP6901-001 | D:2026-03-10 | T:0012 | N:5 | N:1500",
                                                 "T:DP6901-005 | D:2026-03-11 | T:0012 | N:1 | N:0",
                                                 "T:ลูกหนี้: ร้านเกลือทะเล | - | - | - | -",
                                                 "T:DP6901-002 | D:2026-03-11 | T:05/05259 | N:2 | N:-20.5",
                                                 "- | - | - | - | N:1235379.5"};
        QTest::newRow("narrowed by the find panel") << "ข้าว"
                                                    << QStringList{header,
                                                                   "T:ลูกหนี้: บริษัท ข้าวทอง จำกัด | - | - | - | -",
                                                                   "T:DP6901-001 | D:2026-03-10 | T:0012 | N:5 | N:1500",
                                                                   "T:DP6901-005 | D:2026-03-11 | T:0012 | N:1 | N:0",
                                                                   "- | - | - | - | N:1400"};
    }
    void exportGroupedAndFound()
    {
        QFETCH(QString, find);
        QFETCH(QStringList, rows);
        auto w = open();
        QVERIFY(w);
        searchRange(*w);
        w->listGrid()->groupBy("arname");
        w->listGrid()->setFindText(find);
        // Makes sure the first group really is closed in the view. Otherwise the document rows in
        // the file would not show that the export ignores what is folded.
        QVERIFY(!w->listGrid()->view()->isExpanded(w->listGrid()->model()->index(0, 0)));
        exportAs(*w, at("grouped.xls"));
        QCOMPARE(seam->errors, QStringList());
        QCOMPARE(sheetRows(at("grouped.xls")), rows);
    }

    // The export takes the document list whichever tab is in front. The details grid has other
    // captions and two rows here, so exporting it by mistake would fail the checks on row count,
    // header and first document.
    void exportWhileDetailsShowing()
    {
        auto w = open();
        QVERIFY(w);
        searchRange(*w);
        w->showDetailsTab();
        QCOMPARE(w->lines->rowCount(), 2);
        exportAs(*w, at("list.xls"));
        const QStringList rows = sheetRows(at("list.xls"));
        QCOMPARE(rows.size(), 1 + 4 + 1);
        QVERIFY(rows.first().startsWith(QStringLiteral("T:เลขที่เอกสาร | T:วันที่เอกสาร")));
        QVERIFY(rows[1].startsWith(QStringLiteral("T:DP6901-001")));
    }

    void saveDialog_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("type");  // picked in the dialog; empty: as it opens
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QStringList>("written");
        // These texts serve twice, to find the entry in the dialog's type box and to decide the
        // expected suffix, so they must match the dialog's filters letter by letter.
        const QString xls = QStringLiteral("Excel 2003 file (*.xls)");
        const QString xlsx = QStringLiteral("Excel Workbook (*.xlsx)");
        QTest::newRow("cancelled") << 5 << ""
                                   << "report.xls" << false << QStringList{};
        // The type shown in the dialog decides the extension, and a different one typed by the
        // user is replaced: report.xlsx and report.csv both become report.xls under item 5.
        QTest::newRow("typed .xlsx") << 5 << ""
                                     << "report.xlsx" << true << QStringList{"report.xls"};
        QTest::newRow("no extension") << 5 << ""
                                      << "report" << true << QStringList{"report.xls"};
        QTest::newRow("other extension") << 5 << ""
                                         << "report.csv" << true << QStringList{"report.xls"};
        QTest::newRow("Thai name") << 5 << ""
                                   << "รายงาน.xls" << true << QStringList{"รายงาน.xls"};
        QTest::newRow(".xlsx item") << 6 << ""
                                    << "report" << true << QStringList{"report.xlsx"};
        QTest::newRow(".xlsx item, typed .xls") << 6 << ""
                                                << "report.xls" << true << QStringList{"report.xlsx"};
        QTest::newRow(".xlsx item, cancelled") << 6 << ""
                                               << "report" << false << QStringList{};
        QTest::newRow(".xlsx item, Thai name") << 6 << ""
                                               << "รายงาน" << true << QStringList{"รายงาน.xlsx"};
        // In the last two rows the type picked in the dialog overrides the item that opened it,
        // and in the second also the typed extension: item 6 with the .xls type turns report.xlsx
        // into report.xls.
        QTest::newRow(".xlsx picked in the dialog") << 5 << xlsx << "report" << true << QStringList{"report.xlsx"};
        QTest::newRow(".xls picked in the dialog") << 6 << xls << "report.xlsx" << true << QStringList{"report.xls"};
    }
    void saveDialog()
    {
        QFETCH(int, item);
        QFETCH(QString, type);
        QFETCH(QString, chosen);
        QFETCH(bool, accept);
        QFETCH(QStringList, written);
        auto w = open();
        QVERIFY(w);
        searchRange(*w);
        exportAs(*w, at(chosen), accept, item, type);
        // One dialog and nothing else, so neither success nor cancelling brings up a further box.
        QCOMPARE(seam->modalDialogs, QStringList{"QFileDialog"});
        QCOMPARE(dialogTitle, QStringLiteral("บันทึกเป็น"));
        // This window saved last into a folder that is gone: the user's Documents.
        QCOMPARE(QDir(dialogDir), QDir(documents));
        // Both types, .xls first; the item's own type is the one the dialog opens with.
        QCOMPARE(dialogFilters, QStringList({"Excel 2003 file (*.xls)", "Excel Workbook (*.xlsx)"}));
        // Item 5 maps to filter 0 and item 6 to filter 1.
        QCOMPARE(dialogShown, dialogFilters.value(item - 5));
        QCOMPARE(dialogSuffix, item == 5 ? QStringLiteral("xls") : QStringLiteral("xlsx"));
        if (!type.isEmpty())
            QCOMPARE(suffixAfterChoice, type.contains(u"xlsx") ? QStringLiteral("xlsx") : QStringLiteral("xls"));
        QVERIFY(dialogSaves);
#ifdef Q_OS_WIN
        QVERIFY(dialogNative);  // the system's own
#else
        QVERIFY(!dialogNative);
#endif
        QCOMPARE(files(), written);
        // The busy state begins after the user has accepted the dialog; a cancelled export never
        // enters it.
        QCOMPARE(seam->busyCount, accept ? 1 : 0);
        QCOMPARE(seam->errors, QStringList());
        if (written.isEmpty())
            return;
        // Each format needs its own reader, but both must give six rows: the header, four
        // documents and the total.
        if (written.first().endsWith(u"xlsx"))
            QCOMPARE(test::xlsxRows(test::xlsxSheet(test::readXlsx(at(written.first())))).size(), 6);
        else
            QCOMPARE(sheetRows(at(written.first())).size(), 6);
    }

    // Each window opens its save dialog where it saved last; another window, and the first
    // time, in Documents; a folder that is gone gives Documents again.
    void saveDialogOpensWhereTheWindowSavedLast()
    {
        // A space and Thai letters in the folder name check that the remembered path comes back
        // unchanged.
        const QString sub = dir->filePath(QStringLiteral("รายงาน เดือนนี้"));
        QVERIFY(QDir().mkpath(sub));
        auto w = open();
        QVERIFY(w);
        // The object name is what tells one kind of window from another here: a later window with
        // the same name gets this one's folder, and one with a different name does not. It has to
        // be set before the first export.
        w->setObjectName(QStringLiteral("FrameTestFormA"));
        searchRange(*w);
        exportAs(*w, sub + QStringLiteral("/first.xls"));
        QCOMPARE(QDir(dialogDir), QDir(documents));
        QVERIFY(QFile::exists(sub + QStringLiteral("/first.xls")));
        // Cancelled, and through the other export item: the folder saved to by the .xls item is
        // also where the .xlsx item opens.
        exportAs(*w, sub + QStringLiteral("/again"), false, 6);
        QCOMPARE(QDir(dialogDir), QDir(sub));

        auto other = open();
        QVERIFY(other);
        other->setObjectName(QStringLiteral("FrameTestFormB"));
        searchRange(*other);
        exportAs(*other, at("b.xls"), false);
        QCOMPARE(QDir(dialogDir), QDir(documents));

        // A new window of the first kind, after the program started again: the kept folder.
        w.reset();
        auto again = open();
        QVERIFY(again);
        again->setObjectName(QStringLiteral("FrameTestFormA"));
        searchRange(*again);
        exportAs(*again, at("c.xls"), false);
        QCOMPARE(QDir(dialogDir), QDir(sub));
        // The dialog before this was cancelled with a file chosen in the test's working folder.
        // With the remembered folder gone, the next one must open in Documents, which also shows
        // that a cancelled choice is not remembered.
        QVERIFY(QDir(sub).removeRecursively());
        exportAs(*again, at("c.xls"), false);
        QCOMPARE(QDir(dialogDir), QDir(documents));
    }

    void exportReplacesAnOldFile()
    {
        auto w = open();
        QVERIFY(w);
        searchRange(*w);
        QFile old(at("report.xls"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("not a workbook");
        // Closed before the export, so the old content is on disk and no open handle stands in the
        // way of replacing the file.
        old.close();
        exportAs(*w, at("report.xls"));
        QCOMPARE(seam->errors, QStringList());
        QCOMPARE(sheetRows(at("report.xls")).size(), 6);
    }

    void unwritableTarget_data()
    {
        QTest::addColumn<QString>("blocker");  // made before the export
        QTest::addColumn<QString>("chosen");
        // A plain file named blocked takes the place of the parent folder, so nothing can be
        // created below it. In the other row the target's own name is already taken by a folder.
        QTest::newRow("folder is a file") << "file"
                                          << "blocked/report.xls";
        QTest::newRow("a folder of that name") << "folder"
                                               << "report.xls";
    }
    void unwritableTarget()
    {
        QFETCH(QString, blocker);
        QFETCH(QString, chosen);
        auto w = open();
        QVERIFY(w);
        searchRange(*w);
        if (blocker == "file") {
            QFile f(at("blocked"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("report.xls")));
        }
        // Taken after the blocker is made, so the later comparison shows that the failed export
        // added no partial or temporary file and removed nothing.
        const QStringList before = files();
        exportAs(*w, at(chosen));
        // One error through the default error box; the window goes on.
        QCOMPARE(seam->errors.size(), 1);
        QVERIFY(!seam->errors.first().isEmpty());
        QCOMPARE(files(), before);
        // With the folder as blocker, report.xls must still be a folder; with the file as blocker
        // it does not exist, so isDir() is false and both sides agree again.
        QVERIFY(QFileInfo(at("report.xls")).isDir() == (blocker == "folder"));
        QVERIFY(w->isVisible());
        QVERIFY(w->findChild<QWidget *>(QStringLiteral("dxLayoutControl1"))->isEnabled());
    }

    void exitAndReopen()
    {
        auto w = open();
        QVERIFY(w);
        searchRange(*w);
        // Leaves the details tab in front, so the last check on the new window can show that the
        // chosen tab is not carried over.
        child<QTabWidget>(w.get(), "cxPageControl1")->setCurrentIndex(1);
        QTest::mouseClick(child<QPushButton>(w.get(), "cxButton1"), Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Rejected));
        w.reset();

        // A new window: today's dates, empty grids, the list in front.
        auto again = open();
        QVERIFY(again);
        QCOMPARE(child<QDateEdit>(again.get(), "Dtp1")->date(), QDate::currentDate());
        QCOMPARE(child<QDateEdit>(again.get(), "Dtp2")->date(), QDate::currentDate());
        QCOMPARE(again->listGrid()->rowCount(), 0);
        QCOMPARE(again->lines->rowCount(), 0);
        QCOMPARE(child<QTabWidget>(again.get(), "cxPageControl1")->currentIndex(), 0);
    }

    // Uses the frame itself, without the test form, because these items are shown by other
    // windows. The export is not placed, so both of its buttons must stay hidden.
    void otherToolItems()
    {
        TDocumentFrame w{WorkSource{}};
        w.placeToolItem(ToolItem::Add);
        w.placeToolItem(ToolItem::Delete);
        w.placeToolItem(ToolItem::Resend);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The spy must exist before the first click. It stores the signal's argument for each
        // click in order, which the three comparisons by position below depend on.
        QSignalSpy clicked(&w, &TDocumentFrame::toolItemClicked);
        auto *add = child<QToolButton>(&w, "dxNavBar2Item1");
        QCOMPARE(add->text(), QStringLiteral("เพิ่ม"));
        QVERIFY(add->isVisible());
        QVERIFY(!child<QToolButton>(&w, "dxNavBar2Item5")->isVisible());
        QVERIFY(!child<QToolButton>(&w, "dxNavBar2Item6")->isVisible());
        QTest::mouseClick(add, Qt::LeftButton);
        QTest::mouseClick(child<QToolButton>(&w, "dxNavBar2Item3"), Qt::LeftButton);
        // An item takes its place's button, with its own caption, and is what a click names.
        auto *resend = child<QToolButton>(&w, "dxNavBar2Item2");
        // In layout() this same button is captioned แก้ไข; placing Resend gives it another caption
        // and another value in the signal.
        QCOMPARE(resend->text(), QStringLiteral("ส่งใหม่"));
        QCOMPARE(w.toolItem(ToolItem::Resend), resend);
        QTest::mouseClick(resend, Qt::LeftButton);
        QCOMPARE(clicked.count(), 3);
        QCOMPARE(clicked[0].first().value<ToolItem>(), ToolItem::Add);
        QCOMPARE(clicked[1].first().value<ToolItem>(), ToolItem::Delete);
        QCOMPARE(clicked[2].first().value<ToolItem>(), ToolItem::Resend);
        // The group folds its items away.
        QTest::mouseClick(child<QToolButton>(&w, "dxNavBar2Group1"), Qt::LeftButton);
        QVERIFY(!add->isVisible());
    }

    void variants()
    {
        // As the stock report and the invoice window shape the frame.
        TDocumentFrame w{WorkSource{}};
        auto *from = new QLineEdit;
        from->setObjectName(QStringLiteral("cxTextEdit1"));
        w.addHeaderInput(QStringLiteral("รหัสเริ่มต้น"), from);
        auto *second = new QPushButton(QStringLiteral("ค้นหา Tarnbeck"));
        w.addHeaderButton(second);
        auto *server = new QLabel(QStringLiteral("Server"));
        w.addProjectRow({server});
        auto *send = new QPushButton(QStringLiteral("ส่งข้อมูล"));
        w.addBottomButton(send);
        w.setDetailsTabVisible(false);
        w.setToolPaneVisible(false);
        w.setBottomAlignment(Qt::AlignRight);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        auto *search = child<QPushButton>(&w, "BtnSearch");
        auto *dtp2 = child<QDateEdit>(&w, "Dtp2");
        // These positions are relative to the parent widget, so the comparison holds for widgets
        // side by side in one row. The added input must stand between the end date and the search
        // button, and the added button after it.
        QVERIFY(dtp2->x() < from->x() && from->x() < search->x() && search->x() < second->x());
        QCOMPARE(from->accessibleName(), QStringLiteral("รหัสเริ่มต้น"));
        auto *pages = child<QTabWidget>(&w, "cxPageControl1");
        // The label and the page control need not share a parent, so both positions are converted
        // to window coordinates before they are compared.
        QVERIFY(server->mapTo(&w, QPoint()).y() < pages->mapTo(&w, QPoint()).y());
        QVERIFY(!pages->isTabVisible(1));
        QVERIFY(!child<QWidget>(&w, "dxNavBar2")->isVisible());
        auto *exit = child<QPushButton>(&w, "cxButton1");
        QVERIFY(send->x() < exit->x());
        // Measures the gap between the button's right edge and the window's, and allows 10 pixels
        // for the margin.
        QVERIFY(w.width() - exit->mapTo(&w, QPoint(exit->width(), 0)).x() <= 10);  // right-aligned

        // Without a details tab a double-click leaves the list in front.
        w.listGrid()->setResult(test::frameQuery(QStringLiteral("SELECT * FROM docs ORDER BY docno")));
        QTreeView *v = w.listGrid()->view();
        test::doubleClick(v->viewport(), v->visualRect(w.listGrid()->model()->index(0, 1)).center());
        QCOMPARE(pages->currentIndex(), 0);

        // Changed while the window is showing, so the date boxes must disappear at once and leave
        // the search button in place.
        w.setDateRangeVisible(false);
        QVERIFY(!dtp2->isVisible());
        QVERIFY(search->isVisible());
        QCOMPARE(seam->errors, QStringList());
    }
};

// Supplies a main() with an application object, which widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestFrameWindow)
#include "test_frame_window.moc"
