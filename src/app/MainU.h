#pragma once
#include "app/Commands.h"
#include "base/GlobalInstance.h"

#include <QHash>
#include <QMainWindow>
#include <QTimer>
#include <functional>

class QAction;
class QDialog;
class QToolButton;

namespace zel {

// The main window: a ribbon of commands, each opening a new working window modally.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);

    QTimer Timer1;
    QToolButton *BtnLomar, *BtnKerrow, *BtnReports;
    QAction *ActDeposit, *ActGrNoIr, *ActReportBalance;

    void Timer1Timer();

    // Makes a fresh window for a command; a command without one stays disabled. A
    // registration made while the main window exists enables its command at once.
    // An empty factory is the same as no registration.
    using WindowFactory = std::function<QDialog *(QWidget *parent)>;
    static void registerWindow(Command command, const WindowFactory &factory);
    static void unregisterWindow(Command command);
    static bool isRegistered(Command command);

    // The button or menu entry of a command.
    QAction *commandAction(Command command) const;
    QWidget *commandWidget(Command command) const;
    void runCommand(Command command);

private:
    QToolButton *largeButton(const char *name, const QString &caption, const QIcon &icon);
    void updateCommandStates();

    // Each command's own button or menu entry, as the command table places it.
    QHash<Command, QToolButton *> buttons_;
    QHash<Command, QAction *> entries_;
    GlobalInstance<TMainForm> instance_;  // last: MainForm names this window while it lives
};

extern TMainForm *MainForm;

}  // namespace zel
