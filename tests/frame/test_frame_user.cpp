// The frame and grid as a user meets them: keys, tab order, column widths, copying,
// the row count, the source line, a failed search, and Qt's own texts in Thai.
#include "frame/DateStyle.h"
#include "frame/WidgetKit.h"
#include "app/Startup.h"
#include "base/DesktopSeam.h"
#include "frame/DocumentFrame.h"
#include "frame/grid/GridModel.h"
#include "frame/GridTestKit.h"
#include "frame/QtThai.h"
#include "support/RecordingSeam.h"

#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <stdexcept>

using namespace zel;

namespace {

// Four rows, each with its own edge case: A1 has a name far longer than its column and the largest
// amount, B2 a negative amount, C3 no amount at all, D4 a tab inside its name. The tests rely on
// these exact values and on the row order, so a change here moves widths, totals and copied texts
// further down.
ResultTable items()
{
    ResultTable t;
    t.columns = {{"code", QMetaType::fromType<QString>()}, {"name", QMetaType::fromType<QString>()}, {"cat", QMetaType::fromType<QString>()}, {"amount", QMetaType::fromType<double>()}, {"qty", QMetaType::fromType<int>()}, {"day", QMetaType::fromType<QDate>()}};
    t.rows = {
        {"A1", "ปูนซีเมนต์ตราเสือ 50 กก. ชนิดพิเศษสำหรับงานโครงสร้างขนาดใหญ่", "ก", 1371046.5, 3, QDate(2026, 3, 1)},
        {"B2", "เหล็กเส้น", "ข", -20.5, 12, QDate(2026, 3, 2)},
        {"C3", "ทราย", "ก", QVariant(), 1, QDate(2026, 3, 3)},
        {"D4", "tab\there", "ข", 0.125, 48, QDate(2026, 3, 4)},
    };
    return t;
}

// Keeps the columns of items() but has one short row. Loading it after the full table shows
// whether a column that grew for 1,371,046.50 comes back to its declared width for 1.00.
ResultTable smallItems()
{
    ResultTable t = items();
    t.rows = {{"Z9", "เล็ก", "ก", 1.0, 1, QDate(2026, 3, 1)}};
    return t;
}

// A window built on the frame as the reports build theirs: two boxes of its own and a
// second search button in the title group, a details grid.
class TUserForm : public TDocumentFrame {
public:
    TUserForm() : TDocumentFrame(WorkSource{})  // runs no work
    {
        setWindowTitle(QStringLiteral("UserForm"));
        setClientSize(1100, 700);
        setTitleCaption(QStringLiteral("รายงานทดสอบ"));
        // The object names matter: widget() finds the boxes by them and the tab order tests
        // compare them.
        TxtA = new QLineEdit(this);
        TxtA->setObjectName(QStringLiteral("TxtA"));
        TxtB = new QLineEdit(this);
        TxtB->setObjectName(QStringLiteral("TxtB"));
        addHeaderInput(QStringLiteral("รหัสเริ่มต้น"), TxtA);
        addHeaderInput(QStringLiteral("รหัสสิ้นสุด"), TxtB);
        setSearchButton(QStringLiteral("ค้นหา หลัก"), 100, 25);
        BtnOther = new QPushButton(QStringLiteral("ค้นหา สอง"), this);
        BtnOther->setObjectName(QStringLiteral("BtnOther"));
        addHeaderButton(BtnOther);
        // The second button runs its load inside runSearchStep, so that a throw from load() is
        // handled by the frame as it is for the first button. The counter goes up before the load,
        // so a failing run counts too.
        connect(BtnOther, &QPushButton::clicked, this, [this] { runSearchStep([this] { ++otherSearches; load(); }); });
        // The declared widths are tight on purpose for the width tests: 75 is too little for A1's
        // amount, 40 too little for the caption of "qty", and 120 cuts A1's name, while 60 is
        // enough for the codes.
        listGrid()->setColumns({
            {"code", "รหัส", 60},
            {"name", "รายการ", 120},
            {"cat", "กลุ่ม", 80},
            {"amount", "ยอดรวม", 75, GridFormat::Amount},
            {"qty", "จำนวนคงเหลือ", 40, GridFormat::Integer},
            {"day", "วันที่", 80, GridFormat::Date},
        });
        listGrid()->setGroupPanelVisible(true);
        // This grid declares one column but gets the same six-column result as the list, so the
        // fields it does not name are simply not among its columns.
        details = addDetailGrid();
        details->setColumns({{"code", "รหัส", 60}});
        placeToolItem(ToolItem::ExportExcel);
    }

    QLineEdit *TxtA, *TxtB;
    QPushButton *BtnOther;
    DataGrid *details = nullptr;
    int searches = 0, otherSearches = 0;
    bool fail = false;
    // What the next load hands to both grids. A test replaces it before clicking search to get
    // other rows.
    ResultTable next = items();
    QPushButton *searchButton() const { return BtnSearch; }
    QDateEdit *dtp1() const { return Dtp1; }
    // The list grid's parts by their names; anything else by its object name.
    QWidget *widget(const QString &name) const
    {
        // The list grid is asked directly because the details grid is a DataGrid as well, and a
        // lookup by name alone would not say which grid's part was found.
        if (name == QLatin1String("FindEdit"))
            return listGrid()->findEdit();
        if (name == QLatin1String("GridView"))
            return listGrid()->view();
        return findChild<QWidget *>(name);
    }

protected:
    void search() override
    {
        // Counted before loading, so the number tells how often the search was started, not how
        // often it succeeded.
        ++searches;
        load();
    }
    // Fills the details grid alone; the list and the source line stay as the last search left
    // them.
    void loadDetails() override { details->setResult(next); }

private:
    // Shared by both search buttons. It throws before touching either grid or the source line, so
    // when a failed search leaves them empty, that was done by the frame and not by this form.
    void load()
    {
        if (fail)
            throw std::runtime_error("server gone");
        listGrid()->setResult(next);
        details->setResult(next);
        setSourceLine(QStringLiteral("ทดสอบ"));
    }
};

// A window with a header of its own in place of the title group, as the invoice pull has.
class TOwnHeaderForm : public TDocumentFrame {
public:
    // The box and the button are made without a parent; adding them to the band's layout makes
    // them children of the band. No search button is set up here, so Enter has just BtnFind to
    // reach, and finds counts its clicks.
    TOwnHeaderForm() : TDocumentFrame(WorkSource{})
    {
        setTitleGroupVisible(false);
        auto *band = new QWidget;
        auto *row = new QHBoxLayout(band);
        row->addWidget(new QLabel(QStringLiteral("ระบบดึงข้อมูล")));
        TxtCode = new QLineEdit;
        TxtCode->setObjectName(QStringLiteral("TxtCode"));
        row->addWidget(TxtCode);
        BtnFind = new QPushButton(QStringLiteral("ค้นหา"));
        BtnFind->setObjectName(QStringLiteral("BtnFind"));
        row->addWidget(BtnFind);
        addHeaderWidget(band, 1);
        connect(BtnFind, &QPushButton::clicked, this, [this] { ++finds; });
        setToolPaneVisible(false);
    }
    QLineEdit *TxtCode;
    QPushButton *BtnFind;
    int finds = 0;
};

// Clicks a data row's first shown cell with the given modifiers.
void clickRow(DataGrid &grid, int row, Qt::KeyboardModifiers mods = {})
{
    // Column 0 of the model is not a data field: fields start at 1, which is why the tests add 1
    // to a column of the arrangement before asking the model or the header.
    const QModelIndex index = grid.model()->index(row, 1);
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, mods, grid.view()->visualRect(index).center());
}

// Runs f once the next modal box is up, then lets it go.
template <typename F>
void whenModal(F f)
{
    // The timer fires in the event loop the modal box runs, so this must be called before the box
    // is opened. f gets a null pointer if no modal widget is up, and it has to close the box
    // itself, or the call that opened it does not return. Anything f captures by reference must
    // outlive that call.
    QTimer::singleShot(0, [f] {
        QWidget *w = QApplication::activeModalWidget();
        f(w);
    });
}

}  // namespace

// Qt Test calls init() before and cleanup() after each test function and each of its data rows, so
// errors recorded by the seam do not carry over from one to the next.
class TestFrameUser : public QObject {
    Q_OBJECT
    std::unique_ptr<test::RecordingSeam> seam;

    // Returns null when the window does not become active, since QVERIFY cannot be used in a
    // function that returns a value; callers check the pointer first. Activation matters because
    // the tests send keys to QApplication::focusWidget(), which is null while no window of the
    // application has the focus.
    std::unique_ptr<TUserForm> open()
    {
        auto w = std::make_unique<TUserForm>();
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            return {};
        return w;
    }

private slots:
    // A failure here ends the run before any test, as the expected texts are Thai.
    void initTestCase() { QVERIFY(installThaiTexts()); }
    void init() { seam = std::make_unique<test::RecordingSeam>(); }
    // Destroyed here and not left to the assignment in init(), which would build the new seam
    // while the old one still exists.
    void cleanup() { seam.reset(); }

    // ---- title bars

    void titleBarsCarryOnlyTheirOwnText()
    {
        // Kept so the probe name can be taken back before a window opens.
        const QString name = QCoreApplication::applicationName();
        prepareApplication();
        // Qt appends a display name to every title bar only when one was set: unset, it
        // follows the application name.
        QCoreApplication::setApplicationName(QStringLiteral("probe"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
        QCoreApplication::setApplicationName(name);
        auto w = open();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("UserForm"));
        // The widget's own title and the one passed on to its QWindow are compared separately, as
        // they are held in two places.
        QCOMPARE(w->windowHandle()->title(), QStringLiteral("UserForm"));
    }

    void messageBoxesAreVelbrookInThai()
    {
        // A DesktopSeam made for this test opens real message boxes, so each call below blocks
        // until the handler armed just before it clicks a button.
        DesktopSeam desktop;
        QString title, button;
        whenModal([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box)
                return;
            title = box->windowTitle();
            button = box->button(QMessageBox::Ok)->text();
            box->button(QMessageBox::Ok)->click();
        });
        desktop.errorBox(QStringLiteral("ทดสอบ"));
        QCOMPARE(title, QStringLiteral("Velbrook"));
        QCOMPARE(button, QStringLiteral("ตกลง"));

        QStringList answers;
        whenModal([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box)
                return;
            answers << box->button(QMessageBox::Yes)->text() << box->button(QMessageBox::No)->text();
            box->button(QMessageBox::No)->click();
        });
        // The handler clicks No, which has to come back as false. The ampersands in the expected
        // answers are the keyboard mnemonics, part of the button text.
        QVERIFY(!desktop.confirmBox(QStringLiteral("ยืนยัน?")));
        QCOMPARE(answers, (QStringList{QStringLiteral("&ใช่"), QStringLiteral("&ไม่ใช่")}));
    }

    // ---- Thai for Qt's own texts

    void saveDialogInThai()
    {
        QTemporaryDir dir;
        // An empty file is enough: the dialog asks about replacing because the name exists,
        // whatever the file holds.
        QFile existing(dir.filePath(QStringLiteral("รายงาน.xls")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        QDir::setCurrent(dir.path());
        auto w = open();
        QVERIFY(w);
        QString accept, cancel, lookIn, fileName, fileType, question;
        // Stands in for running the export's save dialog: it reads the labels, provokes the
        // replace question and returns Rejected on both paths, so the export is told that no file
        // was chosen.
        seam->onModal = [&](QDialog *d) {
            auto *fd = qobject_cast<QFileDialog *>(d);
            if (!fd)
                return int(QDialog::Rejected);
            fd->show();
            auto *buttons = fd->findChild<QDialogButtonBox *>();
            // Falls back to the first button of the box when there is no standard Save button; a
            // missing text then fails in the comparison below and not as a null pointer here.
            accept = buttons->button(QDialogButtonBox::Save) ? buttons->button(QDialogButtonBox::Save)->text()
                                                             : buttons->buttons().value(0)->text();
            cancel = buttons->button(QDialogButtonBox::Cancel)->text();
            // These label names belong to the file dialog Qt draws with its own widgets; a native
            // dialog has no such children to find.
            lookIn = fd->findChild<QLabel *>(QStringLiteral("lookInLabel"))->text();
            fileName = fd->findChild<QLabel *>(QStringLiteral("fileNameLabel"))->text();
            fileType = fd->findChild<QLabel *>(QStringLiteral("fileTypeLabel"))->text();
            // Choosing a file that exists asks before replacing it; say No.
            fd->selectFile(existing.fileName());
            // Armed before accept is invoked, because accept opens the question and waits in it.
            // After No the file dialog stays open, hence the hide() further down.
            whenModal([&](QWidget *m) {
                if (auto *box = qobject_cast<QMessageBox *>(m)) {
                    question = box->text();
                    box->button(QMessageBox::No)->click();
                }
            });
            // QFileDialog::accept is protected, so the slot is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(fd, "accept");
            fd->hide();
            return int(QDialog::Rejected);
        };
        w->exportExcel();
        QCOMPARE(accept, QStringLiteral("&บันทึก"));
        QCOMPARE(cancel, QStringLiteral("ยกเลิก"));
        QCOMPARE(lookIn, QStringLiteral("ค้นหาใน:"));
        QCOMPARE(fileName, QStringLiteral("&ชื่อแฟ้ม:"));
        QCOMPARE(fileType, QStringLiteral("ชนิดแฟ้ม:"));
        QCOMPARE(question, QStringLiteral("รายงาน.xls มีอยู่แล้ว\nต้องการแทนที่แฟ้มเดิมหรือไม่?"));
    }

    void calendarInThaiWithTheGregorianYear()
    {
        auto w = open();
        QVERIFY(w);
        QDateEdit *box = w->dtp1();
        QCalendarWidget *cal = box->calendarWidget();
        QVERIFY(cal);
        // Fixes the page to March 2026; otherwise the calendar would show the month of the current
        // date and the expected texts would change with the day of the run.
        cal->setCurrentPage(2026, 3);
        auto *month = cal->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
        auto *year = cal->findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton"));
        QVERIFY(month && year);
        QCOMPARE(month->text(), QStringLiteral("มีนาคม"));
        // The Thai texts must not bring the Buddhist year along, which would read 2569 (2026 +
        // 543).
        QCOMPARE(year->text(), QStringLiteral("2026"));
        // The header row of the month's table: Thai day names.
        auto *table = cal->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(table);
        QStringList days;
        // Looks through the whole row for Monday's short name, so the check does not depend on
        // which day starts the week or on a column of week numbers.
        for (int c = 0; c < table->model()->columnCount(); ++c)
            days << table->model()->index(0, c).data().toString();
        QVERIFY2(days.contains(QStringLiteral("จ.")), qPrintable(days.join(u' ')));
        // The box itself writes the date as before.
        box->setDate(QDate(2026, 3, 9));
        QCOMPARE(box->text(), QStringLiteral("09/03/2026"));
    }

    // ---- keys

    void escapeClosesNothing_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("findText");
        QTest::newRow("date box") << "Dtp1"
                                  << "";
        QTest::newRow("own box") << "TxtA"
                                 << "";
        QTest::newRow("grid") << "GridView"
                              << "";
        QTest::newRow("empty find box") << "FindEdit"
                                        << "";
        QTest::newRow("find box with text") << "FindEdit"
                                            << "เหล็ก";
        QTest::newRow("exit button") << "cxButton1"
                                     << "";
    }
    // Each data row puts the focus in another place and presses Escape there. The find text must
    // end up empty in all rows: in most it was empty from the start, in the last find box row
    // Escape has to clear it.
    void escapeClosesNothing()
    {
        QFETCH(QString, focus);
        QFETCH(QString, findText);
        auto w = open();
        QVERIFY(w);
        // Searched first so that the list has four rows to lose; with an empty list the row count
        // would prove nothing.
        QTest::mouseClick(w->searchButton(), Qt::LeftButton);
        QCOMPARE(w->listGrid()->rowCount(), 4);
        // With "เหล็ก" just B2's name matches, so the return to four rows after Escape shows that
        // the filter went along with the text.
        w->listGrid()->setFindText(findText);
        QWidget *target = w->widget(focus);
        QVERIFY(target);
        target->setFocus();
        // Sent to whatever holds the focus and not to the target itself, since a widget may pass
        // its focus on to a part of its own.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(w->isVisible());
        QCOMPARE(w->result(), 0);
        QCOMPARE(w->listGrid()->findText(), QString());
        QCOMPARE(w->listGrid()->rowCount(), 4);
        // A second Escape in the emptied find box does nothing either.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(w->isVisible());
        // "ออก" still closes.
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cxButton1")), Qt::LeftButton);
        QVERIFY(!w->isVisible());
    }

    // The two numbers are the searches expected from each button after one Return. A focused
    // button answers for itself, so BtnOther gives 0 and 1, while the find box and the grid keep
    // Enter from starting a search.
    void enterRunsTheFirstSearchButton_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("searches");
        QTest::addColumn<int>("otherSearches");
        QTest::newRow("start date") << "Dtp1" << 1 << 0;
        QTest::newRow("end date") << "Dtp2" << 1 << 0;
        QTest::newRow("first own box") << "TxtA" << 1 << 0;
        QTest::newRow("second own box") << "TxtB" << 1 << 0;
        QTest::newRow("second button itself") << "BtnOther" << 0 << 1;
        QTest::newRow("find box: no search") << "FindEdit" << 0 << 0;
        QTest::newRow("grid: no search") << "GridView" << 0 << 0;
    }
    void enterRunsTheFirstSearchButton()
    {
        QFETCH(QString, focus);
        QFETCH(int, searches);
        QFETCH(int, otherSearches);
        auto w = open();
        QVERIFY(w);
        w->widget(focus)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(w->searches, searches);
        QCOMPARE(w->otherSearches, otherSearches);
        QVERIFY(w->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);  // the keypad's
        // The keypad key must act like Return: 1 becomes 2, and 0 stays 0 for the places that
        // start no search.
        QCOMPARE(w->searches, 2 * searches);
    }

    void ownHeaderTakesEnterAndTab()
    {
        TOwnHeaderForm w;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.TxtCode->setFocus();
        QTest::keyClick(w.TxtCode, Qt::Key_Return);
        QCOMPARE(w.finds, 1);
        // tabWalk(5) lists the starting widget and five steps, six names in all. The navigation
        // bar items met in the other window are absent because the tool pane is hidden.
        QCOMPARE(test::tabWalk(5), (QStringList{"TxtCode", "BtnFind", "qt_tabwidget_tabbar", "FindEdit", "GridView", "cxButton1"}));
    }

    void tabFollowsTheScreen()
    {
        auto w = open();
        QVERIFY(w);
        w->dtp1()->setFocus();
        // Dtp1 stands at both ends to show that the order is a closed ring: 14 names, so 13 steps
        // bring the focus back to where it began.
        const QStringList expected = {"Dtp1", "Dtp2", "TxtA", "TxtB",
                                      "BtnSearch", "BtnOther", "qt_tabwidget_tabbar", "FindEdit",
                                      "GridView", "dxNavBar2Group1", "dxNavBar2Item5", "dxNavBar2Item6", "cxButton1",
                                      "Dtp1"};
        QCOMPARE(test::tabWalk(int(expected.size()) - 1), expected);
        // Shift+Tab walks back the same way.
        QStringList back = test::tabWalk(int(expected.size()) - 1, true);
        std::reverse(back.begin(), back.end());
        QCOMPARE(back, expected);
    }

    // ---- date boxes

    // A click selects the whole date whether the box had the focus or not; a second click
    // places the cursor; a date typed after one click replaces the one shown.
    void dateBoxClickSelectsTheWholeDate()
    {
        auto w = open();
        QVERIFY(w);
        QDateEdit *box = w->dtp1();
        QLineEdit *edit = box->findChild<QLineEdit *>();
        QVERIFY(edit);
        // The same point for all clicks, so a different outcome comes from the state of the box
        // and not from where it was hit.
        const QPoint inside = edit->rect().center();
        for (bool hadFocus : {false, true}) {
            if (hadFocus) {
                // The focus already in the box, its cursor placed by an earlier click.
                QTest::mouseClick(edit, Qt::LeftButton, {}, inside);
                // Drops any selection left by the first click, so what is selected afterwards can
                // come only from the click under test.
                edit->deselect();
                QVERIFY(box->hasFocus());
            } else {
                w->searchButton()->setFocus();
            }
            QTest::mouseClick(edit, Qt::LeftButton, {}, inside);
            // Pending events are run before the check, so that a selection made after the click
            // was delivered is seen as well.
            QCoreApplication::processEvents();
            QVERIFY(box->hasFocus());
            QCOMPARE(edit->selectedText(), edit->text());
        }
        // The second click places the cursor.
        QTest::mouseClick(edit, Qt::LeftButton, {}, inside);
        QVERIFY(edit->selectedText().isEmpty());
        // Again one click, then a date typed in one go.
        QTest::mouseClick(edit, Qt::LeftButton, {}, inside);
        QCoreApplication::processEvents();
        // The text comes from dateStyle(), so the test types the date in the form the box uses. It
        // replaces the old date because the click before left all of it selected.
        QTest::keyClicks(box, dateStyle().text(QDate(2026, 12, 1)));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(box->date(), QDate(2026, 12, 1));
    }

    // A date that does not exist is refused on the label line, and the refusal goes at the
    // next date taken; a message of the window's own is left alone.
    void refusalGoesAtTheNextDate()
    {
        auto w = open();
        QVERIFY(w);
        QDateEdit *box = w->dtp1();
        QLineEdit *edit = box->findChild<QLineEdit *>();
        const QDate before = box->date();
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        QCoreApplication::processEvents();
        // April has 30 days. Leaving the box with Tab makes it judge the text: the date from
        // before must come back and the status line must say why.
        QTest::keyClicks(box, QStringLiteral("31/04/2026"));
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(box->date(), before);
        QVERIFY2(w->busy().status().startsWith(QStringLiteral("ไม่มีวันที่")), qPrintable(w->busy().status()));
        // The date shown taken again (unchanged) ends the refusal too.
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        QCoreApplication::processEvents();
        // Typing the date already held changes no value, so the refusal cannot be cleared on a
        // change of date alone; taking a date, even the same one, has to be enough.
        QTest::keyClicks(box, dateStyle().text(before));
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(w->busy().status(), QString());
        // Refused, then a message of the window's own: a date taken leaves that one.
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        QCoreApplication::processEvents();
        // 2025 is not a leap year, so this date is refused and puts a message on the line for the
        // window's own message to replace.
        QTest::keyClicks(box, QStringLiteral("29/02/2025"));
        QTest::keyClick(box, Qt::Key_Tab);
        QVERIFY(!w->busy().status().isEmpty());
        // Overwrites the refusal while the box may still remember having made one. The valid date
        // typed next must clear the line only if it still shows the refusal.
        w->busy().setStatus(QStringLiteral("ข้อความของหน้าต่าง"));
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        QCoreApplication::processEvents();
        QTest::keyClicks(box, dateStyle().text(QDate(2026, 3, 1)));
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(box->date(), QDate(2026, 3, 1));
        QCOMPARE(w->busy().status(), QStringLiteral("ข้อความของหน้าต่าง"));
    }

    // ---- the label line

    // A message on the label line moves nothing under it and grows no window; one longer
    // than its room is elided, its whole text shown on pointing.
    void labelLineKeepsItsHeight()
    {
        auto w = open();
        QVERIFY(w);
        QTest::mouseClick(w->searchButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        // Size and page position are taken after the search, with the source line already set, so
        // the status text is the only thing that changes from here on.
        const QSize size = w->size();
        QWidget *pages = w->findChild<QWidget *>(QStringLiteral("cxPageControl1"));
        const int top = pages->mapTo(w.get(), QPoint()).y();
        auto *label = w->findChild<LineLabel *>(QStringLiteral("WorkStatus"));
        QVERIFY(label);
        QString longText;
        for (int i = 0; i < 40; ++i)
            longText += QStringLiteral("ไม่ได้บันทึกประวัติการแจ้ง ");
        // A short text, one far too long and none at all, compared in that order against the same
        // size and position. The label must return the full text even while it draws a shortened
        // one.
        for (const QString &text : {QStringLiteral("สั้น"), longText.trimmed(), QString()}) {
            w->busy().setStatus(text);
            QCoreApplication::processEvents();
            QCOMPARE(w->size(), size);
            QCOMPARE(pages->mapTo(w.get(), QPoint()).y(), top);
            QCOMPARE(label->text(), text);
        }
        // Set again because the loop ended on an empty text, which cannot be elided.
        w->busy().setStatus(longText);
        QCoreApplication::processEvents();
        QVERIFY(label->isElided());
        QVERIFY(label->geometry().right() <= w->findChild<QWidget *>(QStringLiteral("Project"))->width());
    }

    // ---- widths

    void numberColumnsFitTheirValues()
    {
        auto w = open();
        QVERIFY(w);
        DataGrid *g = w->listGrid();
        QTest::mouseClick(w->searchButton(), Qt::LeftButton);
        const QHeaderView *h = g->header();
        const QFontMetrics fm(g->view()->font());
        // QStyledItemDelegate elides a text that leaves less than this free either side.
        const int margin = 2 * (g->view()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g->view()) + 1);
        const int amount = g->arrangement().columnOfField("amount") + 1;
        // The arrangement counts fields from 0, without the extra column of the model, so the 1
        // added above is taken off again.
        QCOMPARE(g->arrangement().text(0, amount - 1), QStringLiteral("1,371,046.50"));
        QVERIFY2(h->sectionSize(amount) >= fm.horizontalAdvance(QStringLiteral("1,371,046.50")) + margin,
                 qPrintable(QString::number(h->sectionSize(amount))));
        // A narrow number column widens to its caption.
        const int qty = g->arrangement().columnOfField("qty") + 1;
        QVERIFY2(h->sectionSize(qty) >= h->sectionSizeHint(qty), qPrintable(QString::number(h->sectionSize(qty))));
        // No value in "qty" is longer than two digits, so it is the caption that pushes the column
        // past its declared 40.
        QVERIFY(h->sectionSize(qty) > 40);
        // A text column cut at its width takes the room the grid has to spare, no more.
        QVERIFY2(h->sectionSize(g->arrangement().columnOfField("name") + 1) > 120,
                 qPrintable(QString::number(h->sectionSize(g->arrangement().columnOfField("name") + 1))));
        // The widened columns together must still fit the viewport, so the grid gets no horizontal
        // scrolling from them.
        QVERIFY2(h->length() <= g->view()->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(h->length()).arg(g->view()->viewport()->width())));
        QCOMPARE(h->sectionSize(g->arrangement().columnOfField("code") + 1), 60);

        // The next load measures again; the declared width stays the minimum.
        w->next = smallItems();
        QTest::mouseClick(w->searchButton(), Qt::LeftButton);
        // The value 1.00 needs less than 75, so the width drops back to the declared one and does
        // not keep what the earlier load needed.
        QCOMPARE(h->sectionSize(amount), 75);
    }

    void numbersAsStoredFitEveryText()
    {
        // Decimals as stored vary, so no single value decides: every text is measured.
        DataGrid g;
        // No formats are given, so the numbers appear as stored and their lengths differ from row
        // to row.
        g.setColumns({{"amount", "ยอด", 30}, {"qty", "จ", 20}});
        ResultTable t = items();
        // Indexes here are those of the table, where "amount" is column 3 and "qty" column 4; in
        // the grid the same fields are 0 and 1. The text 98765.4321 has ten characters against
        // nine in 1371046.5.
        t.rows.setCell(1, 3, 98765.4321);  // shorter than A1's value in digits before the point, longer in all
        t.rows.setCell(2, 4, -1234567);    // whole numbers as stored: the most negative is the widest
        g.setResult(t);
        const QFontMetrics fm(g.view()->font());
        const int margin = 2 * (g.view()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g.view()) + 1);
        // Confirms the premise first: unless the smaller number has the longer text, the width
        // check below would not tell measuring every text from measuring the largest value.
        QVERIFY(g.arrangement().text(1, 0).size() > g.arrangement().text(0, 0).size());
        for (int c : {0, 1}) {
            int widest = 0;
            for (int r = 0; r < t.rowCount(); ++r)
                widest = qMax(widest, fm.horizontalAdvance(g.arrangement().text(r, c)));
            QVERIFY2(g.header()->sectionSize(c + 1) >= widest + margin, qPrintable(QString::number(g.header()->sectionSize(c + 1))));
        }
    }

    void totalsFitTheirColumn()
    {
        DataGrid g;
        g.setColumns({{"code", "รหัส", 60}, {"amount", "ยอด", 40, GridFormat::Amount}});
        g.setTotals({{"amount", "amount"}});
        ResultTable t = items();
        // With three copies there are four amounts of 1371046.5, which make 5484186. Less 20.5 and
        // plus 0.125 that is 5484165.625, shown as 5,484,165.63; the empty amount adds nothing.
        // The total is wider than any single value, so the column has to be measured against the
        // footer too.
        for (int i = 0; i < 3; ++i)
            t.rows << t.rows.first();
        g.setResult(t);
        const QString total = g.footerText("amount");
        QCOMPARE(total, QStringLiteral("5,484,165.63"));
        QVERIFY(g.header()->sectionSize(2) >= QFontMetrics(g.footer()->font()).horizontalAdvance(total) + 7);
    }

    // ---- copying

    void copySelectedRowsAsTabSeparatedText()
    {
        auto w = open();
        QVERIFY(w);
        DataGrid *g = w->listGrid();
        QTest::mouseClick(w->searchButton(), Qt::LeftButton);
        // Rows are picked in the order 0, 3, 2, so a copy in the order of clicking would put D4
        // before C3 and fail.
        clickRow(*g, 0);
        clickRow(*g, 3, Qt::ControlModifier);
        clickRow(*g, 2, Qt::ControlModifier);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(g->view(), Qt::Key_C, Qt::ControlModifier);
        const QString header = QStringLiteral("รหัส\tรายการ\tกลุ่ม\tยอดรวม\tจำนวนคงเหลือ\tวันที่\n");
        // Values are copied raw and not as displayed: 1371046.5 without separators or padding, and
        // the date in ISO form.
        const QString rowA = QStringLiteral("A1\tปูนซีเมนต์ตราเสือ 50 กก. ชนิดพิเศษสำหรับงานโครงสร้างขนาดใหญ่\tก\t1371046.5\t3\t2026-03-01\n");
        // View order, an empty amount as an empty cell, a tab in a text as a blank.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 header + rowA + QStringLiteral("C3\tทราย\tก\t\t1\t2026-03-03\nD4\ttab here\tข\t0.125\t48\t2026-03-04\n"));

        // Shift extends; columns in the order the user moved them to; sorted rows as shown.
        g->sortBy("amount", Qt::DescendingOrder);
        // moveSection works with visual positions, so the column's logical index is translated
        // first. Position 1 is the first place after the leading column that holds no field.
        g->header()->moveSection(g->header()->visualIndex(g->arrangement().columnOfField("amount") + 1), 1);
        clickRow(*g, 0);
        clickRow(*g, 1, Qt::ShiftModifier);
        QCOMPARE(g->selectionText(),
                 QStringLiteral("ยอดรวม\tรหัส\tรายการ\tกลุ่ม\tจำนวนคงเหลือ\tวันที่\n"
                                "1371046.5\tA1\tปูนซีเมนต์ตราเสือ 50 กก. ชนิดพิเศษสำหรับงานโครงสร้างขนาดใหญ่\tก\t3\t2026-03-01\n"
                                "0.125\tD4\ttab here\tข\t48\t2026-03-04\n"));
    }

    void copyAGroupRowCopiesItsRows()
    {
        DataGrid g;
        g.setColumns({{"code", "รหัส", 60}, {"cat", "กลุ่ม", 80}, {"qty", "จำนวน", 40}});
        g.setGroupPanelVisible(true);
        g.setResult(items());
        // Group "ก" takes A1 and C3, group "ข" takes B2 and D4. Selecting the second group's row
        // must copy its two members and no line for the group itself.
        g.groupBy("cat");
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.view()->setCurrentIndex(g.model()->index(1, 1));  // the group "ข"
        // The grouped column is not shown, so it is not copied.
        QCOMPARE(g.selectionText(), QStringLiteral("รหัส\tจำนวน\nB2\t12\nD4\t48\n"));
    }

    void contextMenuCopiesAndTakesTheWindowsActions()
    {
        auto w = open();
        QVERIFY(w);
        DataGrid *g = w->listGrid();
        auto *line = new QAction(QStringLiteral("ส่ง Line"), w.get());
        g->addContextMenuAction(line);
        // The menu is deleted through the unique_ptr although the window is passed in too. Being
        // declared after w, it is destroyed before the window, so it is not deleted twice.
        std::unique_ptr<QMenu> empty(g->createContextMenu(w.get()));
        QCOMPARE(empty->actions().size(), 5);           // then a line, the columns shown and the reset
        QVERIFY(!empty->actions().at(0)->isEnabled());  // nothing to copy yet
        QTest::mouseClick(w->searchButton(), Qt::LeftButton);
        clickRow(*g, 1);
        std::unique_ptr<QMenu> menu(g->createContextMenu(w.get()));
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << a->text();
        // The empty string in the middle is the separator, an action without text. The window's
        // own action sits between copying and the separator.
        QCOMPARE(texts, (QStringList{QStringLiteral("คัดลอก"), QStringLiteral("ส่ง Line"), QString(),
                                     QStringLiteral("คอลัมน์ที่แสดง"), QStringLiteral("คืนค่าเริ่มต้น")}));
        QGuiApplication::clipboard()->clear();
        menu->actions().at(0)->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("รหัส\tรายการ\tกลุ่ม\tยอดรวม\tจำนวนคงเหลือ\tวันที่\nB2\tเหล็กเส้น\tข\t-20.5\t12\t2026-03-02\n"));
    }

    // ---- row count, source line, failed search

    void footerCountsTheRowsShown()
    {
        auto w = open();
        QVERIFY(w);
        DataGrid *g = w->listGrid();
        QCOMPARE(g->rowCountText(), QStringLiteral("0"));
        QTest::mouseClick(w->searchButton(), Qt::LeftButton);
        QCOMPARE(g->rowCountText(), QStringLiteral("4"));
        QVERIFY(g->footer()->accessibleDescription().startsWith(QStringLiteral("จำนวนแถว: 4")));
        g->setFindText(QStringLiteral("ก"));  // A1 and C3 by their group, B2 by its name
        QCOMPARE(g->rowCountText(), QString::number(g->arrangement().rows().size()));
        QCOMPARE(g->rowCountText(), QStringLiteral("3"));
        // A count of many digits has room in its cell.
        ResultTable many = items();
        // Ends at exactly 12345 rows: the four items and then copies of A1.
        while (many.rows.size() < 12345)
            many.rows << many.rows.first();
        // The find text has to go before the load: "ก" does not match D4, so with the filter still
        // on the footer would count 12344.
        g->setFindText({});
        g->setResult(many);
        QCOMPARE(g->rowCountText(), QStringLiteral("12345"));
        QVERIFY(g->header()->sectionSize(0) >= QFontMetrics(g->footer()->font()).horizontalAdvance(QStringLiteral("12345")));
    }

    void failedSearchClearsTheList()
    {
        auto w = open();
        QVERIFY(w);
        QTest::mouseClick(w->searchButton(), Qt::LeftButton);
        // The details tab is opened before the failure so that both grids are seen to hold rows
        // and then to lose them.
        w->showDetailsTab();
        QCOMPARE(w->listGrid()->rowCount(), 4);
        QCOMPARE(w->details->rowCount(), 4);
        QCOMPARE(w->sourceLine(), QStringLiteral("ทดสอบ"));
        auto *line = w->findChild<QLabel *>(QStringLiteral("SourceLine"));
        QVERIFY(line && line->isVisible());

        w->fail = true;
        for (QPushButton *b : {w->searchButton(), w->BtnOther}) {
            // Forgets earlier errors, so the comparison proves that this click reported exactly
            // one.
            seam->clear();
            QTest::mouseClick(b, Qt::LeftButton);
            QCOMPARE(seam->errors, QStringList{QStringLiteral("server gone")});
            QCOMPARE(w->listGrid()->rowCount(), 0);
            QCOMPARE(w->details->rowCount(), 0);
            QCOMPARE(w->sourceLine(), QString());
            QVERIFY(!line->isVisible());
            QVERIFY(w->isVisible());
            // A good search after the failed one shows that the window recovers, and it fills both
            // grids again so the next button has something to clear. The flag is then set back for
            // that button's turn.
            w->fail = false;
            QTest::mouseClick(b, Qt::LeftButton);
            QCOMPARE(w->listGrid()->rowCount(), 4);
            w->fail = true;
        }
    }

    void searchButtonSettings()
    {
        auto w = open();
        QVERIFY(w);
        // The caption and size are those passed to setSearchButton in the form's constructor; the
        // accessible name has to follow the caption.
        QCOMPARE(w->searchButton()->text(), QStringLiteral("ค้นหา หลัก"));
        QCOMPARE(w->searchButton()->accessibleName(), QStringLiteral("ค้นหา หลัก"));
        QCOMPARE(w->searchButton()->size(), QSize(100, 25));
    }
};

// Supplies main() with the application object the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFrameUser)
#include "test_frame_user.moc"
