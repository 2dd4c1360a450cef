#pragma once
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

    // Makes a fresh window for a command; a command without one stays disabled.
    using WindowFactory = std::function<QDialog *(QWidget *parent)>;
    static void registerWindow(const QString &command, WindowFactory factory);

private:
    void runCommand(const QString &command);
    QToolButton *largeButton(const char *name, const QString &caption, const QIcon &icon);
    void wire(QToolButton *button, const QString &command);
    void wire(QAction *action, const QString &command);
};

extern TMainForm *MainForm;

} // namespace zel
