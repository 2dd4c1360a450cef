/*
 * Carries out the seam's requests with Qt's own widgets and services. Each message box lives on
 * the stack, and its exec() blocks in a nested event loop until the user answers.
 */
#include "base/DesktopSeam.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>

namespace zel {

namespace {
// Null when none of the program's windows is active; the box then opens without a parent.
QWidget *parentWindow() { return QApplication::activeWindow(); }
// The application title; not Qt's display name, which it would append to every title bar.
const QString BoxTitle = QStringLiteral("Velbrook");
}

void DesktopSeam::errorBox(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, BoxTitle, text, QMessageBox::Ok, parentWindow());
    box.exec();
}

void DesktopSeam::infoBox(const QString &text)
{
    QMessageBox box(QMessageBox::Information, BoxTitle, text, QMessageBox::Ok, parentWindow());
    box.exec();
}

bool DesktopSeam::confirmBox(const QString &text)
{
    QMessageBox box(QMessageBox::Question, BoxTitle, text,
                    QMessageBox::Yes | QMessageBox::No, parentWindow());
    // Escape counts as No, so only a press of Yes gives true.
    return box.exec() == QMessageBox::Yes;
}

void DesktopSeam::setBusy(bool busy)
{
    // Qt stacks override cursors: after two calls with true, the old cursor returns only at the
    // second call with false.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

int DesktopSeam::runModal(QDialog *dialog) { return dialog->exec(); }

bool DesktopSeam::openUrl(const QUrl &url) { return QDesktopServices::openUrl(url); }

// Only asks the event loop to end, with code 0; the call returns and the caller's remaining code
// still runs.
void DesktopSeam::quitApplication() { QCoreApplication::exit(0); }

}  // namespace zel
