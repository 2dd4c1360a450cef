#include "base/DesktopSeam.h"
#include "base/Guard.h"
#include "app/MainU.h"
#include "app/Startup.h"
#include "data/DBM.h"
#include "frame/DateStyle.h"
#include "app/Windows.h"

#include <QApplication>

namespace {

// Last line of defence: nothing unwinds through the event loop.
class ZelApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        bool handled = false;
        zel::guarded([&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }
};

}

int main(int argc, char **argv)
{
#ifdef Q_OS_WIN
    // Regular expressions without the JIT: its per-thread stack, freed as a worker thread
    // ends, crashed there on the way out (seen under Wine).
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT"))
        qputenv("QT_ENABLE_REGEXP_JIT", "0");
#endif
    ZelApplication app(argc, argv);
    zel::prepareApplication();
    zel::DesktopSeam desktop;
    zel::setSeam(&desktop);
    zel::registerWindows();

    zel::TMainForm mainForm;
    zel::TDBModule dbModule(QCoreApplication::applicationDirPath());
    zel::setDateStyle(zel::DateStyle::chosen(dbModule.settings().dateCalendar));
    mainForm.showMaximized();
    return app.exec();
}
