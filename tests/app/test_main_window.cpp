#include "app/MainU.h"
#include "data/DBM.h"
#include "login/LoginU.h"
#include "support/RecordingSeam.h"

#include <QAction>
#include <QLabel>
#include <QDateEdit>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace zel;

namespace {
// A stand-in working window: counts how many were made and checks each starts fresh.
class ProbeWindow : public QDialog {
public:
    static inline int made = 0;
    static inline int alive = 0;
    explicit ProbeWindow(QWidget *parent) : QDialog(parent) { ++made; ++alive; setProperty("searched", false); }
    ~ProbeWindow() override { --alive; }
};
}

class TestMainWindow : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void startUpShowsTheLoginOnce()
    {
        test::RecordingSeam ui;
        TDBModule db(dir.path());
        TMainForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("ZEL Build(63.8.26.1)"));
        QVERIFY(form.Timer1.isActive());
        QCOMPARE(form.Timer1.interval(), 500);
        QVERIFY(db.app_version.isEmpty());  // empty before the first tick

        QString versionShown;
        ui.onModal = [&](QDialog *d) {
            if (auto *login = qobject_cast<TLoginForm *>(d))
                versionShown = login->lbVersion->text();
            return int(QDialog::Accepted);
        };
        QTRY_COMPARE(ui.modalDialogs.size(), 1);
        QCOMPARE(ui.modalDialogs[0], QStringLiteral("zel::TLoginForm"));
        QCOMPARE(db.app_version, QStringLiteral("ZEL Build(63.8.26.1)"));
        QCOMPARE(versionShown, QStringLiteral("ZEL Build(63.8.26.1)"));
        QVERIFY(!form.Timer1.isActive());
        QTest::qWait(700);  // the timer never fires again
        QCOMPARE(ui.modalDialogs.size(), 1);
        QCOMPARE(ui.quits, 0);
    }

    void leavingTheLoginEndsTheProgram()
    {
        test::RecordingSeam ui;
        TDBModule db(dir.path());
        TMainForm form;
        ui.onModal = [&](QDialog *d) {
            d->reject();
            return d->result();
        };
        form.Timer1Timer();
        QCOMPARE(ui.quits, 1);
    }

    void ribbonCommands()
    {
        test::RecordingSeam ui;
        TDBModule db(dir.path());
        TMainForm::registerWindow(Command::ReportBalance, [](QWidget *p) { return new ProbeWindow(p); });
        TMainForm form;
        form.Timer1.stop();
        QCOMPARE(form.BtnLomar->text(), QStringLiteral("Lomar"));
        QCOMPARE(form.BtnLomar->toolTip(), QStringLiteral("Lomar"));
        QCOMPARE(form.BtnKerrow->text(), QStringLiteral("Kerrow คอนกรีต"));
        QCOMPARE(form.BtnKerrow->toolTip(), QStringLiteral("Kerrow คอนกรีต"));
        QCOMPARE(form.BtnReports->text(), QStringLiteral("รายงาน"));
        QCOMPARE(form.BtnReports->popupMode(), QToolButton::InstantPopup);
        const QList<QAction *> entries = form.BtnReports->menu()->actions();
        QCOMPARE(entries.size(), 3);
        const QStringList captions{QStringLiteral("รายงานยอดคงเหลือใบรับมัดจำ"), QStringLiteral("รายงานรับสินค้าแล้วแต่ยังตั้งหนี้ไม่ครบ"),
                                   QStringLiteral("รายงานยอดคงเหลือสินค้า")};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(entries[i]->text(), captions[i]);
            QCOMPARE(entries[i]->toolTip(), captions[i]);
        }
        QVERIFY(form.findChild<QWidget *>(QStringLiteral("dxRibbon1Group1")));

        // A fresh window each time, gone once its modal run ends.
        QList<QPointer<QDialog>> shown;
        QList<int> aliveDuring;
        ui.onModal = [&](QDialog *d) {
            shown << d;
            aliveDuring << ProbeWindow::alive;
            return int(QDialog::Rejected);
        };
        QVERIFY(form.ActReportBalance->isEnabled());
        form.ActReportBalance->trigger();
        form.ActReportBalance->trigger();
        QCOMPARE(ProbeWindow::made, 2);
        QCOMPARE(ProbeWindow::alive, 0);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(aliveDuring, (QList<int>{1, 1}));
        QVERIFY(shown[0].isNull() && shown[1].isNull());
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
