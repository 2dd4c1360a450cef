#include "app/DesktopSeam.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    zel::DesktopSeam desktop;
    zel::setSeam(&desktop);
    return 0;
}
