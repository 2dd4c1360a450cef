/*
 * Keeps one process-wide pointer to the seam in force; it is never null, so seam() can always
 * return a reference.
 */
#include "base/Seam.h"

#include <QCoreApplication>
#include <QThread>

namespace zel {

namespace {
SilentSeam silent;
Seam *current = &silent;
}

Seam &seam() { return *current; }
void setSeam(Seam *s) { current = s ? s : &silent; }

bool onWindowThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

}  // namespace zel
