#pragma once
#include "frame/WorkRunner.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace zel {

// A window shown busy while its runner works: it repaints and moves, its inputs are off (only
// "ยกเลิก" answers), the busy cursor shows over it alone, and after half a second its label
// line says what the work does, for how long, and how many rows came. The label line also
// carries the window's own messages between requests.
class BusyWindow : public QObject, public WorkObserver {
    Q_OBJECT
public:
    // window: whose inputs go off; status, cancel: the label and the button that stay on.
    BusyWindow(WorkRunner &runner, QWidget *window, QLabel *status, QPushButton *cancel);
    // The label and "ยกเลิก" at the end of row (inside window), showing the runner's work.
    static BusyWindow *addTo(WorkRunner &runner, QWidget *window, QBoxLayout *row);
    ~BusyWindow() override;

    // The label line's own text (what the work does, "ยกเลิกแล้ว"); empty hides it.
    void setStatus(const QString &text);
    // A further message after what the line says, with " · " between.
    void addStatus(const QString &text);
    QString status() const;

private:
    void workBegan() override;
    void workEnded(bool cancelled) override;
    void workAbandoned() override;
    void cancelRefused() override;
    void endBusy();
    void disableInputs(QWidget *parent);
    void tick();

    QPointer<WorkRunner> runner_;
    QWidget *window_;
    QLabel *status_;
    QPushButton *cancel_;
    bool busy_ = false;
    QElapsedTimer clock_;
    QTimer ticker_;
    QList<QPointer<QWidget>> disabled_;
};

}  // namespace zel
