#pragma once
#include "data/AppSettings.h"

#include <QDate>
#include <QLocale>
#include <QString>

namespace zel {

enum class DateEra {
    Gregorian,
    Buddhist
};
// A Buddhist-era year is the Gregorian year plus this.
inline constexpr int BuddhistOffset = 543;

// How dates are shown and typed: the user's short date pattern (in Qt's letters, always
// with a four-digit year) and era. Only what people read and type: statement parameters,
// files and the clipboard keep Gregorian ISO dates.
struct DateStyle {
    QLocale locale = QLocale(QLocale::Thai, QLocale::Thailand);
    QString format = QStringLiteral("dd/MM/yyyy");
    DateEra era = DateEra::Gregorian;

    QString text(const QDate &date) const;
    // A date as a person types it in one go, in the pattern's order of day, month and year:
    // "21/12/2026", "21-12-69", "21122026", "211269", "21/12" (this year), or the pattern's own
    // text. A four-digit year from 2400 on is of the Buddhist era, one below of the Gregorian;
    // a two-digit year is the one of the style's era nearest to today's. Invalid when the
    // text names no real day (31/04, 29/02 of a common year).
    QDate read(const QString &typed, const QDate &today = QDate::currentDate()) const;

    // The user's own: on Windows the user locale's short date and calendar type, elsewhere
    // the system locale (the Buddhist era where it is Thai, as the C library's th_TH has it).
    static DateStyle ofSystem();
    // The system's style with its era as Settings.ini's DATE_CALENDAR asks.
    static DateStyle chosen(DateCalendar calendar);
#ifdef Q_OS_WIN
    // A named Windows locale ("th-TH"); empty: the user's default.
    static DateStyle ofWindowsLocale(const QString &localeName);
#endif
};

// A Windows date pattern (LOCALE_SSHORTDATE) in Qt's letters, with a four-digit year and
// no era name.
QString qtDatePattern(const QString &windowsPattern);

// The style every grid and date box of the program uses; set once at start-up, before any
// window opens, and read on the window thread.
const DateStyle &dateStyle();
void setDateStyle(const DateStyle &style);

}  // namespace zel
