/*
 * Names the application, then has installThaiTexts() cover Qt's own texts.
 */
#include "app/Startup.h"

#include "frame/QtThai.h"

#include <QApplication>

namespace zel {

void prepareApplication()
{
    QApplication::setApplicationName(QStringLiteral("Zel"));
    installThaiTexts();
}

}  // namespace zel
