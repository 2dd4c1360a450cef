#include "frame/QtThai.h"

#include <QCalendar>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLocale>
#include <QTranslator>

namespace zel {

bool installThaiTexts()
{
    // One translator for the program's run; installing twice would only add a copy.
    static QTranslator *translator = nullptr;
    if (translator)
        return true;
    auto *t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QStringLiteral(":/i18n/qt_th.qm"))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

void useThaiCalendar(QCalendarWidget *calendar)
{
    // A Thai locale gives the names; the calendar system stays Gregorian, so is the year.
    calendar->setLocale(QLocale(QLocale::Thai, QLocale::Thailand));
    calendar->setCalendar(QCalendar(QCalendar::System::Gregorian));
}

void useThaiCalendar(QDateEdit *box)
{
    if (QCalendarWidget *c = box->calendarWidget())
        useThaiCalendar(c);
}

} // namespace zel
