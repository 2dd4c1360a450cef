#pragma once
// Waiting for a window's work as its user does: the window thread runs its events meanwhile.
#include "BenchKit.h"
#include "frame/WorkRunner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>

namespace zel::bench {

inline bool isBusy(const QWidget &w)
{
    for (const WorkRunner *work : w.findChildren<WorkRunner *>())
        if (work->isBusy())
            return true;
    return false;
}

// Returns once no work of the window runs and its grids have painted. A result the window
// takes may start a further request of the same search (the deposit search loads the uses of its
// first deposit), so one idle() is not always the end.
inline void waitIdle(QWidget &w)
{
    QEventLoop loop;
    for (WorkRunner *work : w.findChildren<WorkRunner *>())
        QObject::connect(work, &WorkRunner::idle, &loop, &QEventLoop::quit);
    while (isBusy(w))
        loop.exec();
    QCoreApplication::processEvents();
}

}  // namespace zel::bench
