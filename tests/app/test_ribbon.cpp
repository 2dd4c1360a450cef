// The ribbon as the command table lays it out: the same names, captions and order as the
// system's, each command wired to its own button or menu entry.
#include "app/MainU.h"
#include "data/DBM.h"
#include "support/RecordingSeam.h"

#include <QAction>
#include <QGroupBox>
#include <QLayout>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace zel;

// Builds the main window without showing it and reads its ribbon back through Qt: the group's
// layout, the focus chain and the menu's actions. The names gathered from the layout are used
// again as the expected Tab order, so the steps build on each other. Texts are compared as
// literals, so a changed caption, a moved button or an added entry fails here.
class TestRibbon : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void ribbonLayout()
    {
        // Declared first so that it outlives the other two: locals go in reverse order, the form,
        // then the module, then this.
        test::RecordingSeam ui;
        TDBModule db(dir_.path());
        TMainForm form;
        form.Timer1.stop();

        auto *group = form.findChild<QGroupBox *>(QStringLiteral("dxRibbon1Group1"));
        QVERIFY(group);
        QCOMPARE(group->title(), QStringLiteral("สนับสนุนข้อมูล"));
        QStringList buttons, captions, tips, accessible;
        for (int i = 0; i < group->layout()->count(); ++i) {
            // A spacer has no widget and a cast of null gives null, so anything but a tool button
            // in this layout fails the next check.
            auto *b = qobject_cast<QToolButton *>(group->layout()->itemAt(i)->widget());
            QVERIFY(b);
            buttons << b->objectName();
            captions << b->text();
            tips << b->toolTip();
            accessible << b->accessibleName();
            QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            QCOMPARE(b->iconSize(), QSize(32, 32));
        }
        QCOMPARE(buttons, (QStringList{"BtnLomar", "BtnKerrow", "BtnReports"}));
        const QStringList shown{QStringLiteral("Lomar"), QStringLiteral("Kerrow คอนกรีต"), QStringLiteral("รายงาน")};
        QCOMPARE(captions, shown);
        QCOMPARE(accessible, shown);
        // The first two buttons repeat their caption as the tip; the menu button has none.
        QCOMPARE(tips, (QStringList{shown[0], shown[1], QString()}));

        // Tab goes through the buttons in the order they show.
        QStringList chain;
        // The focus chain is a ring, so this ends even with fewer than three tool buttons:
        // BtnLomar would come round again and the comparison would fail. Other widgets on the way
        // are passed over.
        for (QWidget *w = form.BtnLomar; chain.size() < 3; w = w->nextInFocusChain())
            if (qobject_cast<QToolButton *>(w))
                chain << w->objectName();
        QCOMPARE(chain, buttons);

        QMenu *menu = form.BtnReports->menu();
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), QStringLiteral("ReportsMenu"));
        QVERIFY(menu->toolTipsVisible());
        QStringList entries, statusTips;
        for (QAction *a : menu->actions()) {
            entries << a->objectName();
            statusTips << a->statusTip();
            QVERIFY(a->shortcut().isEmpty());
        }
        QCOMPARE(entries, (QStringList{"ActDeposit", "ActGrNoIr", "ActReportBalance"}));
        QCOMPARE(statusTips, (QStringList{QStringLiteral("รายงานยอดคงเหลือใบรับมัดจำ"),
                                          QStringLiteral("รายงานรับสินค้าแล้วแต่ยังตั้งหนี้ไม่ครบ"),
                                          QStringLiteral("รายงานยอดคงเหลือสินค้า")}));

        // The system's names lead to the same widgets as the commands.
        QCOMPARE(form.commandWidget(Command::Lomar), form.BtnLomar);
        QCOMPARE(form.commandWidget(Command::Kerrow), form.BtnKerrow);
        // A command with its own button has no menu action, hence null.
        QCOMPARE(form.commandAction(Command::Lomar), nullptr);
        QCOMPARE(form.commandAction(Command::Deposit), form.ActDeposit);
        QCOMPARE(form.commandAction(Command::GrNoIr), form.ActGrNoIr);
        QCOMPARE(form.commandAction(Command::ReportBalance), form.ActReportBalance);
        // A menu entry has no widget of its own, so its command gives the button that opens the
        // menu.
        for (Command c : {Command::Deposit, Command::GrNoIr, Command::ReportBalance})
            QCOMPARE(form.commandWidget(c), form.BtnReports);
    }
};

QTEST_MAIN(TestRibbon)
#include "test_ribbon.moc"
