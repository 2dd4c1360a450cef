/*
 * Checks the main window from its start-up timer to the windows its commands open, with
 * RecordingSeam answering the modal dialogs and noting errors and quits. Every test that needs a
 * window creates the seam first, then a TDBModule, then TMainForm. Window factories are registered
 * on TMainForm statically, so they outlast a form and carry over from one test to the next; tests
 * that open windows therefore set up the registrations they rely on. The command tests stop Timer1
 * at once, because its tick would bring up the login dialog among the windows they count.
 */
#include "app/MainU.h"
#include "app/Windows.h"
#include "data/DBM.h"
#include "login/LoginU.h"
#include "support/RecordingSeam.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QGroupBox>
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
    // Runs on across tests and is not reset, so a test compares it with a value taken just before.
    static inline int made = 0;
    // Falls again in the destructor, so 0 after a command means that its window is gone.
    static inline int alive = 0;
    explicit ProbeWindow(QWidget *parent) : QDialog(parent)
    {
        ++made;
        ++alive;
        setProperty("searched", false);
    }
    ~ProbeWindow() override { --alive; }
};

// The window class each command opens, as the ribbon's table names them.
const char *windowClass(Command c)
{
    // The names carry "zel::" because className() includes the namespace, and they are compared
    // with it as whole strings.
    switch (c) {
    case Command::Lomar: return "zel::TLomarSOForm";
    case Command::Kerrow: return "zel::TPOForm";
    case Command::Deposit: return "zel::TDepositForm";
    case Command::GrNoIr: return "zel::TGrNoIrForm";
    case Command::ReportBalance: return "zel::TReportBalanceForm";
    }
    return "";
}

const char *commandName(Command c)
{
    switch (c) {
    case Command::Lomar: return "Lomar";
    case Command::Kerrow: return "Kerrow";
    case Command::Deposit: return "Deposit";
    case Command::GrNoIr: return "GrNoIr";
    case Command::ReportBalance: return "ReportBalance";
    }
    return "";
}

// The action is asked first: the report commands share the BtnReports widget, whose state does not
// tell whether a single entry is enabled.
bool commandEnabled(const TMainForm &form, Command c)
{
    if (QAction *a = form.commandAction(c))
        return a->isEnabled();
    return form.commandWidget(c)->isEnabled();
}

// Runs a command the way the user does: a click on its button or its menu entry.
void clickCommand(TMainForm &form, Command c)
{
    // trigger() and click() both do nothing on a disabled target, so this can also be called for a
    // command without a window.
    if (QAction *a = form.commandAction(c))
        a->trigger();
    else
        qobject_cast<QToolButton *>(form.commandWidget(c))->click();
}
}

// The tests put no profiles into this shared folder, so the modules built on it have none to read
// from there.
class TestMainWindow : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Leaves the tick to the real timer, so the interval, the single shot and the handler are
    // tested together.
    void startUpShowsTheLoginOnce()
    {
        test::RecordingSeam ui;
        TDBModule db(dir.path());
        TMainForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("ZEL Build(63.8.26.1)"));
        QVERIFY(form.Timer1.isActive());
        QCOMPARE(form.Timer1.interval(), 500);
        // Precise: a coarse timer may fire up to 5 % late, aligned to the clock's 50 ms marks.
        QCOMPARE(form.Timer1.timerType(), Qt::PreciseTimer);
        QVERIFY(db.app_version.isEmpty());  // empty before the first tick

        QString versionShown;
        // Set before the event loop runs, as the tick may come as soon as it does. The label is
        // read inside the handler, while the dialog surely exists.
        ui.onModal = [&](QDialog *d) {
            if (auto *login = qobject_cast<TLoginForm *>(d))
                versionShown = login->lbVersion->text();
            return int(QDialog::Accepted);
        };
        // Keeps processing events until the dialog is recorded, for up to five seconds by default;
        // the tick is due after 500 ms.
        QTRY_COMPARE(ui.modalDialogs.size(), 1);
        QCOMPARE(ui.modalDialogs[0], QStringLiteral("zel::TLoginForm"));
        QCOMPARE(db.app_version, QStringLiteral("ZEL Build(63.8.26.1)"));
        QCOMPARE(versionShown, QStringLiteral("ZEL Build(63.8.26.1)"));
        // A single-shot timer that stopped never fires again.
        QVERIFY(form.Timer1.isSingleShot());
        QVERIFY(!form.Timer1.isActive());
        QCOMPARE(ui.modalDialogs.size(), 1);
        QCOMPARE(ui.quits, 0);
    }

    // Calls the timer's handler directly instead of waiting for the tick. A login that ends as
    // rejected must lead to one quit.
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

    // Starts with no command registered, adds the real windows while the form exists, then clicks
    // through all commands and compares the class that opened with the one expected.
    void registeredWindowsOpenFromTheirCommands()
    {
        test::RecordingSeam ui;
        TDBModule db(dir.path());
        // Registrations made by an earlier test would still be there, so the test clears them
        // before it creates the form.
        for (Command c : kAllCommands)
            TMainForm::unregisterWindow(c);
        TMainForm form;
        form.Timer1.stop();
        for (Command c : kAllCommands)
            QVERIFY2(!commandEnabled(form, c), commandName(c));

        // The real registrations, made after the main window exists, take effect at once.
        registerWindows();
        int registered = 0;
        for (Command c : kAllCommands) {
            QCOMPARE(commandEnabled(form, c), TMainForm::isRegistered(c));
            // The bool counts as 0 or 1, which makes this the number of commands that have a
            // window.
            registered += TMainForm::isRegistered(c);
        }
        // Without this the loop below could pass with every command disabled and no window opened.
        QVERIFY(registered > 0);
        qInfo("%d of %d commands have their window", registered, int(std::size(kAllCommands)));

        for (Command c : kAllCommands) {
            ui.clear();
            QPointer<QDialog> shown;
            QString shownClass;
            // The class name is copied while the dialog lives. The QPointer does not keep the
            // dialog alive; it turns null when the dialog is destroyed, which is checked after the
            // click.
            ui.onModal = [&](QDialog *d) {
                shown = d;
                shownClass = QString::fromLatin1(d->metaObject()->className());
                return int(QDialog::Rejected);
            };
            clickCommand(form, c);
            QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join(u'\n')));
            if (!TMainForm::isRegistered(c)) {
                QVERIFY2(ui.modalDialogs.isEmpty(), commandName(c));  // a disabled command opens nothing
                continue;
            }
            QCOMPARE(ui.modalDialogs.size(), 1);
            QCOMPARE(shownClass, QString::fromLatin1(windowClass(c)));
            QVERIFY2(shown.isNull(), commandName(c));  // destroyed once its modal run ended
        }
    }

    // Takes every command through no factory, an empty factory and a probe factory on one living
    // form, and expects its enabled state to follow each step.
    void registrationFollowsTheMainWindow()
    {
        test::RecordingSeam ui;
        TDBModule db(dir.path());
        registerWindows();
        TMainForm form;
        form.Timer1.stop();
        for (Command c : kAllCommands) {
            // Remembered before the probe takes its place, so a command that had no real window is
            // left without one at the end of the round.
            const bool real = TMainForm::isRegistered(c);
            TMainForm::unregisterWindow(c);
            QVERIFY2(!commandEnabled(form, c), commandName(c));
            TMainForm::registerWindow(c, {});  // an empty factory registers nothing
            QVERIFY2(!commandEnabled(form, c), commandName(c));
            TMainForm::registerWindow(c, [](QWidget *p) { return new ProbeWindow(p); });
            QVERIFY2(commandEnabled(form, c), commandName(c));
            // If 3 probes were made so far, one click must bring the count to 4 and leave none
            // alive.
            const int made = ProbeWindow::made;
            clickCommand(form, c);
            QCOMPARE(ProbeWindow::made, made + 1);
            QCOMPARE(ProbeWindow::alive, 0);
            if (!real)
                TMainForm::unregisterWindow(c);
        }
        registerWindows();  // leave the real ones in place
        for (Command c : kAllCommands)
            QCOMPARE(commandEnabled(form, c), TMainForm::isRegistered(c));
    }

    // The ribbon as the command table lays it out: the same names, captions and order as the
    // system's, each command wired to its own button or menu entry.
    void ribbonLayout()
    {
        test::RecordingSeam ui;
        TDBModule db(dir.path());
        TMainForm form;
        form.Timer1.stop();

        auto *group = form.findChild<QGroupBox *>(QStringLiteral("dxRibbon1Group1"));
        QVERIFY(group);
        QCOMPARE(group->title(), QStringLiteral("สนับสนุนข้อมูล"));
        QStringList buttons, captions, tips, accessible;
        // The layout may hold nothing but tool buttons: a spacer or another widget gives a null
        // pointer here and fails the check below.
        for (int i = 0; i < group->layout()->count(); ++i) {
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
        // The first two buttons repeat their caption as the tip; the reports button has none.
        QCOMPARE(tips, (QStringList{shown[0], shown[1], QString()}));

        // Tab goes through the buttons in the order they show.
        QStringList chain;
        // Walks the focus chain from the first button and skips other widgets. The chain is a
        // ring, so with fewer than three tool buttons the names would repeat and the comparison
        // fail.
        for (QWidget *w = form.BtnLomar; chain.size() < 3; w = w->nextInFocusChain())
            if (qobject_cast<QToolButton *>(w))
                chain << w->objectName();
        QCOMPARE(chain, buttons);

        QMenu *menu = form.BtnReports->menu();
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), QStringLiteral("ReportsMenu"));
        // QMenu does not show the tips of its actions unless this is switched on.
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
        // A command with its own button has no action. The helpers above depend on this null to
        // choose between button and menu entry.
        QCOMPARE(form.commandAction(Command::Lomar), nullptr);
        QCOMPARE(form.commandAction(Command::Deposit), form.ActDeposit);
        QCOMPARE(form.commandAction(Command::GrNoIr), form.ActGrNoIr);
        QCOMPARE(form.commandAction(Command::ReportBalance), form.ActReportBalance);
        // For a menu entry the widget is the button that opens the menu, the same one for all
        // three.
        for (Command c : {Command::Deposit, Command::GrNoIr, Command::ReportBalance})
            QCOMPARE(form.commandWidget(c), form.BtnReports);
    }

    // Here the factory is registered before the form exists, the reverse of the order used in
    // registeredWindowsOpenFromTheirCommands. The probe stays registered afterwards, which affects
    // no other test as this one is declared last and Qt Test runs them in that order.
    void ribbonCommands()
    {
        test::RecordingSeam ui;
        TDBModule db(dir.path());
        TMainForm::registerWindow(Command::ReportBalance, [](QWidget *p) { return new ProbeWindow(p); });
        TMainForm form;
        form.Timer1.stop();
        // The buttons' names and captions: ribbonLayout.
        QCOMPARE(form.BtnReports->popupMode(), QToolButton::InstantPopup);
        const QList<QAction *> entries = form.BtnReports->menu()->actions();
        QCOMPARE(entries.size(), 3);
        const QStringList captions{QStringLiteral("รายงานยอดคงเหลือใบรับมัดจำ"), QStringLiteral("รายงานรับสินค้าแล้วแต่ยังตั้งหนี้ไม่ครบ"),
                                   QStringLiteral("รายงานยอดคงเหลือสินค้า")};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(entries[i]->text(), captions[i]);
            QCOMPARE(entries[i]->toolTip(), captions[i]);
        }

        // A fresh window each time, gone once its modal run ends.
        QList<QPointer<QDialog>> shown;
        // Counts the living probes during each modal run. If the first window survived its run,
        // the second entry would be 2 instead of 1.
        QList<int> aliveDuring;
        ui.onModal = [&](QDialog *d) {
            shown << d;
            aliveDuring << ProbeWindow::alive;
            return int(QDialog::Rejected);
        };
        // Has to hold before the triggers below, since a disabled action would ignore them.
        QVERIFY(form.ActReportBalance->isEnabled());
        const int madeBefore = ProbeWindow::made;
        form.ActReportBalance->trigger();
        form.ActReportBalance->trigger();
        QCOMPARE(ProbeWindow::made, madeBefore + 2);
        QCOMPARE(ProbeWindow::alive, 0);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(aliveDuring, (QList<int>{1, 1}));
        QVERIFY(shown[0].isNull() && shown[1].isNull());
    }
};

// The test class has Q_OBJECT inside a .cpp, so the generated moc source must be included after
// it.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
