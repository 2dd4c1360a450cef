// The floor for zel's start-up: a bare Qt program that, like zel, waits 500 ms on a timer
// and then shows a dialog titled as the login dialog. bench_startup.sh times the two paired.
#include <QApplication>
#include <QDialog>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("เข้าสู่ระบบ"));
    dialog.setFixedSize(516, 281);
    QTimer::singleShot(500, &dialog, [&dialog] { dialog.exec(); });
    return app.exec();
}
