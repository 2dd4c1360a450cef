/*
 * Builds the main window's ribbon from the command table, opens the window behind each command and
 * brings up the login shortly after start. Window factories sit in one table shared by the whole
 * program, which can be filled before or after the main window exists; a command is enabled only
 * while it has a factory. A click goes through guarded to runCommand, which looks up the factory,
 * makes a fresh dialog and runs it modally through the seam. The login takes the same modal route,
 * started by a one-shot timer.
 */
#include "app/MainU.h"

#include "base/Guard.h"
#include "base/Seam.h"
#include "data/DBM.h"
#include "frame/WidgetKit.h"
#include "login/LoginU.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMap>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace zel {

// Starts as null, so the registration functions test it before they refresh the ribbon.
TMainForm *MainForm = nullptr;

namespace {
QMap<Command, TMainForm::WindowFactory> &factories()
{
    // Made on the first call, so a registration that runs during static initialisation in another
    // source file finds the map ready, whatever the order of the files.
    static QMap<Command, TMainForm::WindowFactory> f;
    return f;
}

// The caption and the data module's copy both come from the build's version.
QString versionText() { return QStringLiteral("ZEL Build(" ZEL_VERSION ")"); }
}

// An empty factory counts as a removal, so the map never holds one and isRegistered need only look
// for the key. Registering a command again replaces its factory.
void TMainForm::registerWindow(Command command, const WindowFactory &factory)
{
    if (!factory) {
        unregisterWindow(command);
        return;
    }
    factories().insert(command, factory);
    if (MainForm)
        MainForm->updateCommandStates();
}

void TMainForm::unregisterWindow(Command command)
{
    factories().remove(command);
    if (MainForm)
        MainForm->updateCommandStates();
}

bool TMainForm::isRegistered(Command command) { return factories().contains(command); }

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent), instance_(MainForm, this)
{
    // First: the 500 ms to the login count from here, so building the ribbon, its icons and
    // the fonts below (some 30 ms) is part of the wait, not added to it.
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(500);
    Timer1.setSingleShot(true);
    // The login comes at 500 ms, not at the next of the clock's 50 ms marks a coarse timer keeps.
    Timer1.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });
    // The timer can only fire once the event loop runs, so the handler never meets a half-built
    // window.
    Timer1.start();

    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(versionText());
    setFont(tahoma(11, FontUnit::Pixels));
    setStyleSheet(QStringLiteral("QMainWindow { background: white; }"));
    resize(789, 593);

    // A ribbon with one tab whose header is hidden: only its group shows.
    auto *ribbon = new QWidget(this);
    ribbon->setObjectName(QStringLiteral("dxRibbon1"));
    ribbon->setFixedHeight(103);
    ribbon->setStyleSheet(QStringLiteral("#dxRibbon1 { background: #f3f6fb; border-bottom: 1px solid #c5d2e6; }"));
    auto *tab = new QWidget(ribbon);
    tab->setObjectName(QStringLiteral("dxRibbon1Tab1"));
    // With the tab's header hidden, its caption survives only as the accessible name.
    tab->setAccessibleName(QStringLiteral("รายงาน"));
    auto *group = new QGroupBox(QStringLiteral("สนับสนุนข้อมูล"), tab);
    group->setObjectName(QStringLiteral("dxRibbon1Group1"));
    group->setAlignment(Qt::AlignHCenter);

    // The command table's large buttons in its order, then the reports button with its menu.
    const auto run = [this](Command command) { return [this, command] { guarded([&] { runCommand(command); }); }; };
    auto *gl = new QHBoxLayout(group);
    gl->setContentsMargins(6, 2, 6, 2);
    for (const CommandRow &row : kCommandRows) {
        if (row.place != RibbonPlace::Button)
            continue;
        QToolButton *b = largeButton(row.objectName, QString::fromUtf8(row.caption), style()->standardIcon(QStyle::SP_ArrowUp));
        connect(b, &QToolButton::clicked, this, run(row.command));
        gl->addWidget(b);
        // Kept by command, since commandWidget and updateCommandStates find the button through
        // this map.
        buttons_.insert(row.command, b);
    }
    BtnReports = largeButton("BtnReports", QStringLiteral("รายงาน"), style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // Clears the tooltip largeButton has just set from the caption.
    BtnReports->setToolTip(QString());
    auto *menu = new QMenu(BtnReports);
    menu->setObjectName(QStringLiteral("ReportsMenu"));
    // Qt menus don't show the tooltips of their actions unless told to.
    menu->setToolTipsVisible(true);
    for (const CommandRow &row : kCommandRows) {
        if (row.place != RibbonPlace::ReportsMenu)
            continue;
        const QString caption = QString::fromUtf8(row.caption);
        QAction *a = menu->addAction(caption);
        a->setObjectName(QLatin1String(row.objectName));
        a->setToolTip(caption);
        a->setStatusTip(caption);
        connect(a, &QAction::triggered, this, run(row.command));
        entries_.insert(row.command, a);
    }
    BtnReports->setMenu(menu);
    // The button has no command of its own, so a click opens the menu at once.
    BtnReports->setPopupMode(QToolButton::InstantPopup);
    gl->addWidget(BtnReports);
    // The system's names of the commands that came with it.
    BtnLomar = buttons_.value(Command::Lomar);
    BtnKerrow = buttons_.value(Command::Kerrow);
    ActDeposit = entries_.value(Command::Deposit);
    ActGrNoIr = entries_.value(Command::GrNoIr);
    ActReportBalance = entries_.value(Command::ReportBalance);

    auto *tl = new QHBoxLayout(tab);
    tl->setContentsMargins(4, 4, 4, 4);
    tl->addWidget(group);
    tl->addStretch();
    auto *rl = new QVBoxLayout(ribbon);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(tab);

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    auto *cl = new QVBoxLayout(central);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(ribbon);
    cl->addStretch();
    setCentralWidget(central);

    // Has to come after both loops, because it looks up the button or action of every command.
    updateCommandStates();
}

QToolButton *TMainForm::largeButton(const char *name, const QString &caption, const QIcon &icon)
{
    auto *b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolTip(caption);
    b->setAccessibleName(caption);
    b->setIcon(icon);
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setMinimumWidth(64);
    return b;
}

// A command in the menu has no widget of its own, so it answers with the reports button that all
// menu entries share; null if the command is in neither map.
QWidget *TMainForm::commandWidget(Command command) const
{
    if (QToolButton *b = buttons_.value(command))
        return b;
    return entries_.contains(command) ? BtnReports : nullptr;
}

QAction *TMainForm::commandAction(Command command) const { return entries_.value(command); }

void TMainForm::updateCommandStates()
{
    for (Command c : kAllCommands) {
        // The action is tried first because commandWidget would give the shared reports button for
        // a menu entry, and one unregistered report would then grey out the whole menu.
        if (QAction *a = commandAction(c))
            a->setEnabled(isRegistered(c));
        else
            commandWidget(c)->setEnabled(isRegistered(c));
    }
}

// A command without a factory is ignored, which covers calls that don't come from an enabled
// button.
void TMainForm::runCommand(Command command)
{
    const auto it = factories().constFind(command);
    if (it == factories().constEnd())
        return;
    // A new window for every use, destroyed when its modal run ends.
    std::unique_ptr<QDialog> window((*it)(this));
    // A factory may return null to open nothing.
    if (window)
        seam().runModal(window.get());
}

void TMainForm::Timer1Timer()
{
    // The one-shot timer has already stopped when it fires; this matters if the method is called
    // directly before then, as a second login would follow.
    Timer1.stop();
    // DBModule must exist by now. The version is set before the login form is made, so it is in
    // place for whatever runs from the login on.
    DBModule->app_version = versionText();
    TLoginForm login(this);
    seam().runModal(&login);
}

}  // namespace zel
