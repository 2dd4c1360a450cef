// Every window and dialog, checked once for what they share: Escape keeps the window open
// with what it holds, the one font of the windows; and where there are date boxes, what the
// one date box does: Tab leaves it, its calendar is Thai in the Buddhist era, a date typed in
// one go is taken, an impossible one changes nothing and the window says so, arrow keys step.
// And each window's global names the window while it lives: set as it is made, given to a newer
// window of its class, cleared as the window that holds it goes.
#include "app/MainU.h"
#include "data/DBM.h"
#include "frame/DateBox.h"
#include "frame/DateStyle.h"
#include "frame/DocumentFrame.h"
#include "frame/GridTestKit.h"
#include "frame/WidgetKit.h"
#include "invoice_upload/FindARCodeU.h"
#include "invoice_upload/LomarSOu.h"
#include "login/LoginU.h"
#include "purchase_orders/FindTPOOrderU.h"
#include "purchase_orders/PODetailU.h"
#include "purchase_orders/POU.h"
#include "purchase_orders/SODetailU.h"
#include "reports/DepositU.h"
#include "reports/GrNoIrU.h"
#include "reports/ReportBalanceU.h"
#include "support/RecordingSeam.h"
#include "support/TestDb.h"

#include <QCalendarWidget>
#include <QFile>
#include <QSpinBox>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

using namespace zel;
using namespace zel::test;

namespace {

using Opener = std::function<std::unique_ptr<QWidget>()>;

template <class W>
Opener opener()
{
    return [] { return std::unique_ptr<QWidget>(new W); };
}

// The window its global names now, or null.
using Current = std::function<QWidget *()>;

// A row of the windows' table: how to open one, its global, the font it shows.
template <class W>
void addWindow(const char *name, W *&global, const QFont &font)
{
    W **named = &global;
    QTest::newRow(name) << opener<W>() << Current([named]() -> QWidget * { return *named; }) << font;
}

// The label line (or the finder's line beside its buttons) of a window.
QString statusOf(QWidget *w)
{
    if (auto *frame = qobject_cast<TDocumentFrame *>(w))
        return frame->busy().status();
    if (auto *finder = qobject_cast<TFinTPOOrderForm *>(w))
        return finder->busy().status();
    return {};
}

// Types over the box's whole text as a user does after tabbing in, then leaves by Tab.
void typeAndLeave(DateBox *box, const QString &typed)
{
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(box, typed);
    QTest::keyClick(box, Qt::Key_Tab);
}

}  // namespace

Q_DECLARE_METATYPE(Opener)
Q_DECLARE_METATYPE(Current)

class TestEveryWindow : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::unique_ptr<RecordingSeam> seam_;
    std::unique_ptr<TDBModule> db_;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // As a Thai desktop that counts years in the Buddhist era (or DATE_CALENDAR=buddhist).
        setDateStyle({QLocale(QLocale::Thai, QLocale::Thailand), QStringLiteral("dd/MM/yyyy"), DateEra::Buddhist});
        seam_ = std::make_unique<RecordingSeam>();
        // The purchase-order list loads from the supplier's database as it opens.
        db_ = windowsModule(dir_.path());
    }
    void cleanupTestCase()
    {
        db_.reset();
        seam_.reset();
    }

    void everyWindow_data()
    {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<Current>("current");
        QTest::addColumn<QFont>("font");
        const QFont window = windowFont(), login = tahoma(11, FontUnit::Pixels);
        addWindow("deposit report", DepositForm, window);
        addWindow("goods received not invoiced", GrNoIrForm, window);
        addWindow("stock report", ReportBalanceForm, window);
        addWindow("purchase-order list", POForm, window);
        addWindow("purchase-order finder", FinTPOOrderForm, window);
        addWindow("purchase-order view", PODetailForm, window);
        addWindow("sale-order view", SODetailForm, window);
        addWindow("invoice pull", LomarSOForm, window);
        addWindow("customer lookup", FindARCodeForm, window);
        addWindow("login", LoginForm, login);
        addWindow("main window", MainForm, login);
    }
    void everyWindow()
    {
        QFETCH(Opener, open);
        QFETCH(QFont, font);
        std::unique_ptr<QWidget> w = open();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(settled());

        QCOMPARE(w->font().family(), font.family());
        QCOMPARE(w->font().pointSize(), font.pointSize());
        QCOMPARE(w->font().pixelSize(), font.pixelSize());

        // Escape, at the window and at whatever holds the focus, closes nothing.
        auto *dialog = qobject_cast<QDialog *>(w.get());
        for (QWidget *target : {w.get(), QApplication::focusWidget()}) {
            if (!target)
                continue;
            QTest::keyClick(target, Qt::Key_Escape);
            QVERIFY2(w->isVisible(), qPrintable(target->objectName()));
            if (dialog)
                QCOMPARE(dialog->result(), 0);
        }
    }

    void everyWindowsDateBoxes_data()
    {
        QTest::addColumn<Opener>("open");
        QTest::newRow("deposit report") << opener<TDepositForm>();
        QTest::newRow("goods received not invoiced") << opener<TGrNoIrForm>();
        QTest::newRow("stock report") << opener<TReportBalanceForm>();
        QTest::newRow("purchase-order list") << opener<TPOForm>();
        QTest::newRow("purchase-order finder") << opener<TFinTPOOrderForm>();
        QTest::newRow("invoice pull") << opener<TLomarSOForm>();
    }
    void everyWindowsDateBoxes()
    {
        QFETCH(Opener, open);
        std::unique_ptr<QWidget> w = open();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(settled());
        const QList<QDateEdit *> boxes = w->findChildren<QDateEdit *>();
        int visible = 0;
        for (QDateEdit *edit : boxes) {
            // One date box everywhere: no copy of its own in any window.
            auto *box = qobject_cast<DateBox *>(edit);
            QVERIFY2(box, qPrintable(edit->objectName()));
            if (!box->isVisible())
                continue;
            ++visible;
            const QByteArray name = box->objectName().toUtf8();

            // Opens on today, in the Buddhist era.
            const QDate today = QDate::currentDate();
            QCOMPARE(box->date(), today);
            QCOMPARE(box->text(), dateStyle().text(today));

            // The calendar: Thai names, the Buddhist year in its header.
            QCalendarWidget *calendar = box->calendarWidget();
            QVERIFY(calendar);
            calendar->setCurrentPage(2026, 12);
            QCOMPARE(calendar->findChild<QToolButton *>("qt_calendar_monthbutton")->text(), QStringLiteral("ธันวาคม"));
            auto *yearButton = calendar->findChild<QToolButton *>("qt_calendar_yearbutton");
            QCOMPARE(yearButton->text(), QStringLiteral("2569"));
            // Its year box takes the Buddhist year too.
            yearButton->click();
            auto *yearBox = calendar->findChild<QSpinBox *>("EraYearEdit");
            QVERIFY(yearBox && yearBox->isVisibleTo(calendar));
            QCOMPARE(yearBox->text(), QStringLiteral("2569"));
            QTest::keyClicks(yearBox, QStringLiteral("2570"));
            QTest::keyClick(yearBox, Qt::Key_Return);
            QCOMPARE(calendar->yearShown(), 2027);
            QCOMPARE(yearButton->text(), QStringLiteral("2570"));
            calendar->setCurrentPage(2026, 12);
            QCOMPARE(yearButton->text(), QStringLiteral("2569"));

            // On focus the whole text is selected; Tab leaves the box.
            box->setFocus(Qt::TabFocusReason);
            QVERIFY(box->hasFocus());
            QCOMPARE(box->findChild<QLineEdit *>()->selectedText(), box->text());
            QTest::keyClick(box, Qt::Key_Tab);
            QVERIFY2(!box->hasFocus() && !box->isAncestorOf(QApplication::focusWidget()), name);
            // A click into the box selects it whole as well, once the click has placed the cursor.
            auto *line = box->findChild<QLineEdit *>();
            QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(line->width() / 2, line->height() / 2));
            QVERIFY(box->hasFocus());
            QTRY_COMPARE(line->selectedText(), box->text());
            QTest::keyClick(box, Qt::Key_Tab);

            // The forms a user types in one go.
            for (const char *typed : {"21/12/2026", "21122026", "21/12/69", "21/12/2569"}) {
                box->setDate(QDate(2026, 1, 1));
                typeAndLeave(box, QString::fromLatin1(typed));
                QVERIFY2(box->date() == QDate(2026, 12, 21), typed);
                QCOMPARE(box->text(), QStringLiteral("21/12/2569"));
            }
            // 29 February between the eras.
            typeAndLeave(box, QStringLiteral("29/02/2567"));
            QCOMPARE(box->date(), QDate(2024, 2, 29));
            QCOMPARE(box->text(), QStringLiteral("29/02/2567"));

            // An impossible date keeps the one before; the box and the window say so, no box.
            const int boxesBefore = int(seam_->errors.size() + seam_->infos.size());
            typeAndLeave(box, QStringLiteral("29/02/2568"));
            QCOMPARE(box->date(), QDate(2024, 2, 29));
            QCOMPARE(box->text(), QStringLiteral("29/02/2567"));
            QVERIFY2(box->notice().contains(QStringLiteral("ไม่ได้เปลี่ยนวันที่")), qPrintable(box->notice()));
            QCOMPARE(statusOf(w.get()), box->notice());
            QCOMPARE(int(seam_->errors.size() + seam_->infos.size()), boxesBefore);
            // A good date afterwards clears the box's notice.
            typeAndLeave(box, QStringLiteral("1/1/2569"));
            QCOMPARE(box->date(), QDate(2026, 1, 1));
            QVERIFY(box->notice().isEmpty());
            // And the label line's refusal with it.
            QCOMPARE(statusOf(w.get()), QString());

            // Arrow keys still step, and back.
            box->setFocus(Qt::TabFocusReason);
            QTest::keyClick(box, Qt::Key_Up);
            const QDate stepped = box->date();
            QVERIFY2(stepped == QDate(2026, 1, 2) || stepped == QDate(2026, 2, 1) || stepped == QDate(2027, 1, 1),
                     qPrintable(stepped.toString(Qt::ISODate)));
            QTest::keyClick(box, Qt::Key_Down);
            QCOMPARE(box->date(), QDate(2026, 1, 1));
            QTest::keyClick(box, Qt::Key_Tab);
        }
        // The invoice pull has no date range; every other window has its two boxes.
        QCOMPARE(visible, qobject_cast<TLomarSOForm *>(w.get()) ? 0 : 2);
    }

    void globalFollowsTheWindow_data() { everyWindow_data(); }
    void globalFollowsTheWindow()
    {
        QFETCH(Opener, open);
        QFETCH(Current, current);
        QCOMPARE(current(), nullptr);
        std::unique_ptr<QWidget> first = open();
        QCOMPARE(current(), first.get());
        // A second window of the class takes the name; the first going leaves it there.
        std::unique_ptr<QWidget> second = open();
        QCOMPARE(current(), second.get());
        first.reset();
        QCOMPARE(current(), second.get());
        second.reset();
        QCOMPARE(current(), nullptr);
        // In the order made, the last one going clears it too.
        first = open();
        second = open();
        second.reset();
        QCOMPARE(current(), nullptr);
        first.reset();
        QCOMPARE(current(), nullptr);
    }
};

QTEST_MAIN(TestEveryWindow)
#include "test_every_window.moc"
