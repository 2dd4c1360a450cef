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

TMainForm *MainForm = nullptr;

namespace {
QMap<Command, TMainForm::WindowFactory> &factories()
{
    static QMap<Command, TMainForm::WindowFactory> f;
    return f;
}

// The caption and the data module's copy both come from the build's version.
QString versionText() { return QStringLiteral("ZEL Build(" ZEL_VERSION ")"); }

const QString kLomar = QStringLiteral("Lomar");
const QString kKerrow = QStringLiteral("Kerrow คอนกรีต");
const QString kDeposit = QStringLiteral("รายงานยอดคงเหลือใบรับมัดจำ");
const QString kGrNoIr = QStringLiteral("รายงานรับสินค้าแล้วแต่ยังตั้งหนี้ไม่ครบ");
const QString kReportBalance = QStringLiteral("รายงานยอดคงเหลือสินค้า");
}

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
    tab->setAccessibleName(QStringLiteral("รายงาน"));
    auto *group = new QGroupBox(QStringLiteral("สนับสนุนข้อมูล"), tab);
    group->setObjectName(QStringLiteral("dxRibbon1Group1"));
    group->setAlignment(Qt::AlignHCenter);

    BtnLomar = largeButton("BtnLomar", kLomar, style()->standardIcon(QStyle::SP_ArrowUp));
    BtnKerrow = largeButton("BtnKerrow", kKerrow, style()->standardIcon(QStyle::SP_ArrowUp));
    BtnReports = largeButton("BtnReports", QStringLiteral("รายงาน"), style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    BtnReports->setToolTip(QString());
    auto *menu = new QMenu(BtnReports);
    menu->setObjectName(QStringLiteral("ReportsMenu"));
    menu->setToolTipsVisible(true);
    const auto entry = [&](const char *name, const QString &caption) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(caption);
        a->setStatusTip(caption);
        return a;
    };
    ActDeposit = entry("ActDeposit", kDeposit);
    ActGrNoIr = entry("ActGrNoIr", kGrNoIr);
    ActReportBalance = entry("ActReportBalance", kReportBalance);
    BtnReports->setMenu(menu);
    BtnReports->setPopupMode(QToolButton::InstantPopup);

    auto *gl = new QHBoxLayout(group);
    gl->setContentsMargins(6, 2, 6, 2);
    gl->addWidget(BtnLomar);
    gl->addWidget(BtnKerrow);
    gl->addWidget(BtnReports);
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

    wire(BtnLomar, Command::Lomar);
    wire(BtnKerrow, Command::Kerrow);
    wire(ActDeposit, Command::Deposit);
    wire(ActGrNoIr, Command::GrNoIr);
    wire(ActReportBalance, Command::ReportBalance);
    updateCommandStates();

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(500);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });
    Timer1.start();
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

void TMainForm::wire(QToolButton *button, Command command)
{
    connect(button, &QToolButton::clicked, this, [this, command] { guarded([&] { runCommand(command); }); });
}

void TMainForm::wire(QAction *action, Command command)
{
    connect(action, &QAction::triggered, this, [this, command] { guarded([&] { runCommand(command); }); });
}

QWidget *TMainForm::commandWidget(Command command) const
{
    switch (command) {
    case Command::Lomar: return BtnLomar;
    case Command::Kerrow: return BtnKerrow;
    case Command::Deposit:
    case Command::GrNoIr:
    case Command::ReportBalance: return BtnReports;
    }
    return nullptr;
}

QAction *TMainForm::commandAction(Command command) const
{
    switch (command) {
    case Command::Deposit: return ActDeposit;
    case Command::GrNoIr: return ActGrNoIr;
    case Command::ReportBalance: return ActReportBalance;
    case Command::Lomar:
    case Command::Kerrow: return nullptr;
    }
    return nullptr;
}

void TMainForm::updateCommandStates()
{
    for (Command c : kAllCommands) {
        if (QAction *a = commandAction(c))
            a->setEnabled(isRegistered(c));
        else
            commandWidget(c)->setEnabled(isRegistered(c));
    }
}

void TMainForm::runCommand(Command command)
{
    const auto it = factories().constFind(command);
    if (it == factories().constEnd())
        return;
    // A new window for every use, destroyed when its modal run ends.
    std::unique_ptr<QDialog> window((*it)(this));
    if (window)
        seam().runModal(window.get());
}

void TMainForm::Timer1Timer()
{
    Timer1.stop();
    DBModule->app_version = versionText();
    TLoginForm login(this);
    seam().runModal(&login);
}

} // namespace zel
