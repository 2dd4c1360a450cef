#include "frame/WidgetKit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPushButton>

namespace zel {

QFont tahoma(int size, FontUnit unit)
{
    static const bool installed = QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive);
    QFont f(installed ? QStringLiteral("Tahoma") : QApplication::font().family());
    if (unit == FontUnit::Pixels)
        f.setPixelSize(size);
    else
        f.setPointSize(size);
    return f;
}

QFont windowFont() { return tahoma(8); }

QPushButton *pushButton(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(text);
    b->setAutoDefault(false);
    b->setMinimumSize(75, 25);
    return b;
}

bool keepOnEscape(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape)
        return false;
    event->accept();
    return true;
}

} // namespace zel
