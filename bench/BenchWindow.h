#pragma once
// Waiting for a window's work as its user does: the window thread runs its events meanwhile.
#include "BenchKit.h"
#include "frame/WindowWork.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>

namespace zel::bench {

inline bool isBusy(const QWidget &w)
{
    for (const WindowWork *work : w.findChildren<WindowWork *>())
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
    for (WindowWork *work : w.findChildren<WindowWork *>())
        QObject::connect(work, &WindowWork::idle, &loop, &QEventLoop::quit);
    while (isBusy(w))
        loop.exec();
    QCoreApplication::processEvents();
}

}  // namespace zel::bench
