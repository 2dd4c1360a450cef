// Each window's global names the window while it lives: set as it is made, given to a newer
// window of its class, cleared as the window that holds it goes.
#include "app/MainU.h"
#include "data/DBM.h"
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

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

using namespace zel;
using namespace zel::test;

namespace {

// Runs one life-cycle test over a table of window classes. Each row carries two functions, one
// that makes a window and one that reads the global pointer of its class, so the test body names
// no class. The seam and the database module are made once and serve all rows.
struct Global {
    std::function<QWidget *()> make;
    std::function<QWidget *()> current;
};

template <class W>
Global global(W *&pointer)
{
    // The address is kept, not the value: the pointer changes as windows come and go, and a copy
    // taken while the table is built would never follow it.
    W **p = &pointer;
    return {[] { return static_cast<QWidget *>(new W); }, [p]() -> QWidget * { return *p; }};
}

}  // namespace

// Lets a Global travel in a QVariant, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(Global)

class TestWindowGlobals : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::unique_ptr<RecordingSeam> seam_;
    std::unique_ptr<TDBModule> db_;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        seam_ = std::make_unique<RecordingSeam>();
        db_ = windowsModule(dir_.path());
    }
    void cleanupTestCase()
    {
        // Reverse of the order made: the module goes while the seam is still there.
        db_.reset();
        seam_.reset();
    }

    void globalFollowsTheWindow_data()
    {
        QTest::addColumn<Global>("window");
        QTest::newRow("main window") << global(MainForm);
        QTest::newRow("login") << global(LoginForm);
        QTest::newRow("deposit report") << global(DepositForm);
        QTest::newRow("goods received not invoiced") << global(GrNoIrForm);
        QTest::newRow("stock report") << global(ReportBalanceForm);
        QTest::newRow("purchase-order list") << global(POForm);
        QTest::newRow("purchase-order finder") << global(FinTPOOrderForm);
        QTest::newRow("purchase-order view") << global(PODetailForm);
        QTest::newRow("sale-order view") << global(SODetailForm);
        QTest::newRow("invoice pull") << global(LomarSOForm);
        QTest::newRow("customer lookup") << global(FindARCodeForm);
    }
    void globalFollowsTheWindow()
    {
        QFETCH(Global, window);
        // Each row must start from null, so a window left over from before shows up here.
        QCOMPARE(window.current(), nullptr);
        std::unique_ptr<QWidget> first(window.make());
        QCOMPARE(window.current(), first.get());
        // A second window of the class takes the name; the first going leaves it there.
        std::unique_ptr<QWidget> second(window.make());
        QCOMPARE(window.current(), second.get());
        // The global already names the second window, so the first may not clear it on its way
        // out.
        first.reset();
        QCOMPARE(window.current(), second.get());
        second.reset();
        QCOMPARE(window.current(), nullptr);
        // In the order made, the last one going clears it too.
        first.reset(window.make());
        second.reset(window.make());
        // The first window is still alive, yet null is expected next: the name is not handed back
        // to an older window.
        second.reset();
        QCOMPARE(window.current(), nullptr);
        // A window that no longer holds the name goes without changing the global.
        first.reset();
        QCOMPARE(window.current(), nullptr);
    }
};

QTEST_MAIN(TestWindowGlobals)
#include "test_window_globals.moc"
