#include "base/DesktopSeam.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>

namespace zel {

namespace {
QWidget *parentWindow() { return QApplication::activeWindow(); }
}

void DesktopSeam::errorBox(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parentWindow());
    box.exec();
}

void DesktopSeam::infoBox(const QString &text)
{
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parentWindow());
    box.exec();
}

bool DesktopSeam::confirmBox(const QString &text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, parentWindow());
    return box.exec() == QMessageBox::Yes;
}

void DesktopSeam::setBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

int DesktopSeam::runModal(QDialog *dialog) { return dialog->exec(); }

void DesktopSeam::openUrl(const QUrl &url) { QDesktopServices::openUrl(url); }

void DesktopSeam::quitApplication() { QCoreApplication::exit(0); }

} // namespace zel
